#!/usr/bin/env bash
# A headless run's start, to the editor's first wait for input (an empty script ends it there),
# of the program whose window is a module it loads only for a window, against the same program
# with the window linked in as before (SDL and what it brings loaded at every start). Rounds
# interleaved, the median of each; then the libraries each start loads. Figures only.
#   bench/startup.sh BUILD [ROUNDS]
set -euo pipefail
build=$1
rounds=${2:-40}
for exe in zrsedit zrsedit_linked make_demo_saves; do
  [ -x "$build/$exe" ] || { echo "startup.sh: $build/$exe is missing" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/game"
"$build/make_demo_saves" "$work/game" >/dev/null
: >"$work/empty.txt"
run() { "$1" --headless --script "$work/empty.txt" "$work/game" >/dev/null 2>&1 || true; }
declare -A times=([zrsedit]="" [zrsedit_linked]="")
for ((i = 0; i < rounds; i++)); do
  for exe in zrsedit zrsedit_linked; do
    t0=$(date +%s%N)
    run "$build/$exe"
    t1=$(date +%s%N)
    times[$exe]+="$(((t1 - t0) / 1000)) "
  done
done
median() { tr ' ' '\n' | grep . | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
module=$(echo "${times[zrsedit]}" | median)
linked=$(echo "${times[zrsedit_linked]}" | median)
echo "== Headless start to the first wait (median of $rounds interleaved rounds)"
printf "  window linked in (baseline)   %7.2f ms\n" "$(echo "$linked / 1000" | bc -l)"
printf "  window as a module            %7.2f ms   %.2fx the baseline\n" \
  "$(echo "$module / 1000" | bc -l)" "$(echo "$module / $linked" | bc -l)"
libs() {  # the shared objects the dynamic loader initialised in a headless start
  { LD_DEBUG=libs "$1" --headless --script "$work/empty.txt" "$work/game" 2>&1 >/dev/null || true; } |
    sed -n 's/.*calling init: //p' | xargs -r -n1 basename | sort -u
}
for exe in zrsedit zrsedit_linked; do
  l=$(libs "$build/$exe")
  echo "  $exe loads $(echo "$l" | wc -l) libraries: $(echo "$l" | tr '\n' ' ')"
done
