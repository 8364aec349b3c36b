#!/usr/bin/env bash
# Installs every Debian package that the build, the program and the tests need (Debian 12).
# Safe to run again: apt-get skips what is already installed.
set -euo pipefail

PACKAGES=(
    build-essential cmake ninja-build pkg-config
    qtbase5-dev qtbase5-dev-tools libqt5sql5-sqlite qttools5-dev-tools
    qtwebengine5-dev libqt5networkauth5-dev qtkeychain-qt5-dev libqcustomplot-dev libqt5svg5-dev
    libsimdjson-dev libbson-dev libzip-dev libxlsxwriter-dev libfreexl-dev uuid-dev
    libsqlite3-dev libpcre2-dev libigraph-dev libicu-dev libssl-dev
    xvfb xauth xdg-utils fonts-dejavu-core sqlite3 python3-xlrd unzip
    graphviz python3-networkx
    file lintian desktop-file-utils appstream
    chromium
)
# node and npm drive Chromium in the map page's tests; a node that is already there (with its npm) is kept.
command -v node >/dev/null 2>&1 || PACKAGES+=(nodejs)
command -v npm >/dev/null 2>&1 || PACKAGES+=(npm)

# The npm packages of the map page's tests, as pinned by their lock file; no browser is downloaded.
install_web_test_packages() {
    local web
    web="$(cd "$(dirname "$0")/.." && pwd)/tests/web"
    if cmp -s "$web/package-lock.json" "$web/node_modules/.installed-lock.json"; then
        return 0
    fi
    PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --prefix "$web" --no-audit --no-fund --loglevel=error
    cp "$web/package-lock.json" "$web/node_modules/.installed-lock.json"
}

missing=()
for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
    echo "All build and test packages are installed."
    install_web_test_packages
    exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
        SUDO=sudo
    else
        echo "These Debian packages are missing: ${missing[*]}" >&2
        echo "Run this script as root (or install sudo), e.g.: su -c 'bash scripts/install-deps.sh'" >&2
        exit 1
    fi
else
    SUDO=
fi

echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
install_web_test_packages
