#!/usr/bin/env bash
# The web page's figures for `make bench`: the page built into WEB_BUILD/site (make web), then
# bench/web_bench.js in Debian's Chromium. Skipped where the web tools are missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
web=${1:-$root/build-web}
for tool in emcc node npm /usr/bin/chromium; do
  command -v "$tool" >/dev/null 2>&1 || { echo "== Web page: skipped (no $tool)"; exit 0; }
done
mkdir -p "$web"
JOBS=${JOBS:-6} "$root/tools/web-build.sh" "$web" >"$web/bench-build.log" 2>&1 ||
  { tail -20 "$web/bench-build.log"; exit 1; }
cd "$root/tests/web"
[ -d node_modules/puppeteer-core ] || npm ci --no-audit --no-fund --loglevel=error
ZRS_SITE=$(cd "$web" && pwd)/site node "$root/bench/web_bench.js"
