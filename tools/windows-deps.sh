#!/usr/bin/env bash
# Builds the libraries the Windows exe links, from Debian source packages, once per build tree:
#   tools/windows-deps.sh BUILD_DIR
# Sources go to BUILD_DIR/src, the static libraries and headers to BUILD_DIR/deps (the prefix
# the mingw toolchain file searches). zlib is Debian's own mingw build (libz-mingw-w64-dev).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
mkdir -p "$build"
build=$(cd "$build" && pwd)
prefix="$build/deps"
jobs=${JOBS:-$(nproc)}
toolchain="$root/cmake/mingw-w64-x86_64.cmake"

for dir in libsdl2-2.26.5+dfsg freetype-2.12.1+dfsg libpng1.6-1.6.39; do
  if [ ! -d "$build/src/$dir" ]; then
    echo "fetching the Debian sources of SDL2, FreeType and libpng into $build/src"
    break
  fi
done
"$root/tools/debian-source.sh" "$build/src" libsdl2=2.26.5+dfsg-1 \
  freetype=2.12.1+dfsg-5+deb12u4 libpng1.6=1.6.39-2+deb12u5

# One CMake project: configured, built and installed into the prefix unless already there.
dep() {
  local name=$1 dir=$2
  shift 2
  [ -f "$prefix/.done-$name" ] && return 0
  local log="$build/deps-build/$name.log"
  echo "building $name for Windows (output in $log)"
  mkdir -p "$build/deps-build"
  { cmake -S "$build/src/$dir" -B "$build/deps-build/$name" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
      -DZRS_WINDOWS_PREFIX="$prefix" -DCMAKE_INSTALL_PREFIX="$prefix" \
      -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF "$@" &&
    cmake --build "$build/deps-build/$name" -j "$jobs" &&
    cmake --install "$build/deps-build/$name"; } >"$log" 2>&1 ||
    { tail -30 "$log" >&2; echo "windows-deps: $name failed, see $log" >&2; exit 1; }
  touch "$prefix/.done-$name"
}

mkdir -p "$prefix"
# The exe keeps its own main (SDL_MAIN_HANDLED), so SDL2main is not needed.
dep sdl2 libsdl2-2.26.5+dfsg -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON
# Fonts come as .pcf.gz: FreeType must have its zlib, and nothing else it could pick up.
dep freetype freetype-2.12.1+dfsg -DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
dep libpng libpng1.6-1.6.39 -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
  -DPNG_BUILD_ZLIB=OFF
