#!/usr/bin/env bash
# Builds the libFuzzer targets for the script parser and the command line with clang, apart from
# the main build (which uses g++): tests/fuzz/build.sh [OUT_DIR] (default build-fuzzers).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
out="${1:-$root/build-fuzzers}"
mkdir -p "$out/obj"
cxx="${CXX_FUZZ:-clang++}"
sanitizers=address,undefined
flags=(-std=c++20 -g -O1 -fno-sanitize-recover=undefined -fno-omit-frame-pointer
       -Wall -Wextra -Werror -I "$root")
read -r -a ft_cflags <<<"$(pkg-config --cflags freetype2)"
read -r -a ft_libs <<<"$(pkg-config --libs freetype2)"
# The parsers reach the key names and the Shift-JIS conversion of the stand-in machine.
sources=("$root"/machine/*.cpp "$root/host/script.cpp" "$root/host/options.cpp"
         "$root/tests/fuzz/script_fuzz.cpp" "$root/tests/fuzz/options_fuzz.cpp")
pids=()
for src in "${sources[@]}"; do
  obj="$out/obj/$(basename "$(dirname "$src")")_$(basename "$src" .cpp).o"
  "$cxx" "${flags[@]}" "${ft_cflags[@]}" -fsanitize=fuzzer-no-link,$sanitizers -c "$src" \
    -o "$obj" &
  pids+=($!)
done
for p in "${pids[@]}"; do wait "$p"; done
machine=("$out"/obj/machine_*.o)
for target in script options; do
  "$cxx" -fsanitize=fuzzer,$sanitizers -o "$out/${target}_fuzz" "$out/obj/fuzz_${target}_fuzz.o" \
    "$out/obj/host_${target}.o" "${machine[@]}" "${ft_libs[@]}"
done
