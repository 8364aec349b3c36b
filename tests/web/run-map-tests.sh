#!/usr/bin/env bash
# Runs the map page's tests in headless Chromium; exit 77 (skipped) where Chromium, node or the
# npm packages that scripts/install-deps.sh installs are missing.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
chromium="${TAVRICK_CHROMIUM:-/usr/bin/chromium}"
if ! command -v node >/dev/null 2>&1 || [ ! -x "$chromium" ] || [ ! -d "$here/node_modules/playwright-core" ]; then
    echo "Skipped: needs node, $chromium and 'npm ci' in $here (scripts/install-deps.sh installs them)."
    exit 77
fi
cd "$here"
exec node --test mapPage.test.js
