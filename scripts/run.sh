#!/usr/bin/env bash
# Sets everything up, builds the window program alone (no tests), and starts Zumbrel.
# Arguments are handed to the program, e.g. --data DIR.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
"$root/scripts/setup.sh"
if [ ! -x "$build/bin/zumbrel" ]; then
  echo "Building Zumbrel: the first start compiles for a few minutes."
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZUMBREL_WERROR=ON >/dev/null
cmake --build "$build" --target zumbrel
exec "$build/bin/zumbrel" "$@"
