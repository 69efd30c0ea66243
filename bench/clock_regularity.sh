#!/usr/bin/env bash
# How regular the program's MIDI clock is on a JACK dummy server at small periods, beside a
# bare JACK client sending clock on the same server in the same run (jack_midi_clock, from
# Debian): both recorded by probes on the server's frames, and for each the share of clock
# spacings more than 1 ms off its median. Goal: the program within 3 points of the bare client.
# A server the user runs is never touched.
# usage: bench/clock_regularity.sh [build folder] [seconds] [periods...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build"}
seconds=${2:-20}
shift $(($# < 2 ? $# : 2))
periods=("$@")
[ ${#periods[@]} -gt 0 ] || periods=(128 256)
name=clock_regularity
source "$root/tests/e2e/private_session.sh"
source "$root/tests/e2e/sync_session.sh"
read_program_arguments "$build/bin/zumbrel" "$root/data"
program_in_realtime
probe_program="$build/bin/jack_probe"
command -v jack_midi_clock >/dev/null || fail "jack_midi_clock is not installed"
name_private_jack
export PULSE_SERVER="unix:$work/no-pulse-server"

regularity() {
    /usr/bin/python3 - "$1" <<'EOF'
import statistics, sys
rate, frames = 48000, []
for line in open(sys.argv[1]):
    parts = line.split()
    if parts[0] == "period":
        rate = int(parts[2])
    elif parts[0] == "midi" and parts[2].upper() == "F8":
        frames.append(int(parts[3]))
spacing = [(b - a) * 1e3 / rate for a, b in zip(frames, frames[1:])]
if len(spacing) < 50:
    sys.exit(f"only {len(spacing)} clock spacings")
median = statistics.median(spacing)
off = sum(1 for s in spacing if abs(s - median) > 1.0)
print(f"{off} of {len(spacing)} spacings off by more than 1 ms ({100 * off / len(spacing):.1f} %), "
      f"median {median:.3f} ms, SD {statistics.pstdev(spacing):.3f} ms")
EOF
}

start_display
for period in "${periods[@]}"; do
    realtime=--no-realtime
    chrt -f 10 true 2>/dev/null && realtime=--realtime
    jackd "$realtime" -S -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p "$period" \
        >"$work/jackd.log" 2>&1 &
    jack=$!
    track "$jack"
    wait_for 15 jack_lsp || fail "the JACK dummy server did not come up"
    start_named_probe bare_probe
    start_named_probe toy_probe
    jack_midi_clock -b 120 -B bare_probe:midi_in >"$work/leader.log" 2>&1 &
    leader=$!
    track "$leader"
    start_program "$program" "$data_dir" --audio jack --clock --no-synth \
        --midi-connect toy_probe:midi_in
    find_window
    wait_for 10 connected zumbrel:midi_out toy_probe:midi_in || fail "midi_out is not connected"
    sleep 1
    echo play | jack_transport >/dev/null 2>&1
    click "${start_button[@]}"
    sleep "$seconds"
    click "${start_button[@]}"
    echo stop | jack_transport >/dev/null 2>&1
    kill -TERM "$program_pid" "$leader"
    wait_for_process "$program_pid" 5 || fail "the program did not end"
    kill -TERM "$bare_probe_pid" "$toy_probe_pid"
    wait_for_process "$bare_probe_pid" 5 || fail "a probe did not end"
    wait_for_process "$toy_probe_pid" 5 || fail "a probe did not end"
    kill -TERM "$jack"
    wait_for_process "$jack" 10 || fail "the JACK server did not end"
    late=$(/usr/bin/python3 -c "
import sys; sys.path.insert(0, '$root/tests/e2e')
from link_check import ProbeRecord
print(len(ProbeRecord('$work/bare_probe.out').late_frames))")
    echo "--- $period frames ($late late cycles of the server)"
    echo "bare client: $(regularity "$work/bare_probe.out")"
    echo "program:     $(regularity "$work/toy_probe.out")"
done
