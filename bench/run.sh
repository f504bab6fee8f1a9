#!/usr/bin/env bash
# `make bench`: runs every benchmark of a release build and prints each figure beside its bound
# (and beside its baseline where it has one). Figures only: nothing here fails on a time.
set -euo pipefail
build=${1:-build-bench}
here=$(cd "$(dirname "$0")" && pwd)

echo "== Screen conversion: planes through the palette vs a plain copy of the 640x400x4 output"
"$build/convert_bench" --benchmark_repetitions=7 --benchmark_report_aggregates_only=true \
  --benchmark_format=csv 2>/dev/null | awk -F, '
  /_median"?,/ { gsub(/"/, "", $1); sub(/_median$/, "", $1); t[$1] = $4 }
  END {
    printf "  copy (baseline)      %8.1f us\n", t["BM_CopyFrame"] / 1000
    printf "  planes_to_argb       %8.1f us   %.2fx the copy   bound 2.00x  %s\n",
      t["BM_PlanesToArgb"] / 1000, t["BM_PlanesToArgb"] / t["BM_CopyFrame"],
      (t["BM_PlanesToArgb"] <= 2 * t["BM_CopyFrame"]) ? "ok" : "OVER"
    printf "  portable (no AVX2)   %8.1f us   %.2fx the copy\n",
      t["BM_PlanesToArgbPortable"] / 1000, t["BM_PlanesToArgbPortable"] / t["BM_CopyFrame"]
  }'

echo
echo "== Window operations by window area (per_byte: time per byte of storage, all planes;"
echo "   BigO: the fitted slope in ns per byte)"
"$build/window_bench" --benchmark_filter=Area 2>/dev/null | grep -E "^BM_"

echo
echo "== Window manager, the editor's own windows"
"$build/window_bench" --benchmark_filter='^BM_(OpenClose|RaiseCovered|Move|DesktopFill)(/|$)' \
  2>/dev/null | grep -E "^BM_"

echo
echo "== Text drawing"
"$build/text_bench" 2>/dev/null | grep -E "^BM_"

echo
echo "== Character generator"
"$build/chargen_bench" 2>/dev/null | grep -E "^BM_"

# Any other benchmark program under bench/ (its own figures, as it prints them).
for src in "$here"/*_bench.cpp; do
  name=$(basename "$src" .cpp)
  case $name in
    convert_bench | window_bench | text_bench | chargen_bench | session_bench) continue ;;
  esac
  if [ -x "$build/$name" ]; then
    echo
    echo "== $name"
    "$build/$name" 2>/dev/null | grep -vE "^(\*\*\*|Run on|CPU Caches|  L[123]|Load Average|----)" || true
  fi
done

"$here/startup.sh" "$build" || echo "  startup.sh did not run through"

"$build/session_bench"
# The same interactions with the environment's PATH, as the binary runs them: the file list
# then also looks for the missing saves along it.
"$build/session_bench" --only interactions --sessions 50 --path yes

if [ -x "$here/idle.sh" ]; then
  echo
  if command -v Xvfb >/dev/null 2>&1; then
    echo "== Idle in the window front end (bound: under 0.5% of one core over 10 s)"
    "$here/idle.sh" "$build" || echo "  idle.sh did not run through"
  else
    echo "== Idle in the window front end: skipped (no Xvfb)"
  fi
else
  echo
  echo "== Idle in the window front end: bench/idle.sh is not there"
fi

echo
"$here/web.sh" || echo "  web.sh did not run through"
