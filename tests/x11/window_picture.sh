#!/usr/bin/env bash
# The window shows what the headless runner shows: one script gives the same --shot in both
# front ends, and the real X window holds the screenshot scaled by the factor, letterboxed
# when the window is resized.
# Usage: window_picture.sh ZRSEDIT MAKE_DEMO_SAVES XWD_CHECK
ZRS=$1 DEMO=$2 CHECK=$3
. "$(dirname "$0")/x11_lib.sh"
start_x 1600x1000x24

# 1. One script, both front ends: the same screenshot.
cat >"$WORK/steps.txt" <<'EOF'
key DOWN
key RETURN
type 5
key RETURN
tick 60
drag 320 90 300 140
move 200 300
EOF
for front in headless window; do
  demo_dir "$WORK/$front"
  flag=--headless
  [ $front = window ] && flag="--scale 2"
  status=0
  timeout 60 "$ZRS" $flag --script "$WORK/steps.txt" --shot "$WORK/$front.png" \
    "$WORK/$front" >/dev/null 2>"$WORK/$front.err" || status=$?
  [ $status -eq 3 ] || { cat "$WORK/$front.err"; fail "$front run ended with $status, not 3"; }
done
cmp "$WORK/headless.png" "$WORK/window.png" || fail "the two front ends' screenshots differ"

# 2. The real window, at the default scale (2 fits this display), shows the file list as the
#    headless shot has it; the pointer is left on the title line, out of the comparison.
demo_dir "$WORK/live"
"$ZRS" --shot "$WORK/live.png" "$WORK/live" >/dev/null 2>"$WORK/live.err" &
APP_PID=$!
win=$(wait_window) || fail "no window appeared"
eval "$(xdotool getwindowgeometry --shell "$win")"
[ "$WIDTH" = 1280 ] && [ "$HEIGHT" = 800 ] || fail "window is ${WIDTH}x$HEIGHT, not 1280x800"
xdotool mousemove --window "$win" 1200 40
printf 'move 600 20\n' >"$WORK/title.txt"
demo_dir "$WORK/ref"
"$ZRS" --headless --script "$WORK/title.txt" --shot "$WORK/ref.png" "$WORK/ref" >/dev/null 2>&1 ||
  true
capture_settled "$win" "$WORK/live.xwd"
"$CHECK" same "$WORK/live.xwd" "$WORK/ref.png" 2 0 0 584 4 32 32 ||
  fail "the window does not show the screenshot scaled by 2"

# 3. Covered by another window and uncovered: the window draws its picture again.
if command -v xlogo >/dev/null; then
  xlogo -geometry 500x400+300+200 &
  cover=$!
  timeout 10 xdotool search --sync --onlyvisible --name xlogo >/dev/null || fail "no cover"
  sleep 0.3
  kill $cover
  wait $cover 2>/dev/null || true
  capture_settled "$win" "$WORK/exposed.xwd"
  "$CHECK" same "$WORK/exposed.xwd" "$WORK/ref.png" 2 0 0 584 4 32 32 ||
    fail "the uncovered part of the window was not drawn again"
fi

# 4. Resized: the same picture at the largest whole factor, centred on black.
xdotool windowmove --sync "$win" 0 0
xdotool windowsize --sync "$win" 1500 900
xdotool mousemove --window "$win" 1310 90
capture_settled "$win" "$WORK/big.xwd"
eval "$(xdotool getwindowgeometry --shell "$win")"
[ "$WIDTH" = 1500 ] || fail "window was not resized: ${WIDTH}x$HEIGHT"
"$CHECK" same "$WORK/big.xwd" "$WORK/ref.png" 2 110 50 584 4 32 32 ||
  fail "the resized window is not letterboxed at scale 2"

# 5. A small screen's whole size (1366x768, as maximised there): 1 would fill half of it, so
# the picture takes the largest size that fits, 1228x768, nearest-neighbour, centred.
xdotool windowsize --sync "$win" 1366 768
xdotool mousemove --window "$win" 1221 39  # the pointer where the shot leaves it out
capture_settled "$win" "$WORK/small.xwd"
"$CHECK" fitted "$WORK/small.xwd" "$WORK/ref.png" 1228 768 69 0 584 4 32 32 ||
  fail "a 1366x768 window does not show the picture at the largest size that fits"

echo "ok"
