#!/usr/bin/env bash
# The window front end at rest: the editor runs interactive under a private Xvfb on demo saves
# and waits for input; the processor time it takes (utime + stime of /proc/PID/stat, all its
# threads) is read over 10 s, on the file list and again in the weapons form, where the caret
# must still blink. Usage: bench/idle.sh [BUILD_DIR] (default build). Needs Xvfb, xdotool, xwd.
set -euo pipefail
build=${1:-build}
seconds=${IDLE_SECONDS:-10}
for tool in Xvfb xdotool xwd; do
  command -v "$tool" >/dev/null || { echo "idle: skipped (no $tool)"; exit 0; }
done
[ -x "$build/zrsedit" ] && [ -x "$build/make_demo_saves" ] || {
  echo "idle: build $build first (zrsedit, make_demo_saves)" >&2
  exit 2
}

work=$(mktemp -d /tmp/zrs-idle-XXXXXX)
xvfb=
app=
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$work/display")" SDL_VIDEODRIVER=x11

mkdir "$work/game"
"$build/make_demo_saves" "$work/game" >/dev/null
"$build/zrsedit" "$work/game" >/dev/null 2>"$work/err" &
app=$!
win=$(timeout 20 xdotool search --sync --onlyvisible --name '^zrsedit( - |$)' | head -n1)
[ -n "$win" ] || { echo "idle: no window" >&2; exit 1; }
xdotool mousemove --window "$win" 1200 40  # on the title line: nothing lit, keys reach it

# Waits until two captures a second apart agree: the file list is drawn and still.
xwd -silent -id "$win" >"$work/a.xwd"
for _ in $(seq 20); do
  sleep 1
  xwd -silent -id "$win" >"$work/b.xwd"
  cmp -s "$work/a.xwd" "$work/b.xwd" && break
  mv "$work/b.xwd" "$work/a.xwd"
done

hz=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$app/stat"; }
# Run time of all threads in nanoseconds, finer than the clock ticks of utime + stime.
run_ns() { cat /proc/"$app"/task/*/schedstat | awk '{ t += $1 } END { printf "%d", t }'; }
# Percent of one core over `seconds` from utime + stime, two decimals, and beside it the
# figure from the threads' run time.
measure() {
  local before after ns0 ns1
  before=$(cpu_ticks)
  ns0=$(run_ns)
  sleep "$seconds"
  after=$(cpu_ticks)
  ns1=$(run_ns)
  awk -v d=$((after - before)) -v hz="$hz" -v s="$seconds" -v ns=$((ns1 - ns0)) \
    'BEGIN { printf "%.2f%% of one core (bound 0.5%%; run time %.3f%%)", 100 * d / hz / s, ns / s / 1e7 }'
}

list=$(measure)
echo "idle: $list on the file list, over $seconds s"

# The weapons form of the first slot: the caret blinks every 50 ticks (0.42 s), so of six
# captures 0.13 s apart some must differ.
xdotool key Down
sleep 0.3
xdotool key Return
sleep 1
form=$(measure)
blinks=0
xwd -silent -id "$win" >"$work/c0.xwd"
for i in 1 2 3 4 5; do
  sleep 0.13
  xwd -silent -id "$win" >"$work/c$i.xwd"
  cmp -s "$work/c0.xwd" "$work/c$i.xwd" || blinks=$((blinks + 1))
done
echo "idle: $form in the weapons form, the caret blinking"
if [ "$blinks" -gt 0 ]; then
  echo "idle: the caret blinks ($blinks of 5 captures differ from the first)"
else
  echo "idle: FAIL the caret did not blink"
  exit 1
fi
