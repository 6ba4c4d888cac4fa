#!/usr/bin/env bash
# The browser tests of `adlib report` and `adlib studio`: builds the tool (or takes one built
# already), installs playwright-core from the npm registry with `npm ci`
# (tests/browser/package-lock.json; no browser is downloaded) and runs the
# tests in Debian's headless Chromium with node's test runner. Reports and
# screenshots go to BUILD/browser/.
#   bash scripts/test-browser.sh                 (build folder: build-browser)
#   bash scripts/test-browser.sh --build build   (reuse a configured build)
# Needs: chromium, node and npm, and the build packages.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/common.sh

build=build-browser
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    *) echo "usage: test-browser.sh [--build DIR]" >&2; exit 2 ;;
  esac
done

bash scripts/install-deps.sh build browser
for program in node npm; do
  command -v "$program" >/dev/null || { echo "test-browser: $program is missing" >&2; exit 1; }
done

jobs=$(adlib_jobs)
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DADLIB_WERROR=ON -DADLIB_TESTS=OFF >/dev/null
fi
cmake --build "$build" -j "$jobs" --target adlib_tool >/dev/null
build=$(cd "$build" && pwd)
tool=$build/tools/adlib
if ! "$tool" report --help >/dev/null 2>&1 || "$tool" report --help | grep -q "not in this build"; then
  echo "test-browser: this build of adlib has no report command (needs libebur128 and FFTW)" >&2
  exit 1
fi
if "$tool" studio --help | grep -q "not in this build"; then
  echo "test-browser: this build of adlib has no studio command (needs cpp-httplib)" >&2
  exit 1
fi

(cd tests/browser && npm ci --no-audit --no-fund --prefer-offline --loglevel=error)
mkdir -p "$build/browser"
cd tests/browser
ADLIB_TOOL=$tool ADLIB_BROWSER_OUT=$build/browser node --test page_units.test.mjs report.test.mjs review.test.mjs verdict.test.mjs studio.test.mjs text_check.test.mjs
