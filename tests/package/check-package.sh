#!/usr/bin/env bash
# The Debian package of a built tree: its file list, its control fields, the desktop entry and the
# AppStream metadata it carries, the packaged program answering --version, and lintian.
# check-package.sh BUILD_DIR SOURCE_DIR VERSION; exits 77 (skipped) without lintian.
set -euo pipefail
build="$1"
root="$2"
version="$3"
for tool in lintian desktop-file-validate appstreamcli; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "$tool is not installed (scripts/install-deps.sh installs it): skipped"
        exit 77
    fi
done
work="$(mktemp -d "${TMPDIR:-/tmp}/tavrick-package-test.XXXXXX")"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

deb="$(bash "$root/scripts/pack-deb.sh" "$build" "$work")"
arch="$(dpkg --print-architecture)"
[ "$(basename "$deb")" = "tavrick_${version}_${arch}.deb" ] || fail "package named $(basename "$deb")"

# The files a user needs, and none that belong to a build, a test or a user.
dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./|/|' >"$work/files"
expected=(
    /usr/bin/tavrick
    /usr/share/tavrick/resources/help.pdf
    /usr/share/tavrick/resources/license.pdf
    /usr/share/tavrick/resources/version_history.pdf
    /usr/share/tavrick/resources/map.html
    /usr/share/tavrick/resources/map/leaflet/leaflet.js
    /usr/share/tavrick/resources/morvex_tavrick_orange.png
    /usr/share/tavrick/resources/twitter_languages.json
    /usr/share/applications/org.morvex.Tavrick.desktop
    /usr/share/metainfo/org.morvex.Tavrick.metainfo.xml
    /usr/share/mime/packages/tavrick.xml
    /usr/share/man/man1/tavrick.1.gz
    /usr/share/doc/tavrick/copyright
    /usr/share/doc/tavrick/changelog.gz
)
for size in 16 22 24 32 48 64 128; do
    expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/tavrick.png")
done
for file in "${expected[@]}"; do
    grep -qxF "$file" "$work/files" || fail "the package lacks $file"
done
if grep -E 'tavrick\.db|key_file\.json|/tst_|bench|render-|^/usr/local' "$work/files"; then
    fail "the package holds files above that do not belong in it"
fi

# Control fields: dependencies come from the binaries (Qt, SQLite, the C library) plus the SQL plugin.
dpkg-deb -I "$deb" >"$work/info"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = tavrick ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
depends="$(field Depends)"
for needed in libc6 libqt5core5a libqt5widgets5 libqt5webenginewidgets5 libsqlite3-0 libqt5sql5-sqlite; do
    grep -qE "(^|, )$needed( |,|$)" <<<"$depends" || fail "Depends lacks $needed: $depends"
done
grep -q '^ Description: filter, inspect and export' "$work/info" || fail "no description in: $(cat "$work/info")"

# The desktop entry opens the record files and hands them over; entry and metadata validate.
dpkg-deb -x "$deb" "$work/root"
desktop="$work/root/usr/share/applications/org.morvex.Tavrick.desktop"
grep -qx 'Exec=tavrick %F' "$desktop" || fail "Exec line: $(grep ^Exec "$desktop")"
for type in application/x-ndjson application/json application/x-bson text/csv text/tab-separated-values \
    application/vnd.openxmlformats-officedocument.spreadsheetml.sheet application/vnd.ms-excel; do
    grep -q "^MimeType=.*$type;" "$desktop" || fail "MimeType lacks $type"
done
desktop-file-validate "$desktop"
appstreamcli validate --no-net "$work/root/usr/share/metainfo/org.morvex.Tavrick.metainfo.xml"

# The packaged program, stripped, answers without a display.
[ "$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$work/root/usr/bin/tavrick" --version)" = "Tavrick $version" ] \
    || fail "the packaged program's --version"

# lintian fails on errors; its warnings and notes are shown.
lintian --fail-on error --display-info "$deb"
echo "package checked: $(basename "$deb")"
