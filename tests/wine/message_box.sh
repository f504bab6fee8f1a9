#!/usr/bin/env bash
# A start-up failure without a console (the exe started as Explorer starts it: no console, no
# standard handles) is shown in a message box titled "zrsedit" holding the same line the exe
# prints on standard error when it has one, and the exit status is the same. Under Xvfb, in
# the Wine prefix WINEPREFIX.
#   message_box.sh ZRSEDIT.EXE WIN_POKE.EXE
set -euo pipefail
EXE=$1
POKE=$2
ZRS= DEMO= CHECK=
source "$(dirname "$0")/../x11/x11_lib.sh"
export WINEDEBUG=-all
unset SDL_VIDEODRIVER
start_x 1280x1024x24
wineboot >/dev/null 2>&1

printf 'a README, not a disk image\r\n' >"$WORK/README.txt"
mkdir "$WORK/game"
w() { winepath -w "$1"; }
# Each case: the arguments (one per line) and the exit status.
cases=(
  "$(w "$WORK/README.txt")|2"
  "--ank-font|$(w "$WORK/no-such-font.pcf.gz")|$(w "$WORK/game")|4"
  "--scale|9|2"
)
for c in "${cases[@]}"; do
  IFS='|' read -r -a args <<<"$c"
  want=${args[-1]}
  unset 'args[-1]'
  # With standard error: the line, the status, and no box to wait for.
  status=0
  timeout 60 wine "$EXE" "${args[@]}" >/dev/null 2>"$WORK/err.txt" || status=$?
  [ "$status" = "$want" ] || fail "${args[*]}: exit status $status with standard error, not $want"
  line=$(head -n1 "$WORK/err.txt" | tr -d '\r')
  line=${line#zrsedit: }
  [ -n "$line" ] || fail "${args[*]}: nothing on standard error"

  # Without: the box, found on the X display by its title, read and closed from Windows.
  wine "$POKE" launch "$EXE" "${args[@]}" &
  APP_PID=$!
  timeout 30 xdotool search --sync --onlyvisible --name '^zrsedit$' >/dev/null ||
    fail "${args[*]}: no message box came"
  shown=$(timeout 30 wine "$POKE" box zrsedit | tr -d '\r' | sed '/^$/d')
  wait_exit "$APP_PID" 30
  APP_PID=
  [ "$shown" = "$line" ] || fail "${args[*]}: the box says '$shown', standard error '$line'"
  [ "$EXIT_STATUS" = "$want" ] || fail "${args[*]}: exit status $EXIT_STATUS without a console, not $want"
  echo "ok: ${args[*]}: '$line' in a box, status $want"
done
