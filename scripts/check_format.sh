#!/usr/bin/env bash
# Fails when a C++ file of the project differs from what .clang-format gives.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ ${#files[@]} -gt 0 ]; then
  clang-format --dry-run --Werror "${files[@]}"
fi
echo "Formatting checked: ${#files[@]} files"
