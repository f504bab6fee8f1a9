#!/usr/bin/env bash
# Japanese names in every path the exe is given (the game folder, a disk image, the script,
# the screenshots, the fonts), run under Wine by the exe and by the same exe without its
# manifest's UTF-8 code page (as Windows 7 to 10 1809 run it, the C library's narrow calls in
# the system's code page): both edit and save as they do with plain names, with the same
# screenshots and saved files.
#   japanese_paths.sh ZRSEDIT.EXE ZRSEDIT_ANSI.EXE MAKE_DEMO_SAVES FONT_DIR
#   (WINEPREFIX: a prefix whose server is running)
set -euo pipefail
work=$(mktemp -d /tmp/zrs-ja-XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}
demo=$3
fonts=$4
export WINEDEBUG=-all
w() { winepath -w "$1"; }

run() {
  local name=$1 exe=$2 side=$work/$1
  local game="$side/ゲームフォルダ" font="$side/フォント"
  mkdir -p "$game" "$font"
  "$demo" "$game" >/dev/null
  "$demo" --image "$side/ディスク.fdi" >/dev/null
  cp "$fonts/shnm8x16r.pcf.gz" "$fonts/shnmk16.pcf.gz" "$font/"
  printf 'shot %s\nkey DOWN\nkey RETURN\ntype 7\nkey ESC\ntype y\nkey F10\ntype y\n' \
    "$(w "$game/一覧.png")" >"$game/手順.txt"
  local status=0
  wine "$exe" --headless --script "$(w "$game/手順.txt")" --shot "$(w "$game/終了.png")" \
    --ank-font "$(w "$font/shnm8x16r.pcf.gz")" --kanji-font "$(w "$font/shnmk16.pcf.gz")" \
    "$(w "$game")" >/dev/null 2>"$side/err.txt" || status=$?
  [ "$status" = 0 ] || fail "$name: the folder run ended with $status: $(cat "$side/err.txt")"
  [ -f "$game/一覧.png" ] && [ -f "$game/終了.png" ] || fail "$name: no screenshots in the folder"
  [ -f "$game/SAVE0.old" ] || fail "$name: nothing was saved in the folder"
  printf 'shot %s\n' "$(w "$side/イメージ.png")" >"$side/image.txt"
  status=0
  wine "$exe" --headless --script "$(w "$side/image.txt")" "$(w "$side/ディスク.fdi")" \
    >/dev/null 2>"$side/err.txt" || status=$?
  [ "$status" = 3 ] || fail "$name: the image run ended with $status, not 3: $(cat "$side/err.txt")"
  [ -f "$side/イメージ.png" ] || fail "$name: no screenshot of the image's list"
}

run utf8 "$1"
run ansi "$2"
for f in "ゲームフォルダ/一覧.png" "ゲームフォルダ/終了.png" "ゲームフォルダ/SAVE0.ZRS" \
  "ゲームフォルダ/SAVE0.old" イメージ.png; do
  cmp "$work/utf8/$f" "$work/ansi/$f" || fail "$f differs between the two code pages"
done
echo "ok: Japanese paths in both code pages: the same screenshots and saves"
