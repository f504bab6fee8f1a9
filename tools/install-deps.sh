#!/usr/bin/env bash
# Installs the Debian packages that zrsedit needs to build, run and test, skipping those present.
#   tools/install-deps.sh        the native build and its tests
#   tools/install-deps.sh web    the web page's build and its browser tests
#   tools/install-deps.sh windows  also the Windows cross build (make windows) and Wine
# One line says what is installed; apt-get's own output goes to a log file named in that line,
# whose last lines are shown only when the installation fails.
set -euo pipefail
if [ "${1:-}" = web ]; then
  # node and npm come with the machine (Debian's own nodejs and npm packages conflict with
  # them): only checked. The page's glyph table is made from xfonts-shinonome through the
  # host's FreeType, its icons by the icon cutter (libpng-dev); zopfli writes the gzip forms of
  # the page's files.
  for tool in node npm; do
    command -v "$tool" >/dev/null ||
      { echo "install-deps: '$tool' is missing: install Node.js 20 or later with npm" >&2; exit 1; }
  done
  packages=(cmake make g++ pkg-config emscripten chromium xfonts-shinonome libfreetype-dev
            libpng-dev zopfli)
else
  packages=(cmake make g++ pkg-config libsdl2-dev libfreetype-dev xfonts-shinonome libpng-dev
            libdbus-1-dev
            googletest libgtest-dev libbenchmark-dev
            xvfb xdotool x11-apps x11-utils clang libclang-rt-14-dev valgrind)
  # The disk-image tests make and check their fixtures with these (never used at run time);
  # qemu-img reads the VHD files our writer and the editor leave, as a second reader.
  packages+=(mtools dosfstools qemu-utils)
  # The Debian package: CPack's tools for it (dpkg-shlibdeps, file) and its test's checkers.
  packages+=(dpkg-dev file lintian desktop-file-utils)
  if [ "${1:-}" = windows ]; then
    # The libraries' Debian sources come through tools/debian-source.sh (dpkg-source, in
    # dpkg-dev, unpacks them); googletest's source is built for the Windows tests.
    packages+=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev zip unzip wine wine64)
  fi
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
log=$(mktemp "${TMPDIR:-/tmp}/zrsedit-deps.XXXXXX.log")
echo "installing ${missing[*]} (apt-get output in $log)"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
apt=("${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600)
if ! { "${apt[@]}" update && "${apt[@]}" install -y "${missing[@]}"; } >"$log" 2>&1; then
  echo "installing the packages failed; the end of $log:" >&2
  tail -n 25 "$log" >&2
  exit 1
fi
