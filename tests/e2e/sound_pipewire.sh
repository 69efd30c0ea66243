#!/usr/bin/env bash
# The window program on PipeWire's own API (--audio pipewire) in a private PipeWire session:
# heard on the null sink's monitor, rendering under real-time scheduling, still playing its
# rhythm through changes of the graph's quantum (1024, 128, then the graph's own choice
# again), and back with its sound (and its real-time thread) after all of PipeWire's daemons
# are killed and started again, having said so once.
# Usage: sound_pipewire.sh <zumbrel program> <data folder> <zumbrel-script program>
set -euo pipefail
source "$(dirname "$0")/private_session.sh"
source "$(dirname "$0")/private_pipewire.sh"
read_program_arguments "$1" "$2"
script_program=$(realpath "$3")
judge="$(dirname "$0")/onset_grid.py"

make_rhythm_scene "$script_program"

start_pipewire
start_display
start_program "$program" "$data_dir" --audio pipewire \
    --soundfont /usr/share/sounds/sf2/TimGM6mb.sf2 "$rhythm_scene"
find_window 20
click "${start_button[@]}"
wait_for 10 pipewire_node zumbrel || fail "no stream of the program's in the PipeWire graph"

# The figures of recording $1 (onset_grid.py's line), into the variables of the same names.
figures_of() {
    local line
    line=$(python3 "$judge" "$1" 50) || fail "cannot judge $1"
    echo "$line"
    read -r _ seconds _ _ _ onsets _ longest_gap _ <<<"$line"
}

# The rhythm plays on: notes all along (the scene's own pattern leaves at most 0.9 s between
# two; the longest gap counts the recording's ends too). Dropouts are only printed: at 128
# frames a busy machine makes the graph itself miss cycles, whoever plays, and the recorder,
# a client of the same graph, loses them as well: a 3 s recording may hold only 2.5 s.
playing_on() {
    awk -v s="$seconds" -v o="$onsets" -v g="$longest_gap" \
        'BEGIN { exit !(s >= 2 && o >= 10 && g <= 1500) }'
}

# Waits until a 3 s recording holds the rhythm, at most $2 recordings; $1 names it.
heard_within() {
    local label=$1 tries=$2 try
    for try in $(seq "$tries"); do
        record_raw "$work/$label-$try.raw" 3
        echo -n "$label ($try): "
        figures_of "$work/$label-$try.raw"
        playing_on && return 0
    done
    return 1
}

# The graph's cycle now, in microseconds, as PipeWire's profiler reports it (the most common
# over a second).
graph_cycle_us() {
    (cd "$work" && timeout --signal=INT 1 pw-profiler -o profile.txt >/dev/null 2>&1) || true
    awk '{print $4}' "$work/profile.txt" | sort | uniq -c | sort -rn | awk 'NR == 1 {print $2}'
}

# Whether a thread of the program runs under a real-time policy: the stream's data thread, the
# only one that asks for it.
realtime_thread() {
    ps -L -o cls= -p "$program_pid" | grep -qE 'FF|RR'
}

# The stream's data thread of the connection now is given real-time scheduling.
renders_in_realtime() {
    chrt -f 1 true 2>/dev/null || fail "this machine grants no real-time scheduling: cannot judge"
    wait_for 5 realtime_thread || fail "no thread of the program runs in real time ($1)"
}

heard_within start 8 || fail "the rhythm is not heard after Start"
renders_in_realtime "after Start"

for quantum in 1024 128 0; do
    force_quantum "$quantum"
    if [ "$quantum" -ne 0 ]; then
        expected_us=$((quantum * 1000000 / 48000))
        cycle_us=$(graph_cycle_us)
        awk -v c="${cycle_us:-0}" -v e="$expected_us" 'BEGIN { exit !(c >= e - 5 && c <= e + 5) }' ||
            fail "the graph does not run at $quantum frames (a cycle of ${cycle_us:-?} us)"
    fi
    # The first recording after the change must already hold the rhythm.
    heard_within "quantum-$quantum" 1 || fail "the rhythm does not play on at a quantum of $quantum"
done
grep -q "has gone" "$work/program.log" && fail "a change of quantum was taken for a lost server"

kill_pipewire_daemons
sleep 1
still_running "$display_server" || fail "the X server has ended"
[ -s "$work/status" ] && fail "the program ended with PipeWire's daemons"
# The server comes back alone first and goes again before anything links the program's stream
# (a session that fails while it starts): a stream that never played is no second loss.
run_pipewire_alone
wait_for 10 pipewire_node zumbrel || fail "the program did not reach the server while it started"
kill_pipewire_daemons
run_pipewire_daemons
returned=$(now_ms)
wait_for 10 pipewire_node zumbrel || fail "no stream of the program's 10 s after PipeWire's return"
echo "the program's stream is back $(($(now_ms) - returned)) ms after PipeWire's daemons"
heard_within restart 4 || fail "the rhythm is not heard after PipeWire's return"
# The earlier data thread has ended with its connection: this is the new one's.
renders_in_realtime "after PipeWire's return"

gone_lines=$(grep -c "has gone" "$work/program.log" || true)
[ "$gone_lines" -eq 1 ] || fail "the program said $gone_lines times that the server went away, not once"
grep -q "no PipeWire server" "$work/program.log" && fail "the program said there was no server"
click "${bye_button[@]}"
wait_for_exit 10000 || fail "the program still runs after Bye bye"
[ "$exit_status" -eq 0 ] || fail "status $exit_status after PipeWire came back"
stop_pipewire
echo "$name: passed"
