#!/usr/bin/env bash
# Installs the Debian packages that zrsedit needs to build, run and test, skipping those present.
#   tools/install-deps.sh            the Linux build and its tests
#   tools/install-deps.sh windows    also the Windows cross build (make windows) and Wine
set -euo pipefail
packages=(cmake make g++ pkg-config libsdl2-dev libfreetype-dev xfonts-shinonome libpng-dev
          googletest libgtest-dev libbenchmark-dev
          xvfb xdotool x11-apps clang libclang-rt-14-dev valgrind)
if [ "${1:-}" = windows ]; then
  # The libraries' Debian sources are fetched by tools/debian-source.sh (dpkg-source unpacks
  # them); googletest's source is built for the Windows tests.
  packages+=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev dpkg-dev zip unzip wine wine64)
fi
# The Debian package: CPack's tools for it (dpkg-shlibdeps, file) and its test's checkers.
packages+=(dpkg-dev file lintian desktop-file-utils)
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
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
  "${missing[@]}"
