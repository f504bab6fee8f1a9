#!/usr/bin/env bash
# Installs the Debian packages that zrsedit needs to build, run and test, skipping those present.
set -euo pipefail
packages=(cmake make g++ pkg-config libsdl2-dev libfreetype-dev xfonts-shinonome libpng-dev
          googletest libgtest-dev libbenchmark-dev
          xvfb xdotool x11-apps clang libclang-rt-14-dev valgrind)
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
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
