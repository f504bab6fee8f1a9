#!/usr/bin/env bash
# The web page's tests: its input rules, the site's build and its server in node, then the
# built page (WEB_BUILD/site) in Debian's Chromium against the headless runner of the native
# build (NATIVE_BUILD), online and offline.
#   tests/web/run.sh [WEB_BUILD] [NATIVE_BUILD]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
web=$(cd "${1:-$root/build-web}" && pwd)
native=$(cd "${2:-$root/build}" && pwd)
for f in "$web/site/index.html" "$native/zrsedit" "$native/make_demo_saves"; do
  [ -e "$f" ] || { echo "web tests: $f is missing (make web, make build)" >&2; exit 1; }
done
cd "$root/tests/web"
# The pinned driver, from the lock file; it downloads no browser.
if [ ! -d node_modules/puppeteer-core ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error
fi
export ZRS_SITE=$web/site ZRS_WEB_BUILD=$web ZRS_NATIVE_BUILD=$native
node --test keys.test.js serve.test.js build.test.js page.test.js image.test.js touch.test.js \
  history.test.js ux.test.js offline.test.js visitor.test.js
