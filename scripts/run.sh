#!/usr/bin/env bash
# Sets everything up, builds, and starts Zumbrel from the folder that holds its data files.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
cd "$root/data"
exec "$root/build/bin/zumbrel"
