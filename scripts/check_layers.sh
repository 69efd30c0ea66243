#!/usr/bin/env bash
# Fails when a source folder includes a header of a layer above it, when the toolkit-free core
# includes a toolkit, synthesiser or sound-server header, or when the sound layer includes the
# toolkit.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root/src"

# Each layer and the project folders it must not include, lowest first.
declare -A forbidden=(
  [playfield]="music/ form/ scene/ audio/ shells/"
  [music]="form/ scene/ audio/ shells/"
  [form]="scene/ audio/ shells/"
  [scene]="audio/ shells/"
  [audio]="form/ scene/ shells/"
  [shells/launch]="form/ scene/ audio/ shells/window/ shells/script/"
  [shells/window]="shells/script/"
  [shells/script]="shells/window/"
)
failures=0
for layer in "${!forbidden[@]}"; do
  for above in ${forbidden[$layer]}; do
    if hits=$(grep -rn --include='*.h' --include='*.cpp' "#include \"$above" "$layer"); then
      echo "$layer must not include $above:"
      echo "$hits"
      failures=$((failures + 1))
    fi
  done
done

core_files=$(find playfield music form scene -name '*.h' -o -name '*.cpp')
# shellcheck disable=SC2086
if hits=$(grep -n -E \
    '#include <(Q[A-Za-z]*|fluidsynth[^>]*|pulse/[^>]*|jack/[^>]*|systemd/[^>]*)>' $core_files); then
  echo "the core must not include toolkit, synthesiser or sound-server headers:"
  echo "$hits"
  failures=$((failures + 1))
fi

audio_files=$(find audio -name '*.h' -o -name '*.cpp')
# shellcheck disable=SC2086
if hits=$(grep -n -E '#include <Q[A-Za-z]*>' $audio_files); then
  echo "the sound layer must not include toolkit headers:"
  echo "$hits"
  failures=$((failures + 1))
fi

if [ "$failures" -gt 0 ]; then
  exit 1
fi
echo "Layers checked: playfield <- music <- form <- scene, audio <- shells"
