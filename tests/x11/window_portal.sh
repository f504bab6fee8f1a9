#!/usr/bin/env bash
# The chooser through the desktop portal: on a private session bus a stand-in portal answers
# the file dialog. Started without DIR in an empty folder, the editor asks the portal, which
# starts in the folder of the place opened last, and opens the image picked; a save file
# picked stands for its folder; cancelled, the editor starts where it is.
# Usage: window_portal.sh ZRSEDIT MAKE_DEMO_SAVES X_CLOSE FAKE_PORTAL
ZRS=$1 DEMO=$2 CLOSE=$3 PORTAL=$4
. "$(dirname "$0")/x11_lib.sh"
. "$(dirname "$0")/title_lib.sh"
command -v dbus-daemon >/dev/null || { echo "no dbus-daemon: skipped"; exit $SKIP; }
start_x 1280x800x24
export XDG_CONFIG_HOME=$WORK/config
# No dialog program to fall back on: only the portal can answer.
export PATH=/usr/bin:/bin

BUS_PID= FAKE_PID=
stop_bus() {
  [ -n "$FAKE_PID" ] && kill "$FAKE_PID" 2>/dev/null || true
  [ -n "$BUS_PID" ] && kill "$BUS_PID" 2>/dev/null || true
  cleanup
}
trap stop_bus EXIT
dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$WORK/bus" >/dev/null 2>&1 &
BUS_PID=$!
for _ in $(seq 100); do
  [ -s "$WORK/bus" ] && break
  sleep 0.05
done
[ -s "$WORK/bus" ] || fail "no private session bus"
export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$WORK/bus")

# One start in the empty folder with the portal handing back `1`; the title must become `2`.
start_with_pick() {
  if [ -n "$FAKE_PID" ]; then
    kill "$FAKE_PID" 2>/dev/null || true
    wait "$FAKE_PID" 2>/dev/null || true
  fi
  "$PORTAL" "$WORK/portal.log" "$1" >"$WORK/portal.out" &
  FAKE_PID=$!
  for _ in $(seq 100); do
    grep -q ready "$WORK/portal.out" 2>/dev/null && break
    sleep 0.05
  done
  (cd "$WORK/empty" && exec "$ZRS" --scale 1 >/dev/null 2>>"$WORK/zrs.err") &
  APP_PID=$!
  win=$(wait_window) || fail "no window appeared"
  wait_title "$win" "$2"
  [ -n "${KEEP_OPEN:-}" ] || close_now "$win"
}

mkdir -p "$WORK/empty" "$WORK/images"
"$DEMO" --image "$WORK/images/demo.fdi" >/dev/null
demo_dir "$WORK/game"

start_with_pick "$WORK/images/demo.fdi" 'zrsedit - demo.fdi::\SAVEDATA'
grep -q "title=zrsedit - open a game" "$WORK/portal.log" || fail "the portal was not asked"
grep -q "directory=false" "$WORK/portal.log" || fail "the dialog did not pick files"
grep -q "filters=a(sa(us))" "$WORK/portal.log" || fail "no filters for the images"

# The next dialog starts where the image lies; a save file picked opens its folder.
: >"$WORK/portal.log"
start_with_pick "$WORK/game/SAVE1.ZRS" "zrsedit - game"
grep -q "current_folder=$WORK/images" "$WORK/portal.log" ||
  fail "the dialog did not start beside the place opened last: $(cat "$WORK/portal.log")"

# Cancelled: the title says why the list is empty, and keeps saying it (past the few seconds
# a note once stayed) until the user's next action.
note="zrsedit - empty - no save file (SAVE0.ZRS to SAVE9.ZRS) in empty: open the game's folder or disk image by dropping it on the window, or with Alt+O"
KEEP_OPEN=1 start_with_pick - "$note"
sleep 9
[ "$(xdotool getwindowname "$win")" = "$note" ] || fail "the note left the title by itself"
xdotool mousemove --window "$win" 600 20
xdotool key Down
wait_title "$win" "zrsedit - empty"
close_now "$win"
echo "ok"
