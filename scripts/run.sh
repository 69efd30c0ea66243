#!/usr/bin/env bash
# Installs what building and playing need (no test tools, no sound server), builds the window
# program alone, and starts Zumbrel. Arguments are handed to the program, e.g. --data DIR.
# Warnings do not stop this build: a newer compiler than the project's may warn where Debian
# 12's does not (the test command builds with -Werror).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
"$root/scripts/setup.sh" play
if [ ! -x "$build/bin/zumbrel" ]; then
  echo "Building Zumbrel: the first start compiles for a few minutes."
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZUMBREL_WERROR=OFF \
  -DZUMBREL_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target zumbrel
exec "$build/bin/zumbrel" "$@"
