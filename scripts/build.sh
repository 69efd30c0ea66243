#!/usr/bin/env bash
# Configures and builds Zumbrel with its tests and benchmarks into build/ (or the folder given
# as the first argument), warnings as errors. The options are given each time, since
# scripts/run.sh configures the same folder without the tests and without -Werror.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build"}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZUMBREL_WERROR=ON \
  -DZUMBREL_BUILD_TESTS=ON >/dev/null
cmake --build "$build"
