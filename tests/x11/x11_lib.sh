# Shared by the X tests: a private Xvfb server, the editor's window on it, captures.
# Sourced with ZRS, DEMO and CHECK set to the editor, the demo save tool and xwd_check.
set -euo pipefail

SKIP=77  # ctest's skip status: no X server or X tools on this machine
for tool in Xvfb xdotool xwd; do
  command -v "$tool" >/dev/null || { echo "no $tool: skipped"; exit $SKIP; }
done

WORK=$(mktemp -d /tmp/zrs-x11-XXXXXX)
XVFB_PID=
APP_PID=

cleanup() {
  [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null || true
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
  [ -n "${KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  exit 1
}

# Starts Xvfb on a display it picks itself (no race between tests run at once).
start_x() {
  local size=${1:-1600x1000x24}
  Xvfb -displayfd 3 -screen 0 "$size" -nolisten tcp 3>"$WORK/display" >/dev/null 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 100); do
    [ -s "$WORK/display" ] && break
    sleep 0.05
  done
  [ -s "$WORK/display" ] || fail "Xvfb did not start"
  export DISPLAY=":$(head -n1 "$WORK/display")"
  export SDL_VIDEODRIVER=x11
}

# A fresh game directory of demo saves.
demo_dir() {
  rm -rf "$1"
  mkdir -p "$1"
  "$DEMO" "$1" >/dev/null
}

# Waits (at most 20 s) for the editor's window; prints its id.
wait_window() {
  timeout 20 xdotool search --sync --onlyvisible --name '^zrsedit( - .*)?$' | head -n1
}

# Waits (at most `2` s) for the process `1` to end; its exit status in EXIT_STATUS.
wait_exit() {
  local pid=$1 limit=${2:-20}
  for _ in $(seq $((limit * 20))); do
    if ! kill -0 "$pid" 2>/dev/null; then
      EXIT_STATUS=0
      wait "$pid" || EXIT_STATUS=$?
      return 0
    fi
    sleep 0.05
  done
  [ -n "${win:-}" ] && xwd -silent -id "$win" >"$WORK/hung.xwd" 2>/dev/null
  fail "the editor did not end within $limit s"
}

# Captures window `1` into file `2` once two captures in a row agree (the picture settled).
capture_settled() {
  local win=$1 out=$2
  xwd -silent -id "$win" >"$out.prev"
  for _ in $(seq 40); do
    sleep 0.15
    xwd -silent -id "$win" >"$out"
    cmp -s "$out" "$out.prev" && return 0
    mv "$out" "$out.prev"
  done
  fail "the window's picture did not settle"
}
