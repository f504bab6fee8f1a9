#!/usr/bin/env bash
# The exe tried as a new Windows user would, each start as Explorer makes it (no console):
# the exe alone, as opened from inside the zip, says in a box to extract all files first,
# before any dialog; unzipped with no save beside it, a cut-short image picked says why in a
# box and the dialog comes again, the good image picked next opens; a quick second close with
# an edit pending asks the host's own question ("Keep editing" keeps it, "Quit without saving"
# ends with nothing written); a save file given as the place opens its folder. Then another
# program holding the image or a save file, as an emulator or the game would: the host says
# who holds it, not "read-only". On a Japanese Windows the start-up failures are in Japanese.
# Under Xvfb, in the Wine prefix WINEPREFIX.
#   first_run.sh ZRSEDIT.EXE WIN_POKE.EXE MAKE_DEMO_SAVES X_CLOSE
set -euo pipefail
EXE=$1
POKE=$2
DEMO=$3
CLOSE=$4
ZRS= CHECK=
source "$(dirname "$0")/../x11/x11_lib.sh"
export WINEDEBUG=-all LANG=C.UTF-8 LC_ALL= LC_MESSAGES=
start_x 1600x1000x24
unset SDL_VIDEODRIVER  # the Windows SDL has its own driver, which Wine puts on X
wineboot >/dev/null 2>&1
w() { winepath -w "$1"; }
dialog="zrsedit - open a game"
# Searched again until found: a search that meets a window being destroyed fails at once.
find_title() {
  local id
  for _ in $(seq 80); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1) && [ -n "$id" ] &&
      { echo "$id"; return 0; }
    sleep 0.25
  done
  return 1
}

# 1. The exe alone: no fonts beside it.
mkdir -p "$WORK/alone"
cp "$EXE" "$WORK/alone/zrsedit.exe"
(cd "$WORK/alone" && exec wine "$POKE" launch "$(w "$WORK/alone/zrsedit.exe")") &
APP_PID=$!
shown=$(timeout 60 wine "$POKE" box zrsedit | tr -d '\r')
wait_exit "$APP_PID" 30
APP_PID=
[ "$EXIT_STATUS" = 4 ] || fail "the exe alone ended with $EXIT_STATUS, not 4"
[[ $shown == *"cannot read the fonts"*"extract all files first"* ]] ||
  fail "the exe alone says '$shown'"
echo "ok: the exe alone: '$shown'"

# 1b. On a Japanese Windows the start-up failures are in Japanese too.
(cd "$WORK/alone" && LC_ALL=ja_JP.UTF-8 exec wine "$POKE" launch "$(w "$WORK/alone/zrsedit.exe")") &
APP_PID=$!
shown=$(LC_ALL=ja_JP.UTF-8 timeout 60 wine "$POKE" box zrsedit | tr -d '\r')
wait_exit "$APP_PID" 30
APP_PID=
[[ $shown == *"を読み込めません"*"すべて展開"* ]] || fail "the exe alone, in Japanese, says '$shown'"
LC_ALL=ja_JP.UTF-8 wine "$POKE" launch "$(w "$WORK/alone/zrsedit.exe")" "$(w "$WORK/nowhere")" &
APP_PID=$!
shown=$(LC_ALL=ja_JP.UTF-8 timeout 60 wine "$POKE" box zrsedit | tr -d '\r')
wait_exit "$APP_PID" 30
APP_PID=
[ "$EXIT_STATUS" = 2 ] || fail "a place that is not there ended with $EXIT_STATUS"
[[ $shown == *"nowhere' はありません"* ]] || fail "a place that is not there, in Japanese, says '$shown'"
echo "ok: in Japanese: '$shown'"

# 2. Unzipped (the zip built beside the exe, else the exe and its fonts) into a folder with a
# Japanese name and blanks, no save file there: a broken image picked, then a good one.
exe_dir=$(dirname "$EXE")
unpacked="$WORK/ゲーム ツール/zrsedit-windows-x64"
mkdir -p "$unpacked" "$WORK/images"
if [ -f "$exe_dir/zrsedit-windows-x64.zip" ]; then
  (cd "$WORK/ゲーム ツール" && unzip -q "$exe_dir/zrsedit-windows-x64.zip")
else
  cp "$EXE" "$exe_dir"/*.pcf.gz "$unpacked/"
fi
"$DEMO" --image "$WORK/images/good.fdi" >/dev/null
"$DEMO" --image "$WORK/images/cut.hdi" --mb 10 >/dev/null
truncate -s 300000 "$WORK/images/cut.hdi"
cp "$WORK/images/good.fdi" "$WORK/good.before"
(cd "$unpacked" && exec wine "$POKE" launch "$(w "$unpacked/zrsedit.exe")") &
APP_PID=$!
wine "$POKE" pick "$dialog" "$(w "$WORK/images/cut.hdi")" || fail "no dialog at the first start"
shown=$(timeout 60 wine "$POKE" box zrsedit | tr -d '\r')
[[ $shown == *"HDI disk size is past the end of the file"* ]] ||
  fail "the box for the broken image says '$shown'"
wine "$POKE" pick "$dialog" "$(w "$WORK/images/good.fdi")" || fail "the dialog did not come again"
win=$(find_title 'zrsedit - good.fdi::\\SAVEDATA') || fail "the good image did not open"
echo "ok: the broken image said '$shown'; the good one opened"
# Alt+O: the file dialog belongs to the editor's window.
sleep 1
xdotool mousemove --window "$win" 600 20
sleep 0.3
xdotool key alt+o
owner=$(timeout 60 wine "$POKE" owner "$dialog" | tr -d '\r') || fail "no dialog at Alt+O"
wine "$POKE" cancel "$dialog" || fail "the Alt+O dialog could not be cancelled"
[ "$owner" = 'zrsedit - good.fdi::\SAVEDATA' ] || fail "the Alt+O dialog's owner is '$owner'"

# 3. An edit pending, the close button twice in a moment.
sleep 1
xdotool mousemove --window "$win" 600 20
sleep 0.3
xdotool key Down
sleep 0.3
xdotool key Return
sleep 0.8
xdotool key 9
sleep 0.5
"$CLOSE" "$win"
sleep 0.6
"$CLOSE" "$win"
asked=$(timeout 60 wine "$POKE" press "zrsedit - quit without saving?" "Keep editing" | tr -d '\r') ||
  fail "no question at a quick second close"
sleep 1
kill -0 "$APP_PID" 2>/dev/null || fail "the editor ended after Keep editing"
"$CLOSE" "$win"
timeout 60 wine "$POKE" press "zrsedit - quit without saving?" "Quit without saving" >/dev/null ||
  fail "no question at a close on the editor's save question"
wait_exit "$APP_PID" 30
APP_PID=
[ "$EXIT_STATUS" = 0 ] || fail "quitting without saving ended with $EXIT_STATUS"
cmp -s "$WORK/images/good.fdi" "$WORK/good.before" || fail "the image changed though nothing was saved"
echo "ok: a double close asked: '$asked'"

# 4. A save file as the place ("Open with", a drag onto the exe): its folder.
demo_dir "$WORK/game"
cp -a "$WORK/game" "$WORK/game.before"
wine "$POKE" launch "$(w "$unpacked/zrsedit.exe")" "$(w "$WORK/game/SAVE1.ZRS")" &
APP_PID=$!
win=$(find_title "zrsedit - game") || fail "a save file given as the place did not open its folder"
"$CLOSE" "$win"
sleep 0.3
"$CLOSE" "$win"
wait_exit "$APP_PID" 30
APP_PID=
[ "$EXIT_STATUS" = 0 ] || fail "the run on a save file ended with $EXIT_STATUS"
echo "ok: a save file opened its folder"

# 5. Another program holds the image or a save file (an emulator, the game).
printf 'key DOWN 2\nkey RETURN\nkey RETURN\nkey F10\ntype y\n' >"$WORK/pick.txt"
held_run() {  # PATH SHARE PLACE: the editor on PLACE while PATH is held; its status and stderr
  wine "$POKE" hold "$(w "$1")" "$2" 30 >"$WORK/hold.out" &
  HOLD_PID=$!
  for _ in $(seq 200); do
    grep -q held "$WORK/hold.out" 2>/dev/null && break
    sleep 0.1
  done
  grep -q held "$WORK/hold.out" || fail "$1 could not be held"
  STATUS=0
  wine "$EXE" --headless --script "$(w "$WORK/pick.txt")" "$(w "$3")" >/dev/null \
    2>"$WORK/held.err" || STATUS=$?
  kill "$HOLD_PID" 2>/dev/null || true
  wait "$HOLD_PID" 2>/dev/null || true
  tr -d '\r' <"$WORK/held.err" >"$WORK/held.txt"
}
held_run "$WORK/images/good.fdi" none "$WORK/images/good.fdi"
[ "$STATUS" = 2 ] || fail "an image held without sharing: exit $STATUS"
grep -q "the image .*good.fdi is in use by another program (an emulator?)" "$WORK/held.txt" ||
  fail "an image held without sharing: $(cat "$WORK/held.txt")"
held_run "$WORK/images/good.fdi" read "$WORK/images/good.fdi"
[ "$STATUS" = 0 ] || fail "an image held with read sharing: exit $STATUS"
grep -q "is in use by another program (an emulator?), so nothing can be written" "$WORK/held.txt" ||
  fail "an image held with read sharing: $(cat "$WORK/held.txt")"
grep -q "is read-only" "$WORK/held.txt" && fail "a held image was called read-only"
held_run "$WORK/game/SAVE1.ZRS" none "$WORK/game"
[ "$STATUS" = 0 ] || fail "a save file held: exit $STATUS"
grep -q "SAVE1.ZRS in game is in use by another program" "$WORK/held.txt" ||
  fail "a save file held: $(cat "$WORK/held.txt")"
cmp -s "$WORK/images/good.fdi" "$WORK/good.before" || fail "the held image changed"
diff -r "$WORK/game" "$WORK/game.before" >/dev/null || fail "the held save's folder changed"
echo "ok: an image and a save file held by another program say so"

