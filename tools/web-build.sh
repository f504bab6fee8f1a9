#!/usr/bin/env bash
# Builds the editor as a static web page into BUILD/site (default build-web): the glyph table
# and the demo saves made by native tools, the editor compiled with emscripten (host/web/),
# then the page put together from its files (host/web/site/), each step only when its inputs
# changed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build-web}
mkdir -p "$build"
build=$(cd "$build" && pwd)
jobs=${JOBS:-6}
# Debian's emscripten finds acorn among the system's node modules.
export NODE_PATH=/usr/share/nodejs

echo "web: the editor with emscripten, the page in $build/site (logs in $build)"
mkdir -p "$build/tools"

# A native tool, built again when one of its sources is newer than it.
native_tool() {  # native_tool NAME SOURCES... [-- LINK ARGS...]
  local name=$1 sources=() args=()
  shift
  while [ $# -gt 0 ] && [ "$1" != -- ]; do sources+=("$1"); shift; done
  [ $# -gt 0 ] && shift && args=("$@")
  local out=$build/tools/$name
  if [ -x "$out" ] && [ -z "$(find "${sources[@]}" -newer "$out" 2>/dev/null | head -1)" ] &&
     [ -z "$(find "$root/machine" "$root/tools" -name '*.h' -newer "$out" | head -1)" ]; then
    return 0
  fi
  c++ -std=c++20 -O1 -I"$root" -o "$out" "${sources[@]}" "${args[@]}" ||
    { echo "web: the native tool $name did not build" >&2; exit 1; }
}

# Replaces `target` by `new` only when they differ, so that an unchanged file keeps its time.
replace_if_changed() {  # replace_if_changed NEW TARGET
  if [ -e "$2" ] && cmp -s "$1" "$2"; then rm -f "$1"; else mv "$1" "$2"; fi
}

# The glyph table: the Shinonome fonts rendered once through the host's FreeType, read in the
# page as a character-generator dump.
fonts=/usr/share/fonts/X11/misc
native_tool make_glyph_table "$root/tools/make_glyph_table.cpp" \
  "$root/machine/display/fontfile.cpp" "$root/machine/display/fontrom.cpp" \
  -- $(pkg-config --cflags --libs freetype2)
"$build/tools/make_glyph_table" "$build/glyphs.rom.new" "$fonts/shnm8x16r.pcf.gz" "$fonts/shnmk16.pcf.gz"
replace_if_changed "$build/glyphs.rom.new" "$build/glyphs.rom"

# The demo saves, made by the same generator as for the window (the same bytes), and the list
# the page copies into its private storage at each load.
# (with the FAT code it writes images through, and the host file functions that code uses)
native_tool make_demo_saves "$root/tools/make_demo_saves.cpp" "$root/tools/demo_image.cpp" \
  "$root/tools/demo_floppy.cpp" $(ls "$root"/machine/disk/*.cpp | grep -v '_windows\.cpp$') \
  "$root/machine/dos/hostfile_posix.cpp" "$root/machine/dos/dos_name.cpp"
rm -rf "$build/demo.new"
mkdir -p "$build/demo.new" "$build/demo"
"$build/tools/make_demo_saves" "$build/demo.new"
(cd "$build/demo.new" && for f in SAVE*.ZRS; do printf '{"name":"%s","time":"%s"}\n' "$f" \
  "$(date -r "$f" +%FT%T)"; done | paste -sd, | sed 's/.*/[&]/' >files.json)
# (the saves carry times of their own, so an unchanged demo leaves the page as it is)
for f in "$build/demo"/*; do [ -e "$build/demo.new/${f##*/}" ] || rm -f "$f"; done
for f in "$build/demo.new"/*; do replace_if_changed "$f" "$build/demo/${f##*/}"; done
rmdir "$build/demo.new"

# The page's icons, cut from the README's file-list shot as the Linux icons are from the same
# screen (the manifest that makes the page installable names them).
native_tool make_icon "$root/tools/make_icon.cpp" -- -lpng
mkdir -p "$build/icons"
icons=()
for s in 32 128 512; do
  "$build/tools/make_icon" "$root/docs/file-list.png" "$build/icons/icon-$s.png.new" 72 72 128 $s
  replace_if_changed "$build/icons/icon-$s.png.new" "$build/icons/icon-$s.png"
  icons+=("$build/icons/icon-$s.png")
done

emcmake cmake -S "$root/host/web" -B "$build/app" -DCMAKE_BUILD_TYPE=MinSizeRel \
  -DZRS_WERROR="${ZRS_WERROR:-OFF}" \
  >"$build/app.log" 2>&1 || { tail -30 "$build/app.log" >&2; exit 1; }
cmake --build "$build/app" -j "$jobs" >"$build/app-build.log" 2>&1 ||
  { tail -30 "$build/app-build.log" >&2; exit 1; }

cmake -S "$root/host/web/site" -B "$build/page" -DZRS_MODULE_DIR="$build/app" \
  -DZRS_GLYPHS="$build/glyphs.rom" -DZRS_DEMO_DIR="$build/demo" \
  -DZRS_MADE_FILES="$(printf '%s;' "${icons[@]}")" -DZRS_SITE="$build/site" \
  >"$build/page.log" 2>&1 || { tail -30 "$build/page.log" >&2; exit 1; }
cmake --build "$build/page" >>"$build/page.log" 2>&1 || { tail -30 "$build/page.log" >&2; exit 1; }
echo "built $build/site"
