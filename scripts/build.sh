#!/usr/bin/env bash
# Configures and builds into build/ (two jobs: the machines have two cores).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TAVRICK_BUILD_DIR:-$root/build}"
launcher=()
# ccache, where installed, makes rebuilds in several work trees cheap; CI runs without it.
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$root" -B "$build" -G Ninja "${launcher[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVRICK_WERROR=ON \
      -DTAVRICK_BUILD_TESTS=ON -DTAVRICK_BUILD_BENCH=ON "$@"
cmake --build "$build" -j2
