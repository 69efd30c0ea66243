#!/usr/bin/env bash
# Sets everything up, builds, checks the formatting and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
"$root/scripts/check_format.sh"
cd "$root/build"
ctest --output-on-failure --timeout 300
"$root/scripts/check_install.sh" "$root/build"
"$root/scripts/check_package.sh" "$root/build"
