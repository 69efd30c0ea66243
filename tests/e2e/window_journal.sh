#!/usr/bin/env bash
# A window session driven by real clicks and keys, with --journal and --record: played back
# by zumbrel-script --replay, the journal gives the same messages at the same times as the
# recording, and a journal cut off by a crash plays back what came before it.
# Usage: window_journal.sh <zumbrel> <data folder> <zumbrel-script>
set -euo pipefail
source "$(dirname "$0")/private_session.sh"
read_program_arguments "$@"
script_program=$(realpath "$3")

start_display
journal="$work/session.journal"
start_program "$program" "$data_dir" --journal "$journal" --record "$work/recorded.mid"
find_window
click "${seed_button[@]}"
click "${instrument_bar[@]}"
click "${start_button[@]}"
sleep 1.5
click "${chord_button[@]}"
click "${tempo_strip[@]}"
sleep 1
click "${clear_button[@]}"
keys ctrl+z
click "${solo_button[@]}"
click 300 100 3 # an erase box
sleep 1
keys space # stop
sleep 0.3
keys space # and start again
sleep 1
click "${bye_button[@]}"
wait_for_exit 5000 || fail "Bye bye did not end the program"
[ "$exit_status" -eq 0 ] || fail "the session ended with status $exit_status"

(cd "$data_dir" && "$script_program" --replay "$journal" --mid "$work/replayed.mid") \
    >"$work/replay.log" 2>&1 || fail "the replay failed: $(tail -n 3 "$work/replay.log")"
/usr/bin/python3 - "$(dirname "$0")/../support" "$work/recorded.mid" "$work/replayed.mid" <<'PYTHON' ||
import sys
sys.path.insert(0, sys.argv[1])
from midi_reading import channel_messages
recorded, replayed = channel_messages(sys.argv[2]), channel_messages(sys.argv[3])
notes = [m for _, m in recorded if m[0] & 0xF0 == 0x90 and m[2] > 0]
assert len(notes) > 20, f"only {len(notes)} notes were recorded"
for i, (a, b) in enumerate(zip(recorded, replayed)):
    assert a == b, f"message {i}: recorded {a}, replayed {b}"
assert len(recorded) == len(replayed), f"{len(recorded)} recorded, {len(replayed)} replayed"
PYTHON
    fail "the replay differs from the recording"
cmp -s "$work/recorded.mid" "$work/replayed.mid" || fail "the two MIDI files differ"

# The journal of a session that ended without warning: everything up to its last line plays.
head -c -20 "$journal" >"$work/cut.journal"
(cd "$data_dir" && "$script_program" --replay "$work/cut.journal") >"$work/cut.log" 2>&1 ||
    fail "a cut journal did not play: $(tail -n 3 "$work/cut.log")"
grep -q "midi " "$work/cut.log" || fail "the cut journal played nothing"
echo "$name: passed"
