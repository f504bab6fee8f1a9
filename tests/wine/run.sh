#!/usr/bin/env bash
# The Windows build's tests under Wine, for CI: every test program through ctest's emulator in
# one Wine prefix whose server is started first (else each test waits for a server of its own),
# the X tests (the window's; the exe's message box, a real drop, the file dialog, its DPI scale)
# under Xvfb, each in a prefix of its own, then the zip end to end; every prefix set to Windows
# 7, the oldest the exe is for.
#   tests/wine/run.sh WINDOWS_BUILD LINUX_BUILD     (after `make windows` and `make test`)
set -euo pipefail
cd "$(dirname "$0")/../.."
win=$(realpath "$1")
linux=$(realpath "$2")
jobs=${JOBS:-$(nproc)}
export WINEDEBUG=-all
unset DISPLAY  # the prefixes start without a display; the X tests bring their own

cmake -S . -B "$win" -DZRS_HOST_BUILD="$linux" >/dev/null
# The test programs, and the zip again from the exe they test.
{ cmake --build "$win" -j "$jobs" && cmake --build "$win" --target windows_zip; } \
  >"$win/tests-build.log" 2>&1 || { tail -30 "$win/tests-build.log"; exit 1; }

main=$win/wine/main
x_tests=(window_picture window_input message_box exe_drop exe_chooser exe_scale exe_first_run)
if [ ! -f "$main/system.reg" ]; then
  mkdir -p "$win/wine"
  WINEPREFIX=$main wineboot -i >/dev/null 2>&1
  WINEPREFIX=$main wineserver -w
fi
for t in "${x_tests[@]}"; do
  [ -f "$win/wine/x11.$t/system.reg" ] || { rm -rf "$win/wine/x11.$t"; cp -a "$main" "$win/wine/x11.$t"; }
done

prefixes=("$main")
for t in "${x_tests[@]}"; do prefixes+=("$win/wine/x11.$t"); done
stop() {
  for p in "${prefixes[@]}"; do WINEPREFIX=$p wineserver -k 2>/dev/null || true; done
}
trap stop EXIT
# Every prefix shows the oldest Windows the exe is built for (7, version 6.1): set once, before
# its server is kept running, so that nothing started here without a display stays on for the
# X tests (their windows would get a desktop of no size).
for p in "${prefixes[@]}"; do
  grep -q '^"CurrentVersion"="6.1"' "$p/system.reg" 2>/dev/null && continue
  WINEPREFIX=$p winecfg -v win7 >/dev/null 2>&1
  WINEPREFIX=$p wineserver -w
done
# A server already running for a prefix (an earlier run still ending) is used as it is.
for p in "${prefixes[@]}"; do WINEPREFIX=$p wineserver -p 2>/dev/null || true; done
WINEPREFIX=$main wineboot >/dev/null 2>&1
ver=$(WINEPREFIX=$main wine cmd /c ver 2>/dev/null | tr -d '\r' | grep -o 'Windows [0-9.]*' || true)
[[ "$ver" == "Windows 6.1."* ]] || { echo "FAIL: the Wine prefix shows '$ver', not Windows 7 (6.1)"; exit 1; }
echo "Wine prefixes as $ver (Windows 7)"

status=0
# Under a loaded machine Wine now and then fails to start a child process at all (a test of
# the real binary then sees status -1, and passes when run again): a test that fails is run
# once more, and a fault of ours still fails both times.
(cd "$win" && WINEPREFIX=$main ctest -j "$jobs" -E '^x11\.' --repeat until-pass:2 \
  --output-on-failure) || status=1
(cd "$win" && ctest -j 2 -R '^x11\.' --output-on-failure) || status=1
WINEPREFIX=$main tests/wine/zip_e2e.sh "$win/zrsedit-windows-x64.zip" "$linux" || status=1
exit $status
