#!/usr/bin/env bash
# Where the program plays in a private PipeWire session with no JACK server: `--audio auto` (the
# default) through PipeWire's PulseAudio service, with or without an option only JACK can
# honour (--clock); `--audio pipewire` through PipeWire's own API.
# Usage: sound_pipewire_auto.sh <zumbrel program> <data folder>
set -euo pipefail
source "$(dirname "$0")/private_session.sh"
source "$(dirname "$0")/private_pipewire.sh"
read_program_arguments "$@"
# A JACK server of this name never runs: the user's own is not found.
name_private_jack

start_pipewire
start_display

program_has_stream() { [ -n "$(program_stream_api)" ]; }

# Starts the program with the options given, waits for its stream and sets api to the API it
# came through ("none" without one).
stream_api_with() {
    start_program "$program" "$data_dir" --soundfont /usr/share/sounds/sf2/TimGM6mb.sf2 "$@"
    find_window 20
    wait_for 10 program_has_stream || true
    api=$(program_stream_api)
    api=${api:-none}
    click "${bye_button[@]}"
    wait_for_exit 10000 || fail "the program still runs after Bye bye ($*)"
    [ "$exit_status" -eq 0 ] || fail "status $exit_status ($*)"
}

# Options | the API the stream comes through.
cases=(
    "|pipewire-pulse"
    "--audio auto|pipewire-pulse"
    "--audio pipewire|native"
    "--clock|pipewire-pulse"
    "--audio pulse|pipewire-pulse"
)
for entry in "${cases[@]}"; do
    arguments=${entry%|*}
    expected=${entry#*|}
    read -ra words <<<"$arguments"
    stream_api_with "${words[@]}"
    echo "zumbrel ${arguments:-(no options)}: $api"
    [ "$api" = "$expected" ] || fail "zumbrel $arguments plays through '$api', not '$expected'"
done
stop_pipewire
echo "$name: passed"
