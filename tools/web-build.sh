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

# The native tools (the glyph table's, the demo saves', the icons'), built through the native
# build's own targets from the same source lists, with neither SDL nor GoogleTest.
cmake -S "$root" -B "$build/tools" -DZRS_TOOLS_ONLY=ON -DZRS_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZRS_WERROR="${ZRS_WERROR:-OFF}" >"$build/tools.log" 2>&1 &&
  cmake --build "$build/tools" -j "$jobs" --target make_glyph_table make_demo_saves make_icon \
    >>"$build/tools.log" 2>&1 || { tail -30 "$build/tools.log" >&2; echo "web: the native tools did not build" >&2; exit 1; }

# Replaces `target` by `new` only when they differ, so that an unchanged file keeps its time.
replace_if_changed() {  # replace_if_changed NEW TARGET
  if [ -e "$2" ] && cmp -s "$1" "$2"; then rm -f "$1"; else mv "$1" "$2"; fi
}

# The glyph table: the Shinonome fonts rendered once through the host's FreeType, read in the
# page as a character-generator dump.
fonts=/usr/share/fonts/X11/misc
"$build/tools/make_glyph_table" "$build/glyphs.rom.new" "$fonts/shnm8x16r.pcf.gz" "$fonts/shnmk16.pcf.gz"
replace_if_changed "$build/glyphs.rom.new" "$build/glyphs.rom"

# The demo saves, made by the same generator as for the window (the same bytes), and the list
# the page copies into its private storage at each load.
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
