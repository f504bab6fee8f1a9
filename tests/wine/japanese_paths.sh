#!/usr/bin/env bash
# Japanese names in every path the exe is given (the game folder, a disk image, the script,
# the screenshots, the fonts) and in the PATH along which the editor looks for a save, run
# under Wine by the exe and by the same exe without its manifest's UTF-8 code page (as Windows
# 7 to 10 1809 run it, the C library's narrow calls in the system's code page): both edit and
# save as they do with plain names, with the same screenshots and saved files.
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

# The file list of GAME shot into PNG by EXE, with WINEPATH (put before Wine's PATH) given,
# in a locale whose code page (1252) has no Japanese.
list_shot() {
  local name=$1 exe=$2 game=$3 png=$4 script status=0
  script=$(dirname "$png")/list.txt
  printf 'shot %s\nkey F10\ntype y\n' "$(w "$png")" >"$script"
  LC_ALL=C.UTF-8 WINEPATH=$5 wine "$exe" --headless --script "$(w "$script")" "$(w "$game")" \
    >/dev/null 2>"$script.err" || status=$?
  [ "$status" = 0 ] || fail "$name: the list run ended with $status: $(cat "$script.err")"
}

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

  # A save missing from the folder is looked for along PATH: found in a folder whose name the
  # system's code page cannot spell, its label is as it was beside the others.
  local away="$side/パスの先"
  mkdir -p "$away"
  # The save just made shows its time to the minute: one fixed time, so that the lists of the
  # two code pages' runs (seconds apart) can be compared.
  touch -d '2001-02-03 04:05:06' "$game/SAVE0.ZRS"
  list_shot "$name" "$exe" "$game" "$side/手元.png" ""
  mv "$game/SAVE4.ZRS" "$away/"
  list_shot "$name" "$exe" "$game" "$side/不在.png" ""
  list_shot "$name" "$exe" "$game" "$side/パス.png" "$(w "$away")"
  cmp -s "$side/手元.png" "$side/不在.png" && fail "$name: the list is the same without SAVE4.ZRS"
  cmp -s "$side/手元.png" "$side/パス.png" ||
    fail "$name: SAVE4.ZRS in $(w "$away") on PATH was not found"
}

run utf8 "$1"
run ansi "$2"
for f in "ゲームフォルダ/一覧.png" "ゲームフォルダ/終了.png" "ゲームフォルダ/SAVE0.ZRS" \
  "ゲームフォルダ/SAVE0.old" イメージ.png パス.png; do
  cmp "$work/utf8/$f" "$work/ansi/$f" || fail "$f differs between the two code pages"
done
echo "ok: Japanese paths in both code pages: the same screenshots and saves"
