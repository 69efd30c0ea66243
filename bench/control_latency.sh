#!/usr/bin/env bash
# Prints how long a control takes from outside to the toy's ports, p50 and p99 in ms, beside
# the mouse path measured the same way (its ratio to the mouse in brackets): from a CC sent by
# a JACK client, and from an OSC message, to the change seen on control_out, and to the first
# message on midi_out that follows from it (the instrument bar's program change, which leaves
# as a note does, at the moment of the action); and from an xdotool click on the same bar.
# Everything runs on a private display and JACK dummy server inside a private network
# namespace; times are JACK's clock (CLOCK_MONOTONIC_RAW) throughout, read when the JACK
# client's process thread wakes (so a port's latency counts to the cycle that carries it). Goal: p99 within one
# tick (the tempo's interval) plus 2 ms.
# usage: bench/control_latency.sh [build folder] [samples per path (60)]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-"$root/build"}")
samples=${2:-60}
source "$root/tests/e2e/sync_session.sh"
enter_private_network "$0" "$@"
source "$root/tests/e2e/private_session.sh"
program="$build/bin/zumbrel"
controller_program="$build/bin/jack_controller"
data_dir="$root/data"
export XDG_CONFIG_HOME="$work/config"
export PULSE_SERVER="unix:$work/no-pulse-server"
mkdir -p "$XDG_CONFIG_HOME/zumbrel"
cat >"$XDG_CONFIG_HOME/zumbrel/controller.json" <<'JSON'
{"bindings": [{"control": "voice 1 instrument", "cc": 20, "channel": 1},
              {"control": "voice 1 chord", "cc": 21, "channel": 1}]}
JSON

name_private_jack
start_private_jack --no-realtime
start_display
mkfifo "$work/to_controller"
"$controller_program" ctl --woke <"$work/to_controller" >"$work/controller.out" 2>"$work/controller.log" &
track $!
controller_pid=$!
exec 7>"$work/to_controller"
wait_for 10 grep -q ready "$work/controller.out" || fail "the controller did not start"
start_program "$program" "$data_dir" --audio jack --no-synth --no-autoconnect \
    --midi-connect ctl:notes_in --osc 9000
find_window
wait_for 10 jack_lsp zumbrel:control_out || fail "no port zumbrel:control_out"
jack_connect ctl:midi_out zumbrel:midi_in
jack_connect zumbrel:control_out ctl:feedback_in
# The balls run at a tick of 50 ms, so that the ticks' own work is there beside the controls'.
oscsend 127.0.0.1 9000 /zumbrel/tempo i 50
click "${seed_button[@]}"
keys space
sleep 1

now_us() { python3 -c 'import time; print(time.clock_gettime_ns(time.CLOCK_MONOTONIC_RAW) // 1000)'; }
: >"$work/osc.times"
: >"$work/mouse.times"
left=$((instrument_bar[0] - 70))
for n in $(seq "$samples"); do
    value=$((20 + (n % 2) * 60))
    echo "cc 1 20 $value" >&7
    sleep 0.12
    echo "cc 1 21 127" >&7
    sleep 0.06
    echo "cc 1 21 0" >&7
    sleep 0.12
    python3 - "$((30 + (n % 2) * 50))" >>"$work/osc.times" <<'PYTHON'
import socket, struct, sys, time
def pad(b):
    b += b"\0"
    return b + b"\0" * (-len(b) % 4)
packet = pad(b"/zumbrel/voice/1/instrument") + pad(b",i") + struct.pack(">i", int(sys.argv[1]))
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
print(time.clock_gettime_ns(time.CLOCK_MONOTONIC_RAW) // 1000)
s.sendto(packet, ("127.0.0.1", 9000))
PYTHON
    sleep 0.12
    x=$((left + (n % 2) * 80))
    now_us >>"$work/mouse.times"
    xdotool mousemove $((window_x + x)) $((window_y + instrument_bar[1])) click 1
    sleep 0.12
done
sleep 0.5
kill -TERM "$program_pid"
wait_for_process "$program_pid" 10 || true
exec 7>&-
kill -TERM "$controller_pid"
wait_for_process "$controller_pid" 5 || true

python3 - "$work/controller.out" "$work/osc.times" "$work/mouse.times" <<'PYTHON'
import sys
events = [line.split() for line in open(sys.argv[1]) if line.startswith(("sent", "feedback", "note"))]
events = sorted((int(usec), kind, data) for kind, usec, data in events)
events = [(kind, usec, data) for usec, kind, data in events]
def first(after, kind, prefix):
    for k, usec, data in events:
        if k == kind and usec >= after and data.startswith(prefix):
            return usec - after
    return None
def figures(starts, kind, prefix):
    found = sorted(d for d in (first(s, kind, prefix) for s in starts) if d is not None and d < 500_000)
    if len(found) < 20:
        return None
    return found[len(found) // 2] / 1000, found[min(len(found) - 1, int(len(found) * 0.99))] / 1000, len(found)
cc_bar = [usec for kind, usec, data in events if kind == "sent" and data[:4] == "b014"]
cc_toggle = [usec for kind, usec, data in events if kind == "sent" and data == "b0157f"]
osc = [int(line) for line in open(sys.argv[2])]
mouse = [int(line) for line in open(sys.argv[3])]
rows = [
    ("CC -> control_out", figures(cc_toggle, "feedback", "b015")),
    ("CC -> midi_out", figures(cc_bar, "note", "c1")),
    ("OSC -> control_out", figures(osc, "feedback", "b014")),
    ("OSC -> midi_out", figures(osc, "note", "c1")),
    ("mouse -> control_out", figures(mouse, "feedback", "b014")),
    ("mouse -> midi_out", figures(mouse, "note", "c1")),
]
mouse_p = {"control_out": rows[4][1], "midi_out": rows[5][1]}
goal = 50 + 2  # one tick plus 2 ms
print(f"{'path':22} {'p50 ms':>8} {'p99 ms':>8} {'n':>4}  (p50, p99 / mouse)  p99 within {goal} ms")
failed = False
for name, got in rows:
    if got is None:
        print(f"{name:22} too few samples to judge")
        failed = True
        continue
    base = mouse_p[name.split()[-1]]
    ratio = f"({got[0] / base[0]:.2f}, {got[1] / base[1]:.2f})" if base else ""
    print(f"{name:22} {got[0]:8.2f} {got[1]:8.2f} {got[2]:4d}  {ratio:14}  {'yes' if got[1] <= goal else 'no'}")
sys.exit(1 if failed else 0)
PYTHON
