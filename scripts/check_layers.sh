#!/usr/bin/env bash
# Fails when a source file includes a project header of a layer it may not use, or names a
# project header without its folder (a bare name would slip past the layers); when the
# toolkit-free core includes a toolkit, synthesiser, sound-server or network-session header;
# when the sound layer or the network session's layer includes the toolkit; when a folder
# other than src/link includes the network session's headers (Ableton Link); or when a target
# exports a folder of its own as an include directory (only src/ is, so that every include
# names its folder). Prints the chain it checked, the one ARCHITECTURE.md draws.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root/src"

# Each layer and the project folders its files may include, lowest first. The core is one
# chain; the sound layer, the network session and the shells sit on it.
core_chain=(base time playfield music form scene session)
declare -A allowed=(
  [base]="base"
  [time]="base time"
  [playfield]="base time playfield"
  [music]="base time playfield music"
  [form]="base time playfield music form"
  [scene]="base time playfield music form scene"
  [session]="base time playfield music form scene session"
  [audio]="base time music audio"
  [link]="base time session link"
  [osc]="base time playfield music form scene session osc"
  [shells/launch]="base time playfield music shells/launch"
  [shells/script]="base time playfield music form scene session audio shells/launch shells/script"
  [shells/window]="base time playfield music form scene session audio link osc shells/launch shells/window"
)

# The layer a file lies in: its folder under src/, the shells by their own folder.
layer_of() {
  local rest=${1#*/}
  case "$1" in
    shells/*) layer="shells/${rest%%/*}" ;;
    *) layer="${1%%/*}" ;;
  esac
}

failures=0
report() {
  echo "$1"
  failures=$((failures + 1))
}

include_pattern='^([^:]+):([0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]*)"'
while IFS= read -r line; do
  [[ $line =~ $include_pattern ]] || continue
  file=${BASH_REMATCH[1]#./} number=${BASH_REMATCH[2]} header=${BASH_REMATCH[3]}
  layer_of "$file"
  from=$layer
  if [ -z "${allowed[$from]+set}" ]; then
    report "$file lies in $from, which is no layer: add it to scripts/check_layers.sh"
    continue
  fi
  if [ ! -f "$header" ]; then
    # A bare name, or a name relative to the file, hides which layer it comes from.
    report "$file:$number: \"$header\" does not name a header by its folder under src/"
    continue
  fi
  layer_of "$header"
  if [[ " ${allowed[$from]} " != *" $layer "* ]]; then
    report "$file:$number: $from must not include $header ($layer)"
  fi
done < <(grep -rn -E --include='*.h' --include='*.cpp' --include='*.hpp' \
  '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' . || true)

core_files=$(find "${core_chain[@]}" -name '*.h' -o -name '*.cpp')
# shellcheck disable=SC2086
if hits=$(grep -n -E \
    '#include <(Q[A-Za-z]*|fluidsynth[^>]*|pulse/[^>]*|jack/[^>]*|systemd/[^>]*|ableton/[^>]*|lo/[^>]*)>' \
    $core_files); then
  report "the core must not include toolkit, synthesiser, sound-server or network headers:"
  echo "$hits"
fi

outside_files=$(find audio link osc -name '*.h' -o -name '*.cpp')
# shellcheck disable=SC2086
if hits=$(grep -n -E '#include <Q[A-Za-z]*>' $outside_files); then
  report "the sound layer and the network session must not include toolkit headers:"
  echo "$hits"
fi

# The network session's library stays inside src/link.
if hits=$(grep -rn --include='*.h' --include='*.cpp' --include='*.hpp' -E \
    '#include [<"]ableton/' . | grep -v '^\./link/'); then
  report "only src/link may include the network session's headers (ableton/):"
  echo "$hits"
fi

# The OSC library stays inside src/osc.
if hits=$(grep -rn --include='*.h' --include='*.cpp' --include='*.hpp' -E \
    '#include [<"]lo/' . | grep -v '^\./osc/'); then
  report "only src/osc may include the OSC library's headers (lo/):"
  echo "$hits"
fi

# Only src/ itself is an include directory: a layer that exported its own folder would let
# bare names through to every layer above it.
if hits=$(grep -rn --include=CMakeLists.txt -E 'include_directories' . |
    grep -v 'PROJECT_SOURCE_DIR}/src)'); then
  report "a target exports a folder other than src/ as an include directory:"
  echo "$hits"
fi

# The chain as ARCHITECTURE.md draws it: the map must say what is checked here.
chain=$(printf ' <- %s' "${core_chain[@]}")
summary=("core: ${chain# <- }")
for layer in audio link osc shells/launch shells/script shells/window; do
  summary+=("$layer on: ${allowed[$layer]% "$layer"}")
done
for line in "${summary[@]}"; do
  if ! grep -qF -- "$line" "$root/ARCHITECTURE.md"; then
    report "ARCHITECTURE.md does not draw the chain checked here: \"$line\""
  fi
done

if [ "$failures" -gt 0 ]; then
  exit 1
fi
echo "Layers checked:"
printf '  %s\n' "${summary[@]}"
