#!/usr/bin/env bash
# The include direction of the host's rooms (host/*/): SDL only in host/sdl/ (and the tests
# of it); nothing in session, place, script, live or os includes the window or the page; and
# no circle among the rooms. Also the editor's direction: app/ and ui/ include no host header
# or SDL, machine/ includes nothing of the editor or the host. Prints each offence.
#   tests/layout/check_includes.sh SOURCE_DIR
set -euo pipefail
cd "$1"
bad=0
offence() { echo "layout: $*"; bad=1; }

# SDL outside the window's room.
while IFS= read -r hit; do
  offence "SDL included outside host/sdl/: $hit"
done < <(grep -rnE '^\s*#\s*include\s*[<"]SDL' --include='*.cpp' --include='*.h' \
           app ui platform machine host tools bench tests | grep -vE '^(host/sdl|tests/sdl)/' || true)

# The rooms below the front ends include neither front end.
while IFS= read -r hit; do
  offence "a shared room includes a front end: $hit"
done < <(grep -rnE '#\s*include\s*"host/(sdl|web)/' host/session host/place host/script \
           host/live host/os || true)

# The editor and the machine.
while IFS= read -r hit; do
  offence "the editor includes the host: $hit"
done < <(grep -rnE '#\s*include\s*("host/|<SDL)' app ui platform || true)
while IFS= read -r hit; do
  offence "the machine includes the editor or the host: $hit"
done < <(grep -rnE '#\s*include\s*"(app|ui|platform|host)/' machine || true)

# Room-to-room includes, then a walk for circles.
declare -A edges=()
for dir in host/*/; do
  room=$(basename "$dir")
  for to in $(grep -rhoE '#\s*include\s*"host/[a-z_]+/' "$dir" | sed -E 's#.*"host/([a-z_]+)/#\1#' | sort -u); do
    [ "$to" = "$room" ] || edges[$room]+=" $to"
  done
done
declare -A state=()
visit() {  # visit ROOM PATH
  local r=$1 path=$2
  state[$r]=open
  for to in ${edges[$r]:-}; do
    if [ "${state[$to]:-}" = open ]; then
      offence "a circle among the host's rooms: $path -> $to"
    elif [ -z "${state[$to]:-}" ]; then
      visit "$to" "$path -> $to"
    fi
  done
  state[$r]=done
}
for dir in host/*/; do
  r=$(basename "$dir")
  [ -n "${state[$r]:-}" ] || visit "$r" "$r"
done
exit $bad
