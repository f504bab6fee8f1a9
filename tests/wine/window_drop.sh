#!/usr/bin/env bash
# A real drop onto the running editor under Wine: a WM_DROPFILES message, as Explorer sends
# it, posted to the window by win_poke. A game folder dropped on the file list restarts the
# editor there (the title names it); a file that is no game is refused with a line, and the
# editor stays where it was. Under Xvfb, in the Wine prefix WINEPREFIX.
#   window_drop.sh ZRSEDIT.EXE WIN_POKE.EXE MAKE_DEMO_SAVES
set -euo pipefail
EXE=$1
POKE=$2
DEMO=$3
ZRS= CHECK=
source "$(dirname "$0")/../x11/x11_lib.sh"
export WINEDEBUG=-all
start_x 1600x1000x24
unset SDL_VIDEODRIVER  # the Windows SDL has its own driver, which Wine puts on X
wineboot >/dev/null 2>&1

demo_dir "$WORK/first"
demo_dir "$WORK/second"
printf 'a README, not a game\r\n' >"$WORK/README.txt"
w() { winepath -w "$1"; }
# Searched again until found: a search that meets a window being destroyed (the dialog's, the
# editor's as it starts again) fails at once.
title() {
  for _ in $(seq 80); do
    xdotool search --onlyvisible --name "^zrsedit - $1\$" >/dev/null 2>&1 && return 0
    sleep 0.25
  done
  return 1
}

wine "$EXE" "$(w "$WORK/first")" 2>"$WORK/err.txt" &
APP_PID=$!
title first || fail "no window titled 'zrsedit - first'"
wine "$POKE" drop "zrsedit - " "$(w "$WORK/second")" || fail "the drop could not be sent"
title second || fail "after dropping 'second' the title is not 'zrsedit - second'"

wine "$POKE" drop "zrsedit - " "$(w "$WORK/README.txt")" || fail "the drop could not be sent"
for _ in $(seq 100); do
  grep -q 'README\.txt' "$WORK/err.txt" && break
  sleep 0.1
done
grep -q 'README\.txt' "$WORK/err.txt" || fail "no line about the refused README.txt: $(cat "$WORK/err.txt")"
title second || fail "the refused drop changed the window"
kill -0 "$APP_PID" 2>/dev/null || fail "the editor ended after a refused drop"
echo "ok: restarted on the dropped folder; a README refused with: $(grep README "$WORK/err.txt" | head -n1)"
