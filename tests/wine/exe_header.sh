#!/usr/bin/env bash
# The exe as Explorer and the loader see it: a GUI-subsystem PE for Windows 7 and later, with
# the editor's icon, version information naming the version the exe prints, and a manifest
# asking for per-monitor DPI and long paths.
#   exe_header.sh ZRSEDIT.EXE      (WINEPREFIX: a prefix whose server is running)
set -euo pipefail
exe=$1
work=$(mktemp -d /tmp/zrs-exe-XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}
for tool in wrestool icotool iconv; do
  command -v "$tool" >/dev/null || fail "no $tool (tools/install-deps.sh windows installs icoutils)"
done

# Little-endian numbers of N bytes at an offset of the file.
le() {
  local at=$1 n=$2 v=0 i
  local bytes=($(od -An -tu1 -j "$at" -N "$n" "$exe"))
  for ((i = n - 1; i >= 0; i--)); do v=$((v * 256 + bytes[i])); done
  echo "$v"
}
[ "$(head -c 2 "$exe")" = MZ ] || fail "no MZ header"
pe=$(le 60 4)
[ "$(le "$pe" 4)" = $((0x4550)) ] || fail "no PE signature at $pe"
opt=$((pe + 24))  # the optional header, after the signature and the file header
[ "$(le "$opt" 2)" = $((0x20b)) ] || fail "not a PE32+ (64-bit) optional header"
subsystem=$(le $((opt + 68)) 2)
[ "$subsystem" = 2 ] || fail "subsystem $subsystem, not 2 (Windows GUI): a console would open"
os="$(le $((opt + 40)) 2).$(le $((opt + 42)) 2)"
sub="$(le $((opt + 48)) 2).$(le $((opt + 50)) 2)"
[ "$os" = 6.1 ] && [ "$sub" = 6.1 ] || fail "OS version $os, subsystem version $sub: not Windows 7 (6.1)"

# The icon: one group of 32-bit images, 16 to 256 pixels (48 for Explorer's large icons,
# 256 for its extra large ones).
wrestool -x -t14 -o "$work" "$exe" 2>/dev/null
ico=$(ls "$work"/*.ico 2>/dev/null | head -n1)
[ -n "$ico" ] || fail "no icon group (RT_GROUP_ICON)"
sizes=$(icotool -l "$ico" | sed -n 's/.*--width=\([0-9]*\) .*--bit-depth=32 .*/\1/p' | sort -n | tr '\n' ' ')
[ "$sizes" = "16 32 48 64 128 256 " ] || fail "icon sizes '$sizes', not 16 32 48 64 128 256 at 32 bits"
# Cut from the editor's screen: many colours, not a blank square.
icotool -x -w 32 -o "$work/32.png" "$ico"
[ "$(od -An -tx1 -v "$work/32.png" | tr -s ' \n' '\n' | sort -u | wc -l)" -gt 100 ] ||
  fail "the 32-pixel icon is nearly empty"

# The version strings, UTF-16 in the resource.
wrestool -x --raw -t16 "$exe" | iconv -f UTF-16LE -t UTF-8 2>/dev/null | tr '\0' '\n' |
  sed '/^$/d' >"$work/version.txt" || true
# Each key follows the binary length and type words of its entry; its value is the next line.
value() { grep -a -A1 -E "(^|[^[:alnum:]])$1\$" "$work/version.txt" | sed -n 2p; }
printed=$(WINEDEBUG=-all wine "$exe" --version | tr -d '\r')
[ "$printed" = "zrsedit $(value ProductVersion)" ] ||
  fail "ProductVersion '$(value ProductVersion)' is not what --version prints ('$printed')"
[ "$(value FileVersion)" = "$(value ProductVersion)" ] || fail "FileVersion '$(value FileVersion)'"
[ "$(value ProductName)" = zrsedit ] || fail "ProductName '$(value ProductName)'"
[ "$(value OriginalFilename)" = zrsedit.exe ] || fail "OriginalFilename '$(value OriginalFilename)'"
[ -n "$(value FileDescription)" ] || fail "no FileDescription"
value LegalCopyright | grep -q '^Copyright (C) 20[0-9][0-9] .*MIT' || fail "LegalCopyright '$(value LegalCopyright)'"
[ "$(value License)" = MIT ] || fail "License '$(value License)'"

# The manifest: per-monitor DPI (PerMonitorV2, else per monitor), long paths, and run as the
# user who starts it (no elevation prompt, no installer guess from the name).
wrestool -x --raw -t24 "$exe" >"$work/manifest.xml"
for want in '<dpiAwareness [^>]*>PerMonitorV2, PerMonitor</dpiAwareness>' \
  '<dpiAware [^>]*>true/pm</dpiAware>' '<longPathAware [^>]*>true</longPathAware>' \
  '<requestedExecutionLevel level="asInvoker" uiAccess="false"/>'; do
  grep -q "$want" "$work/manifest.xml" || fail "the manifest has no $want"
done
echo "ok: GUI subsystem for Windows $os, icon $sizes, version $(value ProductVersion), manifest"
