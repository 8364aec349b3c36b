#!/usr/bin/env bash
# Configures and builds into build/ (two jobs: the machines have two cores).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TAVRICK_BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVRICK_WERROR=ON \
      -DTAVRICK_BUILD_TESTS=ON -DTAVRICK_BUILD_BENCH=ON "$@"
cmake --build "$build" -j2
