#!/usr/bin/env bash
# Real X input to the window: a slot chosen with the keyboard, opened with a click and left,
# the file list dragged by its title and a right click straight after its release (the quit
# question, "n"), a slot lit and then a move and click in one go on the function-key label that
# ends the editor, "y" to its question.
# The editor ends by itself and its last screen is the one the same steps give headless.
# Then the window's close button: the first close asks the editor (ESC), the second ends it.
# Usage: window_input.sh ZRSEDIT MAKE_DEMO_SAVES XWD_CHECK X_CLOSE
ZRS=$1 DEMO=$2 CHECK=$3 CLOSE=$4
. "$(dirname "$0")/x11_lib.sh"
start_x 1600x1000x24

pause() { sleep "${ZRS_X11_PAUSE:-0.3}"; }

demo_dir "$WORK/live"
"$ZRS" --scale 2 --shot "$WORK/live.png" "$WORK/live" >/dev/null 2>"$WORK/live.err" &
APP_PID=$!
win=$(wait_window) || fail "no window appeared"
xdotool mousemove --window "$win" 1200 40  # into the window: the keyboard follows the pointer
capture_settled "$win" "$WORK/ready.xwd"   # the editor has started and shows the file list
xdotool key Down  # the editor puts the pointer on slot 1; the host pointer must follow it
capture_settled "$win" "$WORK/down.xwd"
xdotool mousemove_relative 2 0  # so that this nudge keeps it there instead of back on the title
capture_settled "$win" "$WORK/nudged.xwd"
moved=$("$CHECK" differ "$WORK/down.xwd" "$WORK/nudged.xwd") || fail "the nudge moved nothing"
[[ $moved =~ within\ \(([0-9]+),\ ([0-9]+)\)\ -\ \(([0-9]+),\ ([0-9]+)\) ]] || fail "$moved"
w=$((BASH_REMATCH[3] - BASH_REMATCH[1])) h=$((BASH_REMATCH[4] - BASH_REMATCH[2]))
[ $w -lt 64 ] && [ $h -lt 64 ] || fail "the pointer jumped away from slot 1 ($moved)"
xdotool click 1  # which opens the slot under the pointer
pause
for k in F10 n; do
  xdotool key "$k"
  pause
done
# Drag the file list by its title, from (320, 90) to (300, 140) on the screen.
xdotool mousemove --window "$win" 640 180
pause
xdotool mousedown 1
pause
for step in 1 2 3 4 5; do
  xdotool mousemove --window "$win" $((640 - 8 * step)) $((180 + 20 * step))
  pause
done
# The release and a right click at once, in one batch of host events: the right click must
# still reach the editor, which asks whether to end; "n" to that.
xdotool mouseup 1 click 3
pause
xdotool key n
pause
# Slot 4 lit, then the pointer moved onto the label of f10 and clicked in one batch of host
# events: the press acts where the pointer went (the label, which ends the editor; its
# question answered yes), never on the slot lit before.
xdotool mousemove --window "$win" 300 424
pause
xdotool mousemove --window "$win" 1180 754 click 1
pause
xdotool key y
wait_exit "$APP_PID" 20
APP_PID=
[ "$EXIT_STATUS" = 0 ] || { cat "$WORK/live.err"; fail "the editor ended with $EXIT_STATUS"; }

cat >"$WORK/steps.txt" <<'EOF'
key DOWN
click left
key F10
type n
drag 320 90 300 140
click right
type n
move 150 212
click left 590 377
type y
EOF
demo_dir "$WORK/ref"
"$ZRS" --headless --script "$WORK/steps.txt" --shot "$WORK/ref.png" "$WORK/ref" >/dev/null ||
  fail "the headless run of the same steps failed"
cmp "$WORK/live.png" "$WORK/ref.png" || fail "the window's last screen differs from the headless one"
for f in "$WORK"/ref/*; do
  cmp -s "$f" "$WORK/live/$(basename "$f")" || fail "$(basename "$f") differs: something was saved"
done

# The close button (WM_DELETE_WINDOW from a window manager's close): the first sends ESC, so
# the editor asks whether to end; the second, soon after, ends the process at once.
demo_dir "$WORK/close"
"$ZRS" --scale 1 --shot "$WORK/close.png" "$WORK/close" >/dev/null 2>"$WORK/close.err" &
APP_PID=$!
win=$(wait_window) || fail "no window appeared"
capture_settled "$win" "$WORK/ready2.xwd"
"$CLOSE" "$win"
pause
printf 'key ESC\n' >"$WORK/esc.txt"
demo_dir "$WORK/esc"
"$ZRS" --headless --script "$WORK/esc.txt" --shot "$WORK/esc.png" "$WORK/esc" >/dev/null 2>&1 ||
  true
"$CLOSE" "$win"
wait_exit "$APP_PID" 10
APP_PID=
[ "$EXIT_STATUS" = 0 ] || fail "a second close ended with $EXIT_STATUS"
cmp "$WORK/close.png" "$WORK/esc.png" || fail "the first close did not bring the editor's question"
grep -q "close again" "$WORK/close.err" || fail "no word on standard error about the first close"
echo "ok"
