#!/usr/bin/env bash
# The window tried as a new player would. Started with no save beside it, a cut-short image
# picked in the dialog brings a message box with the image's reason and the dialog again; the
# good image picked next opens, and the dialog of Alt+O belongs to the window. Without its
# fonts the dialog never comes. A save file given as the place (at the start, or dropped)
# stands for its folder; a path that does not exist and an empty file get their own words. A
# quick second close with a slot's edits at stake asks the host's own question: "Keep
# editing" keeps the editor's save question, "Quit without saving" ends with nothing written;
# the same double close on the file list ends at once.
# Usage: window_start.sh ZRSEDIT MAKE_DEMO_SAVES X_CLOSE FAKE_PORTAL X_DROP
ZRS=$1 DEMO=$2 CLOSE=$3 PORTAL=$4 DROP=$5
. "$(dirname "$0")/x11_lib.sh"
. "$(dirname "$0")/title_lib.sh"
command -v dbus-daemon >/dev/null || { echo "no dbus-daemon: skipped"; exit $SKIP; }
start_x 1280x800x24
export XDG_CONFIG_HOME=$WORK/config
export PATH=/usr/bin:/bin LANG=C LC_ALL= LC_MESSAGES=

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

start_portal() {
  "$PORTAL" "$WORK/portal.log" "$@" >"$WORK/portal.out" &
  FAKE_PID=$!
  for _ in $(seq 100); do
    grep -q ready "$WORK/portal.out" 2>/dev/null && break
    sleep 0.05
  done
}

# Waits (at most 20 s) for a top-level window named exactly `1` that the editor's own search
# does not find (SDL's message boxes); prints its id.
wait_box() {
  local id
  for _ in $(seq 400); do
    id=$(xwininfo -root -tree | awk -v n="\"$1\":" '$2 == n || index($0, n) { print $1; exit }')
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.05
  done
  return 1
}

# The button the box's Return takes (the first: OK, Keep editing).
press_return_in() {
  xdotool windowfocus "$1"
  sleep 0.2
  xdotool key Return
}

mkdir -p "$WORK/empty" "$WORK/images"
"$DEMO" --image "$WORK/images/good.fdi" >/dev/null
"$DEMO" --image "$WORK/images/cut.hdi" --mb 10 >/dev/null
truncate -s 300000 "$WORK/images/cut.hdi"
cp "$WORK/images/cut.hdi" "$WORK/cut.before"

# A broken image picked, then a good one.
start_portal "$WORK/images/cut.hdi" "$WORK/images/good.fdi"
(cd "$WORK/empty" && exec "$ZRS" --scale 1 >/dev/null 2>"$WORK/pick.err") &
APP_PID=$!
box=$(wait_box zrsedit) || fail "no message box for the image that cannot be opened"
grep -q "the game picked cannot be opened: .*cut.hdi: HDI disk size is past the end of the file" \
  "$WORK/pick.err" || fail "the reason is not given: $(cat "$WORK/pick.err")"
[ "$(grep -c "title=zrsedit - open a game" "$WORK/portal.log")" = 1 ] ||
  fail "the dialog came again before the box was read"
press_return_in "$box"
win=$(wait_window) || fail "no window after the second pick"
wait_title "$win" 'zrsedit - good.fdi::\SAVEDATA'
[ "$(grep -c "title=zrsedit - open a game" "$WORK/portal.log")" = 2 ] || fail "the dialog was not asked again"
# Alt+O: the dialog belongs to the editor's window (the portal is told which).
capture_settled "$win" "$WORK/good.xwd"
xdotool mousemove --window "$win" 600 20
xdotool key alt+o
for _ in $(seq 100); do
  [ "$(grep -c "title=" "$WORK/portal.log")" = 3 ] && break
  sleep 0.05
done
grep -q "parent=x11:$(printf '%x' "$win") " "$WORK/portal.log" ||
  fail "the Alt+O dialog has no owner: $(tail -n1 "$WORK/portal.log")"
grep -q "title=zrsedit - open a game: .* parent= " "$WORK/portal.log" ||
  fail "the start-up dialog named a window"
close_now "$win"
[ "$EXIT_STATUS" = 0 ] || fail "the run ended with $EXIT_STATUS"
cmp -s "$WORK/images/cut.hdi" "$WORK/cut.before" || fail "the broken image was changed"
kill "$FAKE_PID" 2>/dev/null || true
wait "$FAKE_PID" 2>/dev/null || true
FAKE_PID=

# No fonts: the run ends before any dialog, saying what to do.
: >"$WORK/portal.log"
start_portal "$WORK/images/good.fdi"
status=0
(cd "$WORK/empty" && exec "$ZRS" --scale 1 --kanji-font "$WORK/nowhere.bdf") >/dev/null \
  2>"$WORK/fonts.err" || status=$?
[ "$status" = 4 ] || fail "a run without fonts ended with $status"
grep -q "cannot read the fonts .*nowhere.bdf" "$WORK/fonts.err" || fail "$(cat "$WORK/fonts.err")"
[ ! -s "$WORK/portal.log" ] || fail "the dialog came before the fonts were checked"

# A save file as the place: its folder.
demo_dir "$WORK/game"
cp -a "$WORK/game" "$WORK/game.before"
"$ZRS" --scale 1 "$WORK/game/SAVE1.ZRS" >/dev/null 2>"$WORK/save.err" &
APP_PID=$!
win=$(wait_window) || fail "no window for a save file given as the place: $(cat "$WORK/save.err")"
wait_title "$win" "zrsedit - game"
demo_dir "$WORK/game2"
capture_settled "$win" "$WORK/game.xwd"
[ "$("$DROP" "$win" "$WORK/game2/SAVE3.ZRS")" = accepted ] || fail "the window did not take the drop"
wait_title "$win" "zrsedit - game2"
close_now "$win"
[ "$EXIT_STATUS" = 0 ] || fail "the run on a save file ended with $EXIT_STATUS"

# Places that are not there, or are empty, in their own words (exit 2 as before).
: >"$WORK/empty.hdi"
for case in "missing.hdi:does not exist" "empty.hdi:is an empty file"; do
  name=${case%%:*} words=${case#*:}
  status=0
  "$ZRS" --scale 1 "$WORK/$name" >/dev/null 2>"$WORK/$name.err" || status=$?
  [ "$status" = 2 ] || fail "$name: exit $status"
  grep -q "$name' $words" "$WORK/$name.err" || fail "$name: $(cat "$WORK/$name.err")"
done

# A double close with a slot's edit pending: the host's own question.
"$ZRS" --scale 1 "$WORK/game" >/dev/null 2>"$WORK/close.err" &
APP_PID=$!
win=$(wait_window) || fail "no window appeared"
xdotool mousemove --window "$win" 600 20
capture_settled "$win" "$WORK/list.xwd"
xdotool key Down
sleep 0.3
xdotool key Return  # slot 1 open
sleep 0.5
xdotool type 9  # its first number changed
sleep 0.3
"$CLOSE" "$win"
sleep 0.6
"$CLOSE" "$win"
box=$(wait_box "zrsedit - quit without saving?") || fail "no question at a quick second close"
kill -0 "$APP_PID" || fail "the editor ended at a double close with an edit pending"
press_return_in "$box"  # Keep editing
sleep 0.5
kill -0 "$APP_PID" || fail "the editor ended after Keep editing"
capture_settled "$win" "$WORK/kept.xwd"
# The editor's own save question is up again: one more close asks again, and this time the
# user quits without saving (the box's right-hand button).
"$CLOSE" "$win"
box=$(wait_box "zrsedit - quit without saving?") || fail "no question at a close on the save question"
eval "$(xdotool getwindowgeometry --shell "$box")"
xdotool mousemove --window "$box" $((WIDTH / 2 + 80)) $((HEIGHT - 25))
sleep 0.3
xdotool click 1
wait_exit "$APP_PID" 10
APP_PID=
[ "$EXIT_STATUS" = 0 ] || fail "quitting without saving ended with $EXIT_STATUS"
diff -r "$WORK/game" "$WORK/game.before" >/dev/null || fail "a file changed though nothing was saved"
grep -q "asking whether to quit without saving" "$WORK/close.err" || fail "$(cat "$WORK/close.err")"

# On the file list nothing is at stake: a double close ends at once.
"$ZRS" --scale 1 "$WORK/game" >/dev/null 2>&1 &
APP_PID=$!
win=$(wait_window) || fail "no window appeared"
capture_settled "$win" "$WORK/list2.xwd"
close_now "$win"
[ "$EXIT_STATUS" = 0 ] || fail "a double close on the file list ended with $EXIT_STATUS"
echo "ok"
