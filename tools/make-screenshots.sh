#!/usr/bin/env bash
# Makes the pictures of the README and the player's guide again with the headless runner: each
# script docs/shots/*.steps runs on fresh demo saves, and every `shot NAME` in it becomes
# docs/NAME. tests/e2e/guide_shots_test.cpp runs the same scripts and compares.
# Usage: tools/make-screenshots.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
work=$(mktemp -d /tmp/zrs-shots-XXXXXX)
trap 'rm -rf "$work"' EXIT

made=()
for steps in docs/shots/*.steps; do
  rm -rf "$work/game" "$work/out"
  mkdir -p "$work/game" "$work/out/shots"
  "$build/make_demo_saves" "$work/game" >/dev/null
  # Each picture is written under the scratch folder first, so a run that fails leaves docs/
  # as it was.
  sed -E "s#^([[:blank:]]*shot[[:blank:]]+)#\\1$work/out/#" "$steps" >"$work/script"
  status=0
  "$build/zrsedit" --headless --script "$work/script" "$work/game" >/dev/null 2>&1 || status=$?
  # A script that ends on the file list runs out there (3); one that quits ends with 0.
  [ "$status" -eq 0 ] || [ "$status" -eq 3 ] ||
    { echo "make-screenshots: $steps: exit status $status" >&2; exit 1; }
  while read -r name; do
    mkdir -p "docs/$(dirname "$name")"
    cp "$work/out/$name" "docs/$name"
    made+=("docs/$name")
  done < <(sed -nE 's/^[[:blank:]]*shot[[:blank:]]+([^[:blank:]]+).*/\1/p' "$steps")
done
echo "${made[*]}"
