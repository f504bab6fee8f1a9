# Shared by the X tests of opening a game: sourced after x11_lib.sh.

# Waits (at most 20 s) for window `1`'s title to be `2`.
wait_title() {
  for _ in $(seq 400); do
    [ "$(xdotool getwindowname "$1" 2>/dev/null)" = "$2" ] && return 0
    sleep 0.05
  done
  fail "the title is '$(xdotool getwindowname "$1")', not '$2'"
}

# Ends the editor of window `1` at once (two closes through X_CLOSE, in CLOSE) and waits for it.
close_now() {
  "$CLOSE" "$1"
  sleep 0.2
  "$CLOSE" "$1"
  wait_exit "$APP_PID" 10
  APP_PID=
}
