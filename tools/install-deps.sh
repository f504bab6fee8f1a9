#!/usr/bin/env bash
# Installs the Debian packages that zrsedit needs to build, run and test, skipping those present.
#   tools/install-deps.sh        the native build and its tests
#   tools/install-deps.sh web    the web page's build and its browser tests
set -euo pipefail
if [ "${1:-}" = web ]; then
  # node and npm come with the machine (Debian's own nodejs and npm packages conflict with
  # them): only checked. xfonts-shinonome gives the fonts the page preloads.
  for tool in node npm; do
    command -v "$tool" >/dev/null ||
      { echo "install-deps: '$tool' is missing: install Node.js 20 or later with npm" >&2; exit 1; }
  done
  packages=(cmake make g++ pkg-config emscripten chromium xfonts-shinonome dpkg-dev xz-utils)
else
  packages=(cmake make g++ pkg-config libsdl2-dev libfreetype-dev xfonts-shinonome libpng-dev
            googletest libgtest-dev libbenchmark-dev
            xvfb xdotool x11-apps clang libclang-rt-14-dev valgrind)
  # The Debian package: CPack's tools for it (dpkg-shlibdeps, file) and its test's checkers.
  packages+=(dpkg-dev file lintian desktop-file-utils)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
echo "installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
"${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
  "${missing[@]}"
