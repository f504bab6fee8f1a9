#!/usr/bin/env bash
# Builds libFuzzer targets with clang, apart from the main build (which uses g++):
#   tests/fuzz/build.sh [OUT_DIR [TARGET...]]
# OUT_DIR defaults to build-fuzzers; TARGETs are script and options (the default, the parsers
# of the script and the command line) and editor (the whole editor on fuzzed input).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
out="${1:-$root/build-fuzzers}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(script options disk)
mkdir -p "$out/obj"
rm -f "$out"/obj/*.o  # every object is made again below; none of an older layout may linger
cxx="${CXX_FUZZ:-clang++}"
sanitizers=address,undefined
flags=(-std=c++20 -g -O1 -fno-sanitize-recover=undefined -fno-omit-frame-pointer -Wall -Wextra
       -I "$root")
read -r -a ft_cflags <<<"$(pkg-config --cflags freetype2)"
read -r -a ft_libs <<<"$(pkg-config --libs freetype2)"

# The parsers reach the key names and the Shift-JIS conversion of the stand-in machine; the
# editor target needs everything below the host.
sources=()
# The host's files as this host has them: *_windows.cpp is for the Windows build only.
for src in "$root"/machine/*.cpp "$root"/machine/*/*.cpp; do
  case "$src" in *_windows.cpp) ;; *) sources+=("$src") ;; esac
done
for t in "${targets[@]}"; do
  case "$t" in
    script) sources+=("$root/host/script/$t.cpp") ;;
    # The options name the host's default fonts in --help.
    options) sources+=("$root/host/$t.cpp" "$root/host/os/os_posix.cpp") ;;
    disk) ;;
    editor) sources+=("$root"/platform/*.cpp "$root"/ui/*/*.cpp "$root"/app/*.cpp) ;;
    *) echo "unknown fuzz target '$t'" >&2; exit 2 ;;
  esac
  sources+=("$root/tests/fuzz/${t}_fuzz.cpp")
done
object() {
  local rel=${1#"$root"/}
  rel=${rel%.cpp}
  echo "$out/obj/${rel//\//_}.o"
}
# Objects are named by their path below the root (machine_disk_fat.o, ui_input_mouse.o), so
# none collide.
pids=()
for src in "${sources[@]}"; do
  extra=()
  # This project's own fuzz and parser sources are held to -Werror here too, as in the main
  # build when ZRS_WERROR is ON (make and CI set it).
  if [ "${ZRS_WERROR:-OFF}" = ON ]; then
    case "$src" in */tests/fuzz/* | */host/* | */machine/disk/*) extra=(-Werror) ;; esac
  fi
  "$cxx" "${flags[@]}" "${extra[@]}" "${ft_cflags[@]}" -fsanitize=fuzzer-no-link,$sanitizers \
    -c "$src" -o "$(object "$src")" &
  pids+=($!)
done
for p in "${pids[@]}"; do wait "$p"; done
machine=("$out"/obj/machine_*.o)
for t in "${targets[@]}"; do
  objs=("$out/obj/tests_fuzz_${t}_fuzz.o" "${machine[@]}")
  case "$t" in
    script) objs+=("$out/obj/host_script_$t.o") ;;
    options) objs+=("$out/obj/host_$t.o" "$out/obj/host_os_os_posix.o") ;;
    editor)
      for src in "$root"/platform/*.cpp "$root"/ui/*/*.cpp "$root"/app/*.cpp; do
        objs+=("$(object "$src")")
      done
      ;;
  esac
  "$cxx" -fsanitize=fuzzer,$sanitizers -o "$out/${t}_fuzz" "${objs[@]}" "${ft_libs[@]}"
done
