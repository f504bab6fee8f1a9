#!/usr/bin/env bash
# Regenerates the README's screenshots with the headless runner on fresh demo saves:
# docs/file-list.png and docs/weapons.png. Usage: tools/make-screenshots.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
work=$(mktemp -d /tmp/zrs-shots-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p docs "$work/game"
"$build/make_demo_saves" "$work/game" >/dev/null

# Each run ends when its script runs out (exit status 3), the screen as it was then.
shoot() {
  local out=$1 status=0
  "$build/zrsedit" --headless --script - --shot "$out" "$work/game" >/dev/null 2>&1 || status=$?
  [ "$status" -eq 3 ] || { echo "make-screenshots: $out: exit status $status" >&2; exit 1; }
}

# The file list with the pointer on slot 2, which lights it.
shoot docs/file-list.png <<'STEPS'
key DOWN 2
STEPS

# Slot 2 open in the weapons editor, a new value typed into the first field, the caret up.
shoot docs/weapons.png <<'STEPS'
key DOWN 2
key RETURN
type 5
tick 50
STEPS
echo "docs/file-list.png docs/weapons.png"
