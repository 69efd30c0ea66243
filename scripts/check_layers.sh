#!/usr/bin/env bash
# Fails when a source folder includes a header of a layer above it, when the toolkit-free core
# includes a toolkit, synthesiser or sound-server header, when the sound layer or the sync layer
# includes the toolkit, or when a folder other than the sync layer includes the network
# session's (Ableton Link) headers.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root/src"

# Each layer and the project folders it must not include, lowest first.
declare -A forbidden=(
  [playfield]="music/ form/ scene/ audio/ sync/ shells/"
  [music]="form/ scene/ audio/ sync/ shells/"
  [form]="scene/ audio/ sync/ shells/"
  [scene]="audio/ sync/ shells/"
  [audio]="form/ scene/ sync/ shells/"
  [sync]="form/ scene/ shells/"
  [shells/launch]="form/ scene/ audio/ sync/ shells/window/ shells/script/"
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

sync_files=$(find sync -name '*.h' -o -name '*.cpp')
# shellcheck disable=SC2086
if hits=$(grep -n -E '#include <Q[A-Za-z]*>' $sync_files); then
  echo "the sync layer must not include toolkit headers:"
  echo "$hits"
  failures=$((failures + 1))
fi

# The network session's library stays inside the sync layer.
if hits=$(grep -rn --include='*.h' --include='*.cpp' --include='*.hpp' -E \
    '#include [<"]ableton/' . | grep -v '^\./sync/'); then
  echo "only src/sync may include the network session's headers (ableton/):"
  echo "$hits"
  failures=$((failures + 1))
fi

if [ "$failures" -gt 0 ]; then
  exit 1
fi
echo "Layers checked: playfield <- music <- form <- scene, audio <- sync <- shells"
