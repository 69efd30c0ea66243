#!/usr/bin/env bash
# Sets everything up, builds, checks the formatting and runs every test, then the tests again
# under the sanitizers and each fuzz target for a short budget (scripts/sanitize.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
"$root/scripts/check_format.sh"
(cd "$root/build" && ctest --output-on-failure --timeout 300)
"$root/scripts/sanitize.sh"
