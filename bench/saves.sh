#!/usr/bin/env bash
# The saves as data, side by side in one run (rounds interleaved, the median of each):
#   - a save through the editor with the history kept against the same save without it, in a
#     folder and in an HDI (bound 1.5x);
#   - --show and --saves from start to exit against --version (bound 2x).
# Figures only: nothing here fails on a time.
#   bench/saves.sh BUILD [ROUNDS]
set -euo pipefail
build=$1
rounds=${2:-30}
for exe in zrsedit make_demo_saves; do
  [ -x "$build/$exe" ] || { echo "saves.sh: $build/$exe is missing" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/folder"
"$build/make_demo_saves" "$work/folder" >/dev/null
"$build/make_demo_saves" --image "$work/demo.hdi" >/dev/null
# Slot 1 opened, its supplies refilled, saved, and the editor left.
printf 'key DOWN\nkey RETURN\nkey F7\nkey ESC\ntype Y\nkey F10\ntype y\n' >"$work/save.txt"

ms() { echo "$1 / 1000" | bc -l; }
median() { tr ' ' '\n' | grep . | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
# Microseconds of one run of the command.
timed() {
  local t0 t1
  t0=$(date +%s%N)
  "$@" >/dev/null 2>&1 || true
  t1=$(date +%s%N)
  echo $(((t1 - t0) / 1000))
}
line() {  # name, value, baseline, bound
  printf "  %-28s %8.2f ms   %.2fx   bound %.1fx  %s\n" "$1" "$(ms "$2")" \
    "$(echo "$2 / $3" | bc -l)" "$4" "$(echo "$2 <= $4 * $3" | bc -l | sed 's/1/ok/;s/0/OVER/')"
}

echo "== A save with the history kept against the same save without it (median of $rounds)"
for place in folder hdi; do
  without="" with=""
  for ((i = 0; i < rounds; i++)); do
    rm -rf "$work/p" "$work/hist"
    if [ $place = folder ]; then cp -r "$work/folder" "$work/p"; target=$work/p; else
      cp "$work/demo.hdi" "$work/p.hdi"; target=$work/p.hdi; fi
    without+="$(timed "$build/zrsedit" --headless --script "$work/save.txt" "$target") "
    if [ $place = folder ]; then rm -rf "$work/p"; cp -r "$work/folder" "$work/p"; else
      cp "$work/demo.hdi" "$work/p.hdi"; fi
    with+="$(timed "$build/zrsedit" --headless --script "$work/save.txt" \
      --history-dir "$work/hist" "$target") "
    [ -n "$(ls -A "$work/hist" 2>/dev/null)" ] || { echo "saves.sh: no history was kept" >&2; exit 1; }
  done
  base=$(echo "$without" | median)
  kept=$(echo "$with" | median)
  printf "  %-28s %8.2f ms\n" "$place, no history (baseline)" "$(ms "$base")"
  line "$place, history kept" "$kept" "$base" 1.5
done

echo "== The save commands from start to exit against --version (median of $rounds)"
version="" show="" saves=""
for ((i = 0; i < rounds; i++)); do
  version+="$(timed "$build/zrsedit" --version) "
  show+="$(timed "$build/zrsedit" --show "$work/folder" 2) "
  saves+="$(timed "$build/zrsedit" --saves "$work/demo.hdi") "
done
base=$(echo "$version" | median)
printf "  %-28s %8.2f ms\n" "--version (baseline)" "$(ms "$base")"
line "--show FOLDER 2" "$(echo "$show" | median)" "$base" 2
line "--saves IMAGE.hdi" "$(echo "$saves" | median)" "$base" 2
