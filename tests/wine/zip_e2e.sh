#!/usr/bin/env bash
# The Windows download end to end: the zip unpacked into an empty folder, its zrsedit.exe run
# under Wine on demo saves with Windows paths, gives the same screenshots, console output and
# saved files (save and backup, byte for byte) as the Linux build on the same files.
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
extra=$(cd "$work/unpacked/zrsedit-windows-x64" && ls | grep -viE '^(zrsedit\.exe|README\.txt|FONTS-LICENSE\.txt|.*\.pcf\.gz)$' || true)
[ -z "$extra" ] || fail "unexpected files in the zip: $extra"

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
status=0
(cd "$work" && WINEDEBUG=-all wine "$exe" --headless --script "$(winepath -w "$work/windows/steps-win.txt")" \
  "$(winepath -w "$work/windows/game")" >"$work/windows/out.txt" 2>"$work/windows/err.txt") ||
  status=$?
[ $status -eq 0 ] || fail "the Windows run ended with $status: $(cat "$work/windows/err.txt")"

for shot in list weapons saved; do
  cmp "$work/linux/$shot.png" "$work/windows/$shot.png" || fail "screenshot $shot.png differs"
done
cmp "$work/linux/out.txt" "$work/windows/out.txt" || fail "the console output differs"
[ -f "$work/windows/game/SAVE0.old" ] || fail "no backup SAVE0.old was written"
diff -r "$work/linux/game" "$work/windows/game" >/dev/null || fail "the saved files differ"
cmp "$work/linux/game/SAVE0.ZRS" "$work/windows/game/SAVE0.ZRS"
echo "ok: $(ls "$work/windows/game" | wc -l) files and 3 screenshots the same"
