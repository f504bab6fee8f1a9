#!/usr/bin/env bash
# Builds the fuzz targets and runs each over its kept corpus (every input once): a parser that
# crashes, leaks, overruns or breaks its own promises on any of them fails the run.
#   tests/fuzz/run.sh [OUT_DIR]
# To fuzz further, from the build folder, where libFuzzer writes its logs (fuzz-N.log with
# -jobs) and crash files (new inputs go to the work directory, not the kept corpus):
#   cd build-fuzzers && ./script_fuzz -dict=../tests/fuzz/script.dict WORK ../tests/fuzz/corpus/script
# The whole editor on fuzzed input is built on request and not run here (it needs minutes):
#   tests/fuzz/build.sh build-fuzzers editor && cd build-fuzzers && ./editor_fuzz -timeout=30 WORK
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="${1:-$here/../../build-fuzzers}"
"$here/build.sh" "$out"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
# libFuzzer writes its logs and crash files into the current folder: the build folder's.
cd "$out"
for target in script options disk; do
  "./${target}_fuzz" -runs=0 -rss_limit_mb=2048 "$here/corpus/$target" 2>&1 | tail -n 2
done
