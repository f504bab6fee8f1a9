#!/usr/bin/env bash
# Fetches and unpacks Debian source packages for the cross builds, without touching the
# system's apt sources: a deb-src list and apt lists of our own live under DEST/apt.
#   tools/debian-source.sh DEST PACKAGE=VERSION ...
# Each package is unpacked once into DEST (apt-get source names the folder PACKAGE-UPSTREAM).
set -euo pipefail
dest=$1
shift
mkdir -p "$dest/apt/lists/partial"
dest=$(cd "$dest" && pwd)
list="$dest/apt/sources.list"
# The mirror and suites the system already uses, read from its own deb822 or one-line lists.
uri=$(grep -rhoE '^(URIs:|deb) +(\[[^]]*\] +)?https?://[^ ]+/debian/?( |$)' \
        /etc/apt/sources.list /etc/apt/sources.list.d/*.sources /etc/apt/sources.list.d/*.list \
        2>/dev/null | head -n 1 | grep -oE 'https?://[^ ]+' || true)
uri=${uri:-http://deb.debian.org/debian}
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
echo "deb-src $uri $codename main" >"$list"
apt_opts=(-o Dir::Etc::SourceList="$list" -o Dir::Etc::SourceParts=/dev/null
          -o Dir::State::Lists="$dest/apt/lists" -o Debug::NoLocking=1)
if [ ! -s "$dest/apt/updated" ]; then
  apt-get "${apt_opts[@]}" update -qq >"$dest/apt/update.log" 2>&1 ||
    { tail -20 "$dest/apt/update.log" >&2; exit 1; }
  date >"$dest/apt/updated"
fi
cd "$dest"
for wanted in "$@"; do
  name=${wanted%%=*}
  version=${wanted#*=}
  upstream=${version#*:}
  upstream=${upstream%-*}
  [ -d "$name-$upstream" ] && continue
  apt-get "${apt_opts[@]}" source -qq --download-only "$wanted" >"apt/$name.log" 2>&1 ||
    { tail -20 "apt/$name.log" >&2; exit 1; }
  dpkg-source -x "${name}_${version#*:}.dsc" "$name-$upstream" >>"apt/$name.log" 2>&1 ||
    { tail -20 "apt/$name.log" >&2; exit 1; }
done
