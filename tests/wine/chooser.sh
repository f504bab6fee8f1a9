#!/usr/bin/env bash
# The system's file dialog under Wine: started without DIR in a folder holding no save file,
# the window front end asks for a game first. A save file picked in it opens its folder (the
# title names it); cancelled, the editor starts in the current folder. Under Xvfb, in the
# Wine prefix WINEPREFIX.
#   chooser.sh ZRSEDIT.EXE WIN_POKE.EXE MAKE_DEMO_SAVES
set -euo pipefail
EXE=$1
POKE=$2
DEMO=$3
ZRS= CHECK=
source "$(dirname "$0")/../x11/x11_lib.sh"
export WINEDEBUG=-all LANG=C.UTF-8  # the dialog's title in English
start_x 1600x1000x24
unset SDL_VIDEODRIVER  # the Windows SDL has its own driver, which Wine puts on X
wineboot >/dev/null 2>&1

mkdir "$WORK/empty"
demo_dir "$WORK/game"
dialog="zrsedit - open a game"
# Searched again until found: a search that meets a window being destroyed (the dialog's, the
# editor's as it starts again) fails at once.
title() {
  for _ in $(seq 80); do
    xdotool search --onlyvisible --name "^zrsedit - $1\$" >/dev/null 2>&1 && return 0
    sleep 0.25
  done
  return 1
}

for answer in pick cancel; do
  (cd "$WORK/empty" && exec wine "$EXE") 2>"$WORK/err.txt" &
  APP_PID=$!
  timeout 30 xdotool search --sync --onlyvisible --name "^$dialog\$" >/dev/null ||
    fail "no dialog titled '$dialog' at a start without saves"
  if [ $answer = pick ]; then
    wine "$POKE" pick "$dialog" "$(winepath -w "$WORK/game/SAVE0.ZRS")" || fail "the dialog took no file name"
    title game || fail "a save file picked: the title is not 'zrsedit - game'"
  else
    wine "$POKE" cancel "$dialog" || fail "the dialog could not be cancelled"
    title empty || fail "the dialog cancelled: the title is not 'zrsedit - empty'"
  fi
  kill "$APP_PID"
  wait "$APP_PID" 2>/dev/null || true
  APP_PID=
  echo "ok: $answer"
done
