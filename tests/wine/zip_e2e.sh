#!/usr/bin/env bash
# The Windows download end to end: the zip unpacked into an empty folder, its zrsedit.exe run
# under Wine on demo saves with Windows paths, gives the same screenshots, console output and
# saved files (save and backup, byte for byte) as the Linux build on the same files, in a host
# folder and inside a disk image.
# The exe runs from a console, as a user starts it in cmd: from a batch file in Wine's cmd on a
# terminal of its own (script), cmd sending its output to files.
# Usage: zip_e2e.sh ZIP LINUX_BUILD   (WINEPREFIX: a prefix whose server is running)
set -euo pipefail
zip=$(realpath "$1")
linux=$(realpath "$2")
work=$(mktemp -d /tmp/zrs-zip-XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

mkdir "$work/unpacked"
(cd "$work/unpacked" && unzip -q "$zip")
exe=$work/unpacked/zrsedit-windows-x64/zrsedit.exe
[ -f "$exe" ] || fail "no zrsedit-windows-x64/zrsedit.exe in the zip"
extra=$(cd "$work/unpacked/zrsedit-windows-x64" && ls | grep -viE '^(zrsedit\.exe|README(-ja)?\.txt|(FONTS-)?LICENSE\.txt|.*\.pcf\.gz)$' || true)
[ -z "$extra" ] || fail "unexpected files in the zip: $extra"
grep -q "MIT License" "$work/unpacked/zrsedit-windows-x64/LICENSE.txt" || fail "no licence in the zip"
# Both READMEs are the Windows pages of docs/, with CRLF line ends and a byte order mark, by
# which Notepad of every Windows version reads them as UTF-8.
docs=$(cd "$(dirname "$0")/../../docs" && pwd)
for pair in README.txt:windows.md README-ja.txt:windows-ja.md; do
  readme=$work/unpacked/zrsedit-windows-x64/${pair%%:*}
  [ "$(head -c 3 "$readme" | od -An -tx1 | tr -d ' ')" = efbbbf ] ||
    fail "${pair%%:*} does not start with a UTF-8 byte order mark"
  [ "$(tail -c +4 "$readme" | tr -d '\r' | wc -l)" = "$(grep -c $'\r$' "$readme")" ] ||
    fail "${pair%%:*} has a line without CRLF"
  # The page's HTML comments, notes for its writers, are left out of the zip's copy.
  perl -0pe 's/<!--[^>]*-->\n//g' "$docs/${pair#*:}" >"$work/page.txt"
  tail -c +4 "$readme" | tr -d '\r' | cmp -s - "$work/page.txt" ||
    fail "${pair%%:*} is not docs/${pair#*:}"
done
# The fonts' licence says in English what they are and that they are in the public domain,
# before Debian's Japanese text (read as UTF-8 by its byte order mark).
fonts_licence="$work/unpacked/zrsedit-windows-x64/FONTS-LICENSE.txt"
[ "$(head -c 3 "$fonts_licence" | od -An -tx1 | tr -d ' ')" = efbbbf ] ||
  fail "FONTS-LICENSE.txt does not start with a UTF-8 byte order mark"
head -n 12 "$fonts_licence" | grep -q "Shinonome bitmap fonts" || fail "FONTS-LICENSE.txt: no English header"
head -n 12 "$fonts_licence" | grep -q "in the public domain" || fail "FONTS-LICENSE.txt: no word of the public domain"
grep -q "Public Domain で提供" "$fonts_licence" || fail "FONTS-LICENSE.txt: Debian's text is missing"

# Runs the exe with ARGS from a batch file in cmd on a terminal, its standard output and error
# sent by cmd to OUT and ERR ("" for the console); prints the exit status cmd saw.
from_console() {
  local out=$1 err=$2 bat
  shift 2
  bat=$(mktemp "$work/run-XXXXXX.bat")
  {
    printf '@echo off\r\ncd /d "%s"\r\n"%s"' "$(winepath -w "$work")" "$(winepath -w "$exe")"
    for a in "$@"; do printf ' "%s"' "$a"; done
    [ -z "$out" ] || printf ' >"%s"' "$(winepath -w "$out")"
    [ -z "$err" ] || printf ' 2>"%s"' "$(winepath -w "$err")"
    printf '\r\necho %%errorlevel%% >"%s"\r\n' "$(winepath -w "$bat.status")"
  } >"$bat"
  WINEDEBUG=-all script -qec "wine cmd /c '$(winepath -w "$bat")'" "$bat.console" </dev/null >/dev/null
  tr -dc '0-9' <"$bat.status"
}

# Started from a console without redirection, the exe writes to that console: what it prints
# is on the terminal (drawn there by the console, escape sequences around each character).
status=$(from_console "" "" --version)
[ "$status" = 0 ] || fail "--version in a console ended with $status"
seen=$(sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' "$work"/run-*.bat.console | tr -d ' \r\n')
want=$("$linux/zrsedit" --version | tr -d ' \n')
[[ "$seen" == *"$want"* ]] || fail "the console shows no '$want' after --version"
rm -f "$work"/run-*

# Slot 1: the list, the weapons, a number typed over the first power, saved, the list again.
steps='shot list.png
key DOWN
key RETURN
shot weapons.png
type 7
key ESC
type y
shot saved.png
key F10
type y
'
# Both runs on fresh demo saves. The list after the save shows the save's time to the minute,
# so a pair whose two saves fall in different minutes is run again.
run_both() {
  rm -rf "$work/linux" "$work/windows"
  for side in linux windows; do
    mkdir -p "$work/$side/game"
    "$linux/make_demo_saves" "$work/$side/game" >/dev/null
    printf '%s' "$steps" | sed "s|^shot |shot $work/$side/|" >"$work/$side/steps.txt"
  done
  # A save whose bytes hold line feeds shows a text-mode write at once.
  lf=$(tr -dc '\n' <"$work/linux/game/SAVE0.ZRS" | wc -c)
  [ "$lf" -gt 0 ] || fail "the demo save holds no LF byte, so it cannot show a text-mode write"

  "$linux/zrsedit" --headless --script "$work/linux/steps.txt" "$work/linux/game" \
    >"$work/linux/out.txt" 2>"$work/linux/err.txt" || fail "the Linux run failed: $(cat "$work/linux/err.txt")"
  # The Windows run sees Windows paths throughout, in its script as well.
  while read -r word path; do
    [ "$word" = shot ] && echo "shot $(winepath -w "$path")" || echo "$word $path"
  done <"$work/windows/steps.txt" >"$work/windows/steps-win.txt"
  status=$(from_console "$work/windows/out.txt" "$work/windows/err.txt" --headless --script \
    "$(winepath -w "$work/windows/steps-win.txt")" "$(winepath -w "$work/windows/game")")
  [ "$status" = 0 ] || fail "the Windows run ended with $status: $(cat "$work/windows/err.txt")"
}
for attempt in 1 2 3; do
  run_both
  [ $(( $(stat -c %Y "$work/linux/game/SAVE0.ZRS") / 60 )) = \
    $(( $(stat -c %Y "$work/windows/game/SAVE0.ZRS") / 60 )) ] && break
done

for shot in list weapons saved; do
  cmp "$work/linux/$shot.png" "$work/windows/$shot.png" || fail "screenshot $shot.png differs"
done
cmp "$work/linux/out.txt" "$work/windows/out.txt" || fail "the console output differs"
[ -f "$work/windows/game/SAVE0.old" ] || fail "no backup SAVE0.old was written"
diff -r "$work/linux/game" "$work/windows/game" >/dev/null || fail "the saved files differ"
cmp "$work/linux/game/SAVE0.ZRS" "$work/windows/game/SAVE0.ZRS"
echo "ok: $(ls "$work/windows/game" | wc -l) files and 3 screenshots the same"

# The same edit inside a disk image: one demo FDI from the Linux tool, a copy for each side.
# The save and its backup get their directory entries' time and date from the clock, so the
# images are compared with those four bytes of every 32-byte entry masked (the image's header
# and its sectors are 32-byte aligned), and the files inside are compared as mtools reads them.
"$linux/make_demo_saves" --image "$work/demo.fdi" >/dev/null
for side in linux windows; do
  cp "$work/demo.fdi" "$work/$side/game.fdi"
  printf '%s' "$steps" | sed -n "/^shot saved/q;s|^shot |shot $work/$side/image-|;p" >"$work/$side/image-steps.txt"
  printf 'key F10\ntype y\n' >>"$work/$side/image-steps.txt"
done
"$linux/zrsedit" --headless --script "$work/linux/image-steps.txt" "$work/linux/game.fdi" \
  >/dev/null 2>"$work/linux/image-err.txt" || fail "the Linux image run failed: $(cat "$work/linux/image-err.txt")"
while read -r word path; do
  [ "$word" = shot ] && echo "shot $(winepath -w "$path")" || echo "$word $path"
done <"$work/windows/image-steps.txt" >"$work/windows/image-steps-win.txt"
status=$(from_console "$work/windows/image-out.txt" "$work/windows/image-err.txt" --headless \
  --script "$(winepath -w "$work/windows/image-steps-win.txt")" "$(winepath -w "$work/windows/game.fdi")")
[ "$status" = 0 ] || fail "the Windows image run ended with $status: $(cat "$work/windows/image-err.txt")"
for shot in list weapons; do
  cmp "$work/linux/image-$shot.png" "$work/windows/image-$shot.png" || fail "image screenshot $shot.png differs"
done
cmp -s "$work/demo.fdi" "$work/linux/game.fdi" && fail "the Linux run did not change the image"
# Every byte that differs lies in a directory entry's time or date.
odd=$(cmp -l "$work/linux/game.fdi" "$work/windows/game.fdi" | awk '{ o = ($1 - 1) % 32; if (o < 22 || o > 25) print $1 }' | head -5 || true)
[ -z "$odd" ] || fail "the images differ outside the entries' times, at bytes: $odd"
for name in SAVE0.ZRS SAVE0.OLD; do
  for side in linux windows; do
    MTOOLS_SKIP_CHECK=1 mtype -i "$work/$side/game.fdi@@4096" "::SAVEDATA/$name" >"$work/$side/image-$name" ||
      fail "no $name in the $side image"
  done
  cmp "$work/linux/image-$name" "$work/windows/image-$name" || fail "$name in the image differs"
done
cmp -s "$work/linux/image-SAVE0.ZRS" "$work/linux/image-SAVE0.OLD" && fail "the image's save is its backup: nothing was saved"
echo "ok: the edited FDI the same byte for byte, the entries' times masked"
