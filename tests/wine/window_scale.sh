#!/usr/bin/env bash
# The window's whole scale for the monitor's DPI under Wine (the exe is per-monitor DPI aware,
# so it sees the monitor's real pixels): 2 at 100 %, 3 at 150 %, 4 at 200 % where that fits,
# and --scale as given whatever the DPI. Under Xvfb, in the Wine prefix WINEPREFIX.
#   window_scale.sh ZRSEDIT.EXE MAKE_DEMO_SAVES
set -euo pipefail
EXE=$1
DEMO=$2
ZRS= CHECK=
source "$(dirname "$0")/../x11/x11_lib.sh"
export WINEDEBUG=-all
start_x 2700x1800x24
unset SDL_VIDEODRIVER  # the Windows SDL has its own driver, which Wine puts on X
wineboot >/dev/null 2>&1
demo_dir "$WORK/game"

# Each case: the display's DPI, the options, the window's size.
for c in "96||1280x800" "144||1920x1200" "192||2560x1600" "192|--scale=1|640x400"; do
  IFS='|' read -r dpi opts want <<<"$c"
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
  wine "$EXE" $opts "$(winepath -w "$WORK/game")" >/dev/null 2>"$WORK/err.txt" &
  APP_PID=$!
  win=$(timeout 30 xdotool search --sync --onlyvisible --name '^zrsedit - game$' | head -n1)
  [ -n "$win" ] || fail "no window at $dpi DPI: $(cat "$WORK/err.txt")"
  sleep 0.5
  size=$(xdotool getwindowgeometry "$win" | sed -n 's/.*Geometry: //p')
  kill "$APP_PID"
  wait "$APP_PID" 2>/dev/null || true
  APP_PID=
  [ "$size" = "$want" ] || fail "at $dpi DPI ${opts:-without --scale} the window is $size, not $want"
  echo "ok: $dpi DPI ${opts:-without --scale}: $size"
done
