#!/usr/bin/env bash
# Sets everything up (the run command's packages and the tests'), checks that the run
# command's packages bring no sound server and no test tool, builds, checks the formatting and
# the layers, and runs every test (a build without tests fails, never passes); then
# the tests again under the sanitizers and each fuzz target for a short budget
# (scripts/sanitize.sh), and the two-thread stress test of the live sound path under the
# thread sanitizer (scripts/thread_sanitize.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" test
"$root/scripts/check_setup.sh"
"$root/scripts/check_format.sh"
"$root/scripts/check_layers.sh"

# The core alone, without the toolkit or the synthesiser: it builds and passes its tests. It
# is built at -O3 (Release), so that a warning only the optimiser finds stops this run first.
cmake -S "$root" -B "$root/build-core" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZUMBREL_WERROR=ON \
  -DZUMBREL_WITH_SHELLS=OFF >/dev/null
cmake --build "$root/build-core"
(cd "$root/build-core" && ctest --output-on-failure --timeout 300 --no-tests=error)

"$root/scripts/build.sh"
(cd "$root/build" && ctest --output-on-failure --timeout 300 --no-tests=error)
"$root/scripts/check_install.sh" "$root/build"
"$root/scripts/check_package.sh" "$root/build"
"$root/scripts/sanitize.sh"
"$root/scripts/thread_sanitize.sh"
