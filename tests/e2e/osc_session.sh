#!/usr/bin/env bash
# The real program driven only by OSC (liblo's oscsend), inside a private network namespace:
# start, tempo, instrument, scale, blocks drawn and undone, recorded with --journal and
# --record; zumbrel-script --replay plays the journal back to the same MIDI file, byte for
# byte. /zumbrel/state and /zumbrel/subscribe answer as the README says (oscdump listens).
# Wrong addresses, types and ranges and malformed packets (bad padding, cut short, strings
# without end, a bundle) are ignored with one line for each kind of fault; a flood of 100,000
# messages in 5 s leaves the program answering, its memory flat, and says once that some were
# dropped if any were, and the ticks keep their pace through it. Nothing of it listens beyond
# 127.0.0.1.
# usage: osc_session.sh <zumbrel program> <data folder> <zumbrel-script program>
set -euo pipefail
source "$(dirname "$0")/sync_session.sh"
enter_private_network "$0" "$@"
source "$(dirname "$0")/private_session.sh"
read_program_arguments "$@"
script_program=$(realpath "$3")
port=9000
reply_port=9001

send() { oscsend 127.0.0.1 "$port" "$@"; }
rss_kib() { awk '/^VmRSS/ { print $2 }' "/proc/$program_pid/status"; }
ignored_lines() { grep -c "zumbrel: OSC: ignoring" "$work/program.log" || true; }

start_display
journal="$work/session.journal"
start_program "$program" "$data_dir" --audio none --osc "$port" --journal "$journal" \
    --record "$work/recorded.mid"
find_window
# Listening on loopback alone.
ss -lun | grep -q "127.0.0.1:$port" || fail "OSC does not listen on 127.0.0.1:$port"
ss -lun | grep -qE "(0\.0\.0\.0|\*|\[::\]):$port" && fail "OSC listens beyond 127.0.0.1"

oscdump -L "$reply_port" >"$work/dump.out" 2>"$work/oscdump.log" &
track $!
sleep 0.3
send /zumbrel/subscribe i "$reply_port"
sleep 0.2

# --- a session driven only by OSC ----------------------------------------------------------
send /zumbrel/seed
send /zumbrel/voice/1/instrument i 40
send /zumbrel/scale s minor
send /zumbrel/tempo f 0.6
send /zumbrel/start
sleep 1.5
send /zumbrel/playfield ii 100 80
send /zumbrel/playfield ii 200 120
send /zumbrel/undo
send /zumbrel/voice/2/chord i 1
sleep 1

# What the subscription sent, before anything was asked of /zumbrel/state.
cp "$work/dump.out" "$work/subscribed.out"
grep -q " /zumbrel/voice/1/instrument f" "$work/subscribed.out" || fail "no change of the instrument reached the subscriber"
grep -q " /zumbrel/scale/minor i 1" "$work/subscribed.out" || fail "no change of the scale reached the subscriber"
grep -q " /zumbrel/start i 1" "$work/subscribed.out" || fail "Start did not reach the subscriber"
grep -q " /zumbrel/note iii [1-3] [0-9]* [0-9]*" "$work/subscribed.out" || fail "no notes reached the subscriber"
send /zumbrel/state i "$reply_port"
sleep 0.5
[ "$(grep -c " /zumbrel/voice/2/chord i 1" "$work/dump.out")" -ge 2 ] ||
    fail "/zumbrel/state did not answer with the chord's value"
for address in tempo key offset conductor/speed voice/3/volume voice/1/solo scale/major; do
    grep -q " /zumbrel/$address " "$work/dump.out" || fail "/zumbrel/state did not give /zumbrel/$address"
done
[ "$(ignored_lines)" -eq 0 ] || fail "good messages were refused: $(grep OSC "$work/program.log")"

# --- bad input: a table of wrong messages and malformed packets -----------------------------
for round in 1 2 3; do
    send /zumbrel/nothing
    send /zumbrel/quit
    send /zumbrel/tempo s fast
    send /zumbrel/tempo f 7.5
    send /zumbrel/voice/1/instrument i 500
    send /zumbrel/scale s "$(head -c 3000 /dev/zero | tr '\0' x)"
    send /zumbrel/playfield ii -5 10
    send /zumbrel/state s /etc/passwd
    python3 - "$port" <<'PYTHON'
import socket, struct, sys
def pad(b):
    b += b"\0"
    return b + b"\0" * (-len(b) % 4)
good = pad(b"/zumbrel/tempo") + pad(b",f") + struct.pack(">f", 0.5)
packets = [
    b"", b"/", good[:-2],
    b"/zum" + pad(b",f") + struct.pack(">f", 0.5),
    pad(b"/zumbrel/tempo") + b",f\0" + struct.pack(">f", 0.5),
    pad(b"/zumbrel/tempo") + pad(b",s") + b"x" * 3000,
    pad(b"/zumbrel/tempo") + pad(b",ffffffffffffffff"),
    pad(b"/zumbrel/tempo") + pad(b",b") + struct.pack(">i", 1 << 30),
    pad(b"#bundle") + b"\0" * 8 + struct.pack(">i", len(good)) + good,
    b"\xff" * 9000,
]
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
for p in packets:
    s.sendto(p, ("127.0.0.1", int(sys.argv[1])))
PYTHON
done
sleep 0.5
still_running "$program_pid:$(start_time_of "$program_pid")" || fail "bad input ended the program"
lines=$(ignored_lines)
[ "$lines" -ge 4 ] && [ "$lines" -le 5 ] ||
    fail "bad input gave $lines lines, not one for each kind of fault: $(grep OSC "$work/program.log")"

# --- a flood: 100,000 messages in 5 s -------------------------------------------------------
rss_before=$(rss_kib)
python3 - "$port" <<'PYTHON'
import socket, struct, sys, time
def pad(b):
    b += b"\0"
    return b + b"\0" * (-len(b) % 4)
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
address = ("127.0.0.1", int(sys.argv[1]))
start = time.monotonic()
for n in range(100_000):
    s.sendto(pad(b"/zumbrel/voice/3/volume") + pad(b",f") + struct.pack(">f", (n % 128) / 127), address)
    if n % 2000 == 1999:
        ahead = start + (n + 1) / 20_000 - time.monotonic()
        if ahead > 0:
            time.sleep(ahead)
PYTHON
sleep 1
rss_after=$(rss_kib)
[ $((rss_after - rss_before)) -lt 8192 ] ||
    fail "the flood grew the program by $((rss_after - rss_before)) KiB"
[ "$(grep -c "some were dropped" "$work/program.log" || true)" -le 1 ] || fail "dropped messages were said more than once"
: >"$work/dump.out"
send /zumbrel/state i "$reply_port"
wait_for 5 grep -q " /zumbrel/tempo f" "$work/dump.out" || fail "the program no longer answers after the flood"

click "${bye_button[@]}"
wait_for_exit 5000 || fail "Bye bye did not end the program"
[ "$exit_status" -eq 0 ] || fail "the session ended with status $exit_status"

# --- the journal plays back to the same MIDI file -----------------------------------------
(cd "$data_dir" && "$script_program" --replay "$journal" --mid "$work/replayed.mid") \
    >"$work/replay.log" 2>&1 || fail "the replay failed: $(tail -n 3 "$work/replay.log")"
cmp -s "$work/recorded.mid" "$work/replayed.mid" || fail "the replayed MIDI file differs from the recording"
grep -q '"control":"Picture1"' "$journal" || fail "the blocks drawn over OSC are not in the journal"

# The ticks kept their pace through the flood: the ticks run per second between its first and
# last action against those between Start and the flood, both read from the journal (each
# action notes the ticks run before it and its moment).
/usr/bin/python3 - "$journal" <<'PYTHON' || fail "the flood held up the ticks"
import json, sys
entries = []
for line in open(sys.argv[1]):
    try:
        entries.append(json.loads(line))
    except ValueError:
        pass
routes = [e for e in entries if e.get("kind") in ("click", "mousedown")]
start = next(e for e in routes if e.get("control") == "Command1")
flood = [e for e in routes if e.get("control") == "Picture4" and e.get("index") == 2]
if len(flood) < 20:
    sys.exit(f"only {len(flood)} actions of the flood were journalled: too few to judge")
def rate(a, b):
    return (b["tick"] - a["tick"]) / ((b["at"] - a["at"]) / 1e9)
before, during = rate(start, flood[0]), rate(flood[0], flood[-1])
print(f"ticks per second: {before:.2f} before the flood, {during:.2f} during it "
      f"({len(flood)} actions of the flood applied)")
sys.exit(0 if during >= 0.9 * before else "the ticks slowed down during the flood")
PYTHON
echo "$name: passed"
