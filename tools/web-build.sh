#!/usr/bin/env bash
# Builds the editor as a static web page into BUILD/site (default build-web): zlib and FreeType
# from their Debian source packages, cross-built with emcmake into BUILD/prefix, then the
# editor and the page's front end (host/web/).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build-web}
mkdir -p "$build"
build=$(cd "$build" && pwd)
jobs=${JOBS:-6}
prefix=$build/prefix
# Debian's emscripten finds acorn among the system's node modules; the cross prefix alone
# answers pkg-config, never the host's libraries.
export NODE_PATH=/usr/share/nodejs
export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig:$prefix/share/pkgconfig
export PKG_CONFIG_PATH=

echo "web: zlib and FreeType from Debian sources, the editor with emscripten (logs in $build)"
"$root/tools/debian-source.sh" "$build/src" freetype=2.12.1+dfsg-5+deb12u4 zlib=1:1.2.13.dfsg-1

cross() {  # cross NAME SOURCE [CMAKE ARGS...]: configure, build and install once
  local name=$1 src=$2
  shift 2
  [ -f "$prefix/.$name-done" ] && return 0
  emcmake cmake -S "$src" -B "$build/$name" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF "$@" >"$build/$name.log" 2>&1 &&
    cmake --build "$build/$name" -j "$jobs" >>"$build/$name.log" 2>&1 &&
    cmake --install "$build/$name" >>"$build/$name.log" 2>&1 ||
    { tail -30 "$build/$name.log" >&2; exit 1; }
  touch "$prefix/.$name-done"
}
# zlib's own CMake file wants the Windows resources that Debian's source leaves out; its few
# files are compiled directly.
if [ ! -f "$prefix/.zlib-done" ]; then
  zsrc=$build/src/zlib-1.2.13.dfsg
  mkdir -p "$build/zlib" "$prefix/lib/pkgconfig" "$prefix/include"
  # (a CMake run over this source renames zconf.h away)
  [ -f "$zsrc/zconf.h" ] || cp "$zsrc/zconf.h.included" "$zsrc/zconf.h"
  for c in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate \
           inftrees trees uncompr zutil; do
    emcc -O2 -DHAVE_UNISTD_H -c "$zsrc/$c.c" -o "$build/zlib/$c.o"
  done
  emar rcs "$prefix/lib/libz.a" "$build/zlib"/*.o
  cp "$zsrc/zlib.h" "$zsrc/zconf.h" "$prefix/include/"
  printf 'prefix=%s\nlibdir=${prefix}/lib\nincludedir=${prefix}/include\n\nName: zlib\nDescription: zlib\nVersion: 1.2.13\nLibs: -L${libdir} -lz\nCflags: -I${includedir}\n' \
    "$prefix" >"$prefix/lib/pkgconfig/zlib.pc"
  touch "$prefix/.zlib-done"
fi
# PCF.gz fonts need zlib; nothing else of FreeType's optional libraries is wanted.
cross freetype "$build/src/freetype-2.12.1+dfsg" -DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_BZIP2=ON \
  -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON \
  -DZLIB_ROOT="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix"

emcmake cmake -S "$root/host/web" -B "$build/app" -DCMAKE_BUILD_TYPE=Release \
  -DZRS_WERROR="${ZRS_WERROR:-OFF}" \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" -DZRS_SITE="$build/site" \
  >"$build/app.log" 2>&1 || { tail -30 "$build/app.log" >&2; exit 1; }
cmake --build "$build/app" -j "$jobs" >"$build/app-build.log" 2>&1 ||
  { tail -30 "$build/app-build.log" >&2; exit 1; }

# The demo saves, made by the same generator as for the window (the same bytes), and the list
# the page copies into its private storage at each load.
mkdir -p "$build/tools" "$build/site/demo"
# (with the FAT code it writes images through, and the host file functions that code uses)
c++ -std=c++20 -O1 -I"$root" -o "$build/tools/make_demo_saves" "$root/tools/make_demo_saves.cpp" \
  "$root/tools/demo_image.cpp" $(ls "$root"/machine/disk/*.cpp | grep -v '_windows\.cpp$') \
  "$root/machine/dos/hostfile_posix.cpp" "$root/machine/dos/dos_name.cpp"
rm -f "$build/site/demo"/*
"$build/tools/make_demo_saves" "$build/site/demo"
(cd "$build/site/demo" && for f in SAVE*.ZRS; do printf '{"name":"%s","time":"%s"}\n' "$f" \
  "$(date -r "$f" +%FT%T)"; done | paste -sd, | sed 's/.*/[&]/' >files.json)
# The page's icons, cut from the README's file-list shot as the Linux icons are from the same
# screen, and the manifest that makes the page installable.
c++ -std=c++20 -O1 -o "$build/tools/make_icon" "$root/tools/make_icon.cpp" -lpng
for s in 32 128 512; do
  "$build/tools/make_icon" "$root/docs/file-list.png" "$build/site/icon-$s.png" 72 72 128 $s
done
cp "$root/host/web/manifest.webmanifest" "$build/site/"
echo "built $build/site"
