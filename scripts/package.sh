#!/usr/bin/env bash
# Builds the Debian package tavrick_VERSION_ARCH.deb into the tree's root (or $TAVRICK_PACKAGE_DIR):
# installs what the build needs, builds the program, its help documents and desktop files in build/
# (two jobs), and packs what `cmake --install` installs under /usr. Install it with
#   sudo apt-get install ./tavrick_*.deb
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TAVRICK_BUILD_DIR:-$root/build}"
out="${TAVRICK_PACKAGE_DIR:-$root}"
bash "$root/scripts/install-deps.sh"
launcher=()
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$root" -B "$build" -G Ninja "${launcher[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVRICK_WERROR=ON
cmake --build "$build" -j2 --target tavrick_installable
bash "$root/scripts/pack-deb.sh" "$build" "$out"
