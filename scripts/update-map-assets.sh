#!/usr/bin/env bash
# Copies the map page's third-party files, with their licences, from the npm packages pinned in
# tests/web/package-lock.json into the resource folder. Run after changing a pinned version; the
# Chromium test of the page checks that the shipped files still equal the packages' files.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
web="$root/tests/web"
npm ci --prefix "$web" --no-audit --no-fund >/dev/null
modules="$web/node_modules"
map="$root/to_include/resources/map"
mkdir -p "$map/leaflet" "$map/topojson-client" "$map/world-atlas"
cp "$modules/leaflet/dist/leaflet.js" "$modules/leaflet/dist/leaflet.css" "$modules/leaflet/LICENSE" "$map/leaflet/"
cp "$modules/topojson-client/dist/topojson-client.min.js" "$modules/topojson-client/LICENSE" "$map/topojson-client/"
cp "$modules/world-atlas/countries-110m.json" "$modules/world-atlas/LICENSE" "$map/world-atlas/"
echo "Map assets copied into $map"
