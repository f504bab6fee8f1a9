#!/usr/bin/env bash
# The Debian package as a user gets it: built with CPack into a scratch folder, its control
# fields and files checked (the MIME types among them), unpacked with dpkg -x and run from
# there headless on demo saves (its file list must match the build tree's own picture), and
# looked over by lintian.
# Usage: deb_test.sh BUILD_DIR ZRSEDIT MAKE_DEMO_SAVES. Skipped (77) without Debian's tools.
set -euo pipefail
build=$1 zrsedit=$2 demo_tool=$3

for tool in cpack dpkg-deb dpkg-shlibdeps lintian desktop-file-validate; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
work=$(mktemp -d /tmp/zrs-deb-XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack"; }
debs=("$work"/out/zrsedit_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "no single zrsedit_*.deb in ${debs[*]}"
deb=${debs[0]}

# Only packages of Debian's archive, none of them a build package, and the libraries the
# binary links against among them.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
[ "$(dpkg-deb -f "$deb" Recommends)" = xfonts-shinonome ] || fail "the fonts are not recommended"
names=$(echo "$depends" | tr ',|' '\n\n' | sed -e 's/(.*)//' -e 's/[[:space:]]//g' | grep .)
for name in $names; do
  case $name in *-dev | *-dbg) fail "depends on the build package $name" ;; esac
  dpkg-query -W -f='${Status}\n' "$name" 2>/dev/null | grep -q 'install ok installed' ||
    fail "depends on $name, which is no installed Debian package"
done
for lib in libc6 libstdc++6 libsdl2-2.0-0 libfreetype6 libpng16-16; do
  echo "$names" | grep -qx "$lib" || fail "Depends lacks $lib"
done

# Unpacked, the package holds what the install rule puts in place, and runs from there.
root=$work/root
dpkg -x "$deb" "$root"
for path in usr/bin/zrsedit usr/share/applications/zrsedit.desktop \
    usr/share/icons/hicolor/128x128/apps/zrsedit.png usr/share/man/man1/zrsedit.1.gz \
    usr/share/doc/zrsedit/copyright usr/share/mime/packages/zrsedit.xml; do
  [ -s "$root/$path" ] || fail "the package lacks $path"
done
desktop-file-validate "$root/usr/share/applications/zrsedit.desktop" ||
  fail "the desktop entry does not validate"
# Every type the entry names is one the package or shared-mime-info defines, and the package's
# types build into a MIME database (with shared-mime-info's own, where it is installed).
mime=$root/usr/share/mime
for type in $(sed -n 's/^MimeType=//p' "$root/usr/share/applications/zrsedit.desktop" | tr ';' ' '); do
  grep -q "type=\"$type\"" "$mime/packages/zrsedit.xml" /usr/share/mime/packages/*.xml 2>/dev/null ||
    fail "the desktop entry names $type, which no MIME package defines"
done
if command -v update-mime-database >/dev/null; then
  cp /usr/share/mime/packages/freedesktop.org.xml "$mime/packages/" 2>/dev/null || true
  update-mime-database "$mime" >"$work/mime.log" 2>&1 || { cat "$work/mime.log"; fail "update-mime-database"; }
  # An NHD image known by its content alone, whatever its name.
  printf 'T98HDDIMAGE.R0\0' >"$work/disk.bin"
  if command -v xdg-mime >/dev/null; then
    got=$(XDG_DATA_DIRS=$root/usr/share XDG_DATA_HOME=$work/none xdg-mime query filetype "$work/disk.bin" 2>/dev/null || true)
    echo "an NHD header's type: $got"
  fi
  grep -q "application/x-pc98-nhd" "$mime/magic" || fail "no content rule for NHD in the MIME database"
fi
version=$("$root/usr/bin/zrsedit" --version)
[ "$version" = "zrsedit $(dpkg-deb -f "$deb" Version)" ] ||
  fail "the binary says '$version', the package $(dpkg-deb -f "$deb" Version)"

# The file list with slot 2 lit, drawn by the unpacked binary and by the build tree's.
mkdir "$work/game"
"$demo_tool" "$work/game" >/dev/null
printf 'key DOWN 2\n' >"$work/steps.txt"
# The desktop's way of starting it: --first with several files, of which the first opens.
"$root/usr/bin/zrsedit" --first --headless --script "$work/steps.txt" "$work/game" "$work/steps.txt" \
  >/dev/null 2>"$work/first.log" && fail "a run that ran out of script ended with 0"
grep -q "2 places were given: opening the first" "$work/first.log" || { cat "$work/first.log"; fail "--first"; }
for who in package build; do
  exe=$zrsedit
  [ "$who" = package ] && exe=$root/usr/bin/zrsedit
  status=0
  (cd "$work" && "$exe" --headless --script steps.txt --shot "$who.png" game >"$who.log" 2>&1) ||
    status=$?
  [ "$status" -eq 3 ] || { cat "$work/$who.log"; fail "$who binary: exit status $status, not 3"; }
done
cmp "$work/package.png" "$work/build.png" || fail "the package draws another file list"
# A run with a window finds the window module where the package put it: with no display it is
# the window itself that says so.
status=0
(cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$root/usr/bin/zrsedit" \
  --script steps.txt game >window.log 2>&1) || status=$?
grep -q "no display" "$work/window.log" || { cat "$work/window.log"; fail "the package's window: status $status"; }

# lintian: no error; what else it says is listed.
status=0
lintian --pedantic --display-info --fail-on error "$deb" >"$work/lintian.log" 2>&1 || status=$?
grep '^[EWIPX]: ' "$work/lintian.log" || true
[ "$status" -eq 0 ] || fail "lintian: exit status $status"
echo "package ok: $(basename "$deb")"
