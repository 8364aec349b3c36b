#!/usr/bin/env bash
# Packs an already built tree into tavrick_VERSION_ARCH.deb: pack-deb.sh BUILD_DIR OUT_DIR.
# Prints the package's path. The package test calls it on the test build.
set -euo pipefail
build="$(cd "$1" && pwd)"
mkdir -p "$2"
out="$(cd "$2" && pwd)"
work="$(mktemp -d "${TMPDIR:-/tmp}/tavrick-pack.XXXXXX")"
trap 'rm -rf "$work"' EXIT
# Files are packed with the permissions they have; a strict umask would leave them unreadable to users.
umask 022
cpack --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log" >&2; exit 1; }
shopt -s nullglob
debs=("$work"/tavrick_*.deb)
if [ ${#debs[@]} -ne 1 ]; then
    cat "$work/cpack.log" >&2
    echo "cpack made no single tavrick_*.deb" >&2
    exit 1
fi
mv -f "${debs[0]}" "$out/"
echo "$out/$(basename "${debs[0]}")"
