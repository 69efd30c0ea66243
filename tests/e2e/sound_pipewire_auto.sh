#!/usr/bin/env bash
# Where the program plays in a private PipeWire session: with no JACK server, `--audio auto`
# (the default) through PipeWire's own API, but through PipeWire's PulseAudio service given an
# option only JACK can honour (--clock, --follow-clock, --midi-connect, --controller,
# --no-autoconnect); `--audio pipewire` through PipeWire's own API and `--audio pulse` through
# the PulseAudio service whatever else is given; and with a JACK server of its own running,
# `--audio auto` through JACK.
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
    "|native"
    "--audio auto|native"
    "--audio pipewire|native"
    "--clock|pipewire-pulse"
    "--follow-clock|pipewire-pulse"
    "--midi-connect nowhere:in|pipewire-pulse"
    "--controller $work/controller.json|pipewire-pulse"
    "--no-autoconnect|pipewire-pulse"
    "--audio pulse|pipewire-pulse"
    "--audio pipewire --clock|native"
)
for entry in "${cases[@]}"; do
    arguments=${entry%|*}
    expected=${entry#*|}
    read -ra words <<<"$arguments"
    stream_api_with "${words[@]}"
    echo "zumbrel ${arguments:-(no options)}: $api"
    [ "$api" = "$expected" ] || fail "zumbrel $arguments plays through '$api', not '$expected'"
done
# A JACK server of its own: `auto` plays through it, with no stream on PipeWire.
start_private_jack --no-realtime
program_on_jack() { jack_lsp 2>/dev/null | grep -q '^zumbrel:out_left$'; }
start_program "$program" "$data_dir" --soundfont /usr/share/sounds/sf2/TimGM6mb.sf2
find_window 20
wait_for 10 program_on_jack || fail "zumbrel (no options) is not on the JACK server that runs"
api=$(program_stream_api)
echo "zumbrel (no options) with a JACK server: jack, on PipeWire: ${api:-none}"
[ -z "$api" ] || fail "zumbrel (no options) plays through '$api' beside the JACK server"
click "${bye_button[@]}"
wait_for_exit 10000 || fail "the program still runs after Bye bye (JACK)"
kill -TERM "$jack_pid"
wait_for_process "$jack_pid" 10 || fail "the JACK server did not end"
stop_pipewire
echo "$name: passed"
