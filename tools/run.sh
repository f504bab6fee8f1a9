#!/usr/bin/env bash
# `make run`: opens the editor on a game directory, or on a fresh copy of the demo saves.
set -euo pipefail
build=$1
dir=${2:-}
shift 2 || shift $#
if [ -z "$dir" ]; then
  dir=$build/demo
  rm -rf "$dir"
  mkdir -p "$dir"
  "$build/make_demo_saves" "$dir"
fi
exec "$build/zrsedit" "$@" "$dir"
