#!/usr/bin/env bash
# Scene files in the real window: a scene opened at start names the window; Ctrl+Shift+S and
# Ctrl+O go through the file dialogs; undo and redo of Seed and Clear bring every pixel back;
# a bad file at start ends the program with one line and no window; SIGTERM writes the
# autosave that --resume opens.
# Usage: window_scenes.sh <zumbrel> <data folder> <zumbrel-script>
set -euo pipefail
source "$(dirname "$0")/private_session.sh"
read_program_arguments "$@"
script_program=$(realpath "$3")
playfield=337x242+40+8

start_display
scenes="$work/scenes"
mkdir -p "$scenes"

# A scene made headless: blocks, moved balls, then stopped, so that nothing moves once opened.
(cd "$data_dir" && printf 'click Command8\nclick Command1\nticks 30\nclick Command1\nsave %s\n' \
    "$scenes/made.zumbrel" | "$script_program") >/dev/null || fail "zumbrel-script could not save"

# Opened at start, the window carries its name; saved under a new name, the same file.
start_program "$program" "$data_dir" "$scenes/made.zumbrel"
wait_for_window 15 "^made — Zumbrel! : A Sound Toy" || fail "no window named after the scene"
find_window
keys ctrl+shift+s
answer_file_dialog "Save the scene" "$scenes/copy.zumbrel"
wait_for 5 test -s "$scenes/copy.zumbrel" || fail "Ctrl+Shift+S wrote nothing"
cmp -s "$scenes/made.zumbrel" "$scenes/copy.zumbrel" || fail "the saved scene differs from the opened one"

# Cleared, then opened again with Ctrl+O: saved once more, still the same scene.
click "${clear_button[@]}"
keys ctrl+o
answer_file_dialog "Open a scene" "$scenes/copy.zumbrel"
keys ctrl+shift+s
answer_file_dialog "Save the scene" "$scenes/again.zumbrel"
wait_for 5 test -s "$scenes/again.zumbrel" || fail "the second save wrote nothing"
cmp -s "$scenes/made.zumbrel" "$scenes/again.zumbrel" || fail "Ctrl+O did not bring the scene back"

# Undo and redo from the keyboard, seen on the screen.
click "${seed_button[@]}"
sleep 0.3
screenshot "$work/seeded.png"
click "${clear_button[@]}"
sleep 0.3
screenshot "$work/cleared.png"
[ "$(count_changed "$work/seeded.png" "$work/cleared.png" "$playfield")" -gt 1000 ] ||
    fail "Clear changed almost nothing"
keys ctrl+z
sleep 0.3
screenshot "$work/undone.png"
# The blocks come back; the balls are drawn whole where they stand, over whatever lies there.
[ "$(count_changed "$work/seeded.png" "$work/undone.png" "$playfield")" -lt 200 ] ||
    fail "Ctrl+Z did not bring back the seeded field"
keys ctrl+y
sleep 0.3
screenshot "$work/redone.png"
[ "$(count_changed "$work/cleared.png" "$work/redone.png" "$playfield")" -eq 0 ] ||
    fail "Ctrl+Y did not clear the field again"
keys ctrl+z
click "${seed_button[@]}"
sleep 0.3
screenshot "$work/seeded_twice.png"
keys ctrl+z
sleep 0.3
screenshot "$work/seed_undone.png"
[ "$(count_changed "$work/seeded.png" "$work/seed_undone.png" "$playfield")" -lt 200 ] ||
    fail "Ctrl+Z did not take the second Seed back"
keys ctrl+shift+z
sleep 0.3
screenshot "$work/seed_redone.png"
[ "$(count_changed "$work/seeded_twice.png" "$work/seed_redone.png" "$playfield")" -lt 200 ] ||
    fail "Ctrl+Shift+Z did not bring the second Seed back"
click "${bye_button[@]}"
wait_for_exit 5000 || fail "Bye bye did not end the program"
[ "$exit_status" -eq 0 ] || fail "the session ended with status $exit_status"

# A bad file at start: status 1, one line naming it and what is wrong, and no window.
printf '{"format": "zumbrel-scene", "version": 9}\n' >"$scenes/later.zumbrel"
start_program "$program" "$data_dir" "$scenes/later.zumbrel"
wait_for_exit 5000 || fail "the program ran on with a bad scene"
[ "$exit_status" -eq 1 ] || fail "a bad scene at start gave status $exit_status, not 1"
[ "$(wc -l <"$work/program.log")" -eq 1 ] || fail "not one line: $(cat "$work/program.log")"
grep -q "^zumbrel: $scenes/later.zumbrel: version: .*version 9" "$work/program.log" ||
    fail "the line does not name the file and its version: $(cat "$work/program.log")"
main_window_exists && fail "a window appeared for a bad scene"

# SIGTERM while playing writes the autosave; --resume opens it.
autosave="$XDG_STATE_HOME/zumbrel/autosave.zumbrel"
start_program "$program" "$data_dir"
find_window
click "${seed_button[@]}"
click "${start_button[@]}"
sleep 1
kill -s TERM "$program_pid"
wait_for_exit 5000 || fail "the program still runs after SIGTERM"
[ "$exit_status" -eq 0 ] || fail "SIGTERM gave status $exit_status"
[ -s "$autosave" ] || fail "SIGTERM left no autosave in $autosave"
cp "$autosave" "$work/first.autosave"
start_program "$program" "$data_dir" --resume --journal "$work/resumed.journal"
find_window
click "${bye_button[@]}"
wait_for_exit 5000 || fail "the resumed session did not end"
/usr/bin/python3 - "$work/first.autosave" "$work/resumed.journal" "$autosave" <<'PYTHON' ||
import json, sys
autosave = json.load(open(sys.argv[1]))
opened = json.loads(open(sys.argv[2]).readlines()[1])
assert opened["kind"] == "open" and opened["file"] == sys.argv[3], opened.get("kind")
assert opened["scene"] == autosave, "the scene opened differs from the autosave"
assert autosave["timer"]["enabled"], "the autosave is not of the running session"
PYTHON
    fail "--resume did not open the autosave"
echo "$name: passed"
