#!/usr/bin/env bash
# Fails when a source folder includes a header of a layer above it, or when the toolkit-free
# core includes a toolkit or synthesiser header.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root/src"

# Each layer and the project folders it must not include, lowest first.
declare -A forbidden=(
  [playfield]="music/ form/ scene/ shells/"
  [music]="form/ scene/ shells/"
  [form]="scene/ shells/ music/synth/"
  [scene]="shells/ music/synth/"
  [shells/launch]="form/ shells/window/ shells/script/"
  [shells/window]="shells/script/"
  [shells/script]="shells/window/"
)
failures=0
for layer in "${!forbidden[@]}"; do
  for above in ${forbidden[$layer]}; do
    # The synthesiser lives inside music/ but sits above the core.
    if hits=$(grep -rn --include='*.h' --include='*.cpp' "#include \"$above" "$layer" \
        | grep -v "^synth/" | grep -v "^$layer/synth/"); then
      echo "$layer must not include $above:"
      echo "$hits"
      failures=$((failures + 1))
    fi
  done
done

core_files=$(find playfield music form scene -name '*.h' -o -name '*.cpp' | grep -v '^music/synth/')
# shellcheck disable=SC2086
if hits=$(grep -n -E '#include <(Q[A-Za-z]*|fluidsynth[^>]*|pulse/[^>]*)>' $core_files); then
  echo "the core must not include toolkit or synthesiser headers:"
  echo "$hits"
  failures=$((failures + 1))
fi

if [ "$failures" -gt 0 ]; then
  exit 1
fi
echo "Layers checked: playfield <- music <- form <- scene <- shells"
