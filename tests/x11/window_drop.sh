#!/usr/bin/env bash
# Opening another game from the window: a real XDND drop of a disk image onto the file list
# restarts the editor on the image (its list then shows, as the headless runner shows it, and
# the title names it); the script's drop step does the same in the window and headless; a drop
# while a slot is open changes nothing. Started without DIR in an empty folder, the editor asks
# the desktop's chooser (a stand-in zenity here, with no portal) and opens what it names; the
# place is remembered and offered first at the next start, and forgotten once it is gone.
# Without a console, the host's line on a read-only save file also comes in a message box.
# Usage: window_drop.sh ZRSEDIT MAKE_DEMO_SAVES XWD_CHECK X_CLOSE X_DROP
ZRS=$1 DEMO=$2 CHECK=$3 CLOSE=$4 DROP=$5
. "$(dirname "$0")/x11_lib.sh"
. "$(dirname "$0")/title_lib.sh"
command -v xwininfo >/dev/null || { echo "no xwininfo: skipped"; exit $SKIP; }
start_x 1600x1000x24
export XDG_CONFIG_HOME=$WORK/config
unset DBUS_SESSION_BUS_ADDRESS

demo_dir "$WORK/a"
"$DEMO" --image "$WORK/demo.fdi" >/dev/null
cp "$WORK/demo.fdi" "$WORK/ref.fdi"
printf 'key ESC\ntype y\n' >"$WORK/quit.txt"
"$ZRS" --headless --script "$WORK/quit.txt" --shot "$WORK/ref.png" "$WORK/ref.fdi" >/dev/null ||
  fail "the headless run on the image failed"

# A real drop on the file list.
"$ZRS" --scale 1 --shot "$WORK/live.png" "$WORK/a" >/dev/null 2>"$WORK/live.err" &
APP_PID=$!
win=$(wait_window) || fail "no window appeared"
wait_title "$win" "zrsedit - a"
capture_settled "$win" "$WORK/list.xwd"
[ "$("$DROP" "$win" "$WORK/demo.fdi")" = accepted ] || fail "the window did not take the drop"
wait_title "$win" "zrsedit - demo.fdi::\\SAVEDATA"
capture_settled "$win" "$WORK/dropped.xwd"
xdotool mousemove --window "$win" 600 20  # into the window: the keyboard follows the pointer
sleep 0.2
xdotool key Escape
sleep 0.3
xdotool key y
wait_exit "$APP_PID" 20
APP_PID=
[ "$EXIT_STATUS" = 0 ] || { cat "$WORK/live.err"; fail "the editor ended with $EXIT_STATUS"; }
cmp "$WORK/live.png" "$WORK/ref.png" || fail "after the drop the window does not show the image's list"
cmp "$WORK/demo.fdi" "$WORK/ref.fdi" || fail "the dropped image was changed"

# The drop step, headless and in the window, from the folder's list to the image's.
printf 'drop %s\nkey ESC\ntype y\n' "$WORK/demo.fdi" >"$WORK/drop.txt"
"$ZRS" --headless --script "$WORK/drop.txt" --shot "$WORK/step.png" "$WORK/a" >/dev/null ||
  fail "the headless drop step failed"
cmp "$WORK/step.png" "$WORK/ref.png" || fail "the headless drop step does not show the image's list"
"$ZRS" --scale 1 --script "$WORK/drop.txt" --shot "$WORK/wstep.png" "$WORK/a" >/dev/null ||
  fail "the window's drop step failed"
cmp "$WORK/wstep.png" "$WORK/ref.png" || fail "the window's drop step does not show the image's list"

# A drop while a slot is open: the buzzer and a note, and the screen stays as it was.
"$ZRS" --scale 1 "$WORK/a" >/dev/null 2>"$WORK/slot.err" &
APP_PID=$!
win=$(wait_window) || fail "no window appeared"
capture_settled "$win" "$WORK/ready.xwd"
xdotool mousemove --window "$win" 600 20
sleep 0.2
xdotool key Down
sleep 0.2
xdotool key Return
capture_settled "$win" "$WORK/slot.xwd"
"$CHECK" differ "$WORK/ready.xwd" "$WORK/slot.xwd" >/dev/null || fail "no slot opened"
[ "$("$DROP" "$win" "$WORK/demo.fdi")" = accepted ] || fail "the window did not take the drop"
for _ in $(seq 100); do
  grep -q "a slot is open" "$WORK/slot.err" && break
  sleep 0.05
done
grep -q "a slot is open" "$WORK/slot.err" || fail "no word about the open slot"
# The caret blinks on the slot's form: some capture after the drop shows just what one before
# did (a restart on the image would show its file list in every one).
same=
for _ in $(seq 40); do
  xwd -silent -id "$win" >"$WORK/slot-after.xwd"
  if ! "$CHECK" differ "$WORK/slot.xwd" "$WORK/slot-after.xwd" >/dev/null; then
    same=1
    break
  fi
  sleep 0.1
done
[ -n "$same" ] || fail "a drop while a slot is open changed the screen"
title=$(xdotool getwindowname "$win")
[[ $title == "zrsedit - a - a slot is open"* ]] || fail "the title says '$title'"
close_now "$win"

# Without a console the host's line about a read-only save file comes in a message box too.
demo_dir "$WORK/ro"
chmod 0444 "$WORK/ro/SAVE1.ZRS"
"$ZRS" --scale 1 "$WORK/ro" >/dev/null 2>"$WORK/ro.err" &
APP_PID=$!
win=$(wait_window) || fail "no window appeared"
capture_settled "$win" "$WORK/ro.xwd"
xdotool mousemove --window "$win" 600 20
sleep 0.2
xdotool key Down Down Return
# (SDL names its box in UTF-8 only, which xdotool does not match: xwininfo lists it.)
message_box() { xwininfo -root -tree | awk '/^ +0x[0-9a-f]+ "zrsedit": / {print $1; exit}'; }
box=
for _ in $(seq 400); do
  box=$(message_box)
  [ -n "$box" ] && break
  sleep 0.05
done
[ -n "$box" ] || fail "no message box came"
grep -q "SAVE1.ZRS cannot be opened for editing, being read-only" "$WORK/ro.err" ||
  fail "no line about the read-only save file"
"$CLOSE" "$((box))"
for _ in $(seq 200); do
  [ -z "$(message_box)" ] && break
  sleep 0.05
done
[ -z "$(message_box)" ] || fail "the box stayed"
close_now "$win"

# Started without DIR in an empty folder: the stand-in chooser's pick is opened.
mkdir -p "$WORK/bin" "$WORK/empty"
demo_dir "$WORK/chosen"
cat >"$WORK/bin/zenity" <<FAKE
#!/bin/sh
echo "\$*" >>"$WORK/zenity.log"
case "\$*" in
  *--list*) [ -f "$WORK/pick" ] && exec cat "$WORK/pick"; exit 1 ;;
  *--file-selection*) exec cat "$WORK/file" ;;
esac
exit 1
FAKE
chmod +x "$WORK/bin/zenity"
start_in_empty() {
  (cd "$WORK/empty" && PATH="$WORK/bin:$PATH" exec "$ZRS" --scale 1 >/dev/null 2>>"$WORK/chooser.err") &
  APP_PID=$!
  win=$(wait_window) || fail "no window appeared"
}
echo folder >"$WORK/pick"
echo "$WORK/chosen" >"$WORK/file"
start_in_empty
wait_title "$win" "zrsedit - chosen"
close_now "$win"
grep -q -- "--directory" "$WORK/zenity.log" || fail "the chooser was not asked for a folder"

# The next start offers the place first; picking it opens it again.
: >"$WORK/zenity.log"
echo 1 >"$WORK/pick"
start_in_empty
wait_title "$win" "zrsedit - chosen"
close_now "$win"
list=$(grep -- "--list" "$WORK/zenity.log") || fail "no list was offered"
[[ $list == *"--height=360 1 $WORK/chosen "* ]] || fail "the place was not offered first: $list"

# Gone, it is offered no more; the chooser cancelled, the editor starts where it is.
rm -rf "$WORK/chosen"
: >"$WORK/zenity.log"
rm -f "$WORK/pick"
start_in_empty
wait_title "$win" "zrsedit - empty - no save file (SAVE0.ZRS to SAVE9.ZRS) in empty: open the game's folder or disk image by dropping it on the window, or with Alt+O"
grep -q "$WORK/chosen" "$WORK/zenity.log" && fail "a place that is gone was offered"
grep -q "no save file" "$WORK/chooser.err" || fail "no word that the folder holds no save file"
# Alt+O on the file list asks again and opens the image picked.
echo image >"$WORK/pick"
echo "$WORK/demo.fdi" >"$WORK/file"
capture_settled "$win" "$WORK/empty.xwd"
xdotool mousemove --window "$win" 600 20
sleep 0.2
xdotool key alt+o
wait_title "$win" 'zrsedit - demo.fdi::\SAVEDATA'
grep -q -- "--file-filter=Disk images | \*.fdi" "$WORK/zenity.log" || fail "the image dialog has no filter"
close_now "$win"
echo "ok"
