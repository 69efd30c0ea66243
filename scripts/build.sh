#!/usr/bin/env bash
# Configures and builds Zumbrel into build/ (or the folder given as the first argument).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build"}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZUMBREL_WERROR=ON >/dev/null
cmake --build "$build"
