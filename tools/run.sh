#!/usr/bin/env bash
# `make run`: opens the editor on a game directory or disk image, or on a fresh copy of the
# demo saves (a missing DIR ending in .hdi or .fdi is made as a demo disk image).
set -euo pipefail
build=$1
dir=${2:-}
shift 2 || shift $#
if [ -z "$dir" ]; then
  dir=$build/demo
  rm -rf "$dir"
  mkdir -p "$dir"
  "$build/make_demo_saves" "$dir"
elif [ ! -e "$dir" ] && [[ "$dir" == *.hdi || "$dir" == *.fdi ]]; then
  # A demo disk image, made once: the saves in its \SAVEDATA directory.
  "$build/make_demo_saves" --image "$dir"
fi
exec "$build/zrsedit" "$@" "$dir"
