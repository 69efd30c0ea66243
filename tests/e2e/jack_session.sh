#!/usr/bin/env bash
# The program as a JACK client, against a private JACK server with the dummy back end and a
# probe client of the project's own: the MIDI port carries the recording's words at their
# times on the voices' channels, MIDI clock runs between Start and Stop at the ticks per beat
# given, the audio ports sound (or, with --no-synth, stay silent); a port connected the moment
# it appears works while the SoundFont still loads; the clocks keep their places when the
# buffer size changes; when the server goes away the program runs on and says so once.
# usage: jack_session.sh <zumbrel program> <data folder> <jack_probe program>
set -euo pipefail
source "$(dirname "$0")/private_session.sh"
read_program_arguments "$@"
probe_program=$(realpath "$3")
checker="$(dirname "$0")/jack_check.py" # run by Debian's Python, which has python3-mido


start_probe() {
    "$probe_program" zumbrel_probe >"$work/probe.out" 2>"$work/probe.log" &
    probe_pid=$!
    track "$probe_pid"
    wait_for 10 grep -q ready "$work/probe.out" || fail "the probe did not start"
}


# One session: Start, three seconds of play, Stop, Bye bye; options follow.
play_session() {
    # The small SoundFont loads in well under the second allowed for it below.
    rm -f "$work/take.journal"
    start_program "$program" "$data_dir" --audio jack --clock --record "$work/take.mid" \
        --journal "$work/take.journal" --midi-connect zumbrel_probe:midi_in \
        --soundfont /usr/share/sounds/sf2/TimGM6mb.sf2 "$@"
    find_window
    wait_for 10 jack_lsp zumbrel:out_left || fail "no port zumbrel:out_left"
    # Retried: a connection request made while the program connects its own ports can fail.
    wait_for 5 connect_port zumbrel:out_left zumbrel_probe:in_left || fail "cannot connect out_left"
    wait_for 5 connect_port zumbrel:out_right zumbrel_probe:in_right ||
        fail "cannot connect out_right"
    sleep 1 # the SoundFont loads
    click "${start_button[@]}"
    sleep 3
    click "${start_button[@]}"
    sleep 0.5
    click "${bye_button[@]}"
    wait_for_exit 5000 || fail "the program still runs after Bye bye"
    [ "$exit_status" -eq 0 ] || fail "status $exit_status"
    kill -TERM "$probe_pid"
    wait_for_process "$probe_pid" 5 || fail "the probe did not end"
}

start_display
# Synchronous, so that every client finishes its cycle before the next one starts (the probe
# loses no events to a cycle it was late for), and with real-time scheduling where the machine
# grants it, as JACK is run for music.
realtime=--no-realtime
chrt -f 10 true 2>/dev/null && realtime=--realtime
start_private_jack "$realtime" -S

# --- the synthesiser and the MIDI port ------------------------------------------------------
start_probe
start_program "$program" "$data_dir" --audio jack
find_window
wait_for 10 jack_lsp zumbrel:midi_out || fail "no port zumbrel:midi_out"
wait_for 10 connected zumbrel:out_left system:playback_1 ||
    fail "out_left is not connected to the system playback"
wait_for 10 connected zumbrel:out_right system:playback_2 ||
    fail "out_right is not connected to the system playback"
click "${bye_button[@]}"
wait_for_exit 5000 || fail "the program still runs after Bye bye"
kill -TERM "$probe_pid"
wait_for_process "$probe_pid" 5 || fail "the probe did not end"

start_probe
play_session
/usr/bin/python3 "$checker" "$work/probe.out" "$work/take.mid" synth \
    --journal "$work/take.journal" || fail "with the synthesiser"

# --- --no-synth: only the MIDI port plays; --no-autoconnect leaves the audio ports alone; ----
# --- the voices on other channels, and five ticks to the beat (4.8 clocks to a tick) --------
start_probe
play_session --no-synth --no-autoconnect --channels 10,11,16 --ticks-per-beat 5
/usr/bin/python3 "$checker" "$work/probe.out" "$work/take.mid" no-synth --channels 10,11,16 \
    --ticks-per-beat 5 --journal "$work/take.journal" || fail "with --no-synth"

# --- ports connected the moment they appear: the large SoundFont still loads, yet the client
# --- is already active and midi_out carries the notes ---------------------------------------
start_probe
start_program "$program" "$data_dir" --audio jack --record "$work/take.mid" \
    --soundfont /usr/share/sounds/sf3/MuseScore_General_Lite.sf3
port_there() { jack_lsp | grep -qx "$1"; }
until port_there zumbrel:midi_out; do sleep 0.002; done
jack_connect zumbrel:midi_out zumbrel_probe:midi_in ||
    fail "midi_out could not be connected the moment it appeared"
find_window
click "${start_button[@]}"
sleep 2
click "${start_button[@]}"
click "${bye_button[@]}"
wait_for_exit 5000 || fail "the program still runs after Bye bye"
kill -TERM "$probe_pid"
wait_for_process "$probe_pid" 5 || fail "the probe did not end"
notes=$(awk '$1 == "midi" && $3 ~ /^9/ && substr($3, 5, 2) != "00"' "$work/probe.out" | wc -l)
[ "$notes" -gt 0 ] || fail "no note reached the port connected as it appeared"
echo "$notes notes through the port connected as it appeared"

# --- the buffer size changes while playing: the clocks keep their places -----------------------
start_probe
start_program "$program" "$data_dir" --audio jack --clock --midi-connect zumbrel_probe:midi_in \
    --soundfont /usr/share/sounds/sf2/TimGM6mb.sf2 --no-autoconnect
find_window
sleep 1
click "${start_button[@]}"
sleep 1.5
jack_bufsize 1024 >/dev/null || fail "jack_bufsize could not change the buffer size"
sleep 3
click "${start_button[@]}"
click "${bye_button[@]}"
wait_for_exit 5000 || fail "the program still runs after Bye bye"
kill -TERM "$probe_pid"
wait_for_process "$probe_pid" 5 || fail "the probe did not end"
/usr/bin/python3 "$(dirname "$0")/jack_clock_check.py" "$work/probe.out" 2 ||
    fail "after the buffer size changed"
jack_bufsize 256 >/dev/null

# --- the server goes away --------------------------------------------------------------------
start_program "$program" "$data_dir" --audio jack
find_window
click "${start_button[@]}"
kill -TERM "$jack_pid"
wait_for_process "$jack_pid" 10 || fail "the JACK server did not end"
sleep 1
[ -s "$work/status" ] && fail "the program ended with the JACK server"
[ "$(grep -c "JACK server has gone" "$work/program.log")" -eq 1 ] ||
    fail "the program did not say once that the server went away"
click "${bye_button[@]}"
wait_for_exit 5000 || fail "the program still runs after Bye bye"
[ "$exit_status" -eq 0 ] || fail "status $exit_status after the server went away"
echo "$name: passed"
