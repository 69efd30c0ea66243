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
  echo "Building Zumbrel: the first start compiles for a minute or two."
fi
# Optimised as the tested build (-O2), but without its debug information, which takes a fifth
# of the compile time.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DZUMBREL_WERROR=OFF -DZUMBREL_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target zumbrel
exec "$build/bin/zumbrel" "$@"
