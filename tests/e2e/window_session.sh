#!/usr/bin/env bash
# One session with the real program on a private X display, checked on screenshots: the
# window appears with a black playfield under the intro text; clicks on the intro step its
# pages; a left click on the playfield draws a block; "Start" sets four balls moving; "Seed"
# scatters coloured blocks; "Clear" blackens the playfield; "Bye bye" ends the program at once.
set -euo pipefail
source "$(dirname "$0")/private_session.sh"
read_program_arguments "$@"

# Window coordinates in pixels, from the layout in twips (15 to a pixel).
playfield=333x238+42+10     # inner area of the playfield box
above_intro=333x16+42+10    # the playfield's strip above the intro label
intro=281x201+66+26         # the intro label
intro_centre=(206 126)
playfield_centre=(208 129)

take() {
    local file
    file=$(mktemp "$work/shot-XXXXXX.png")
    screenshot "$file"
    echo "$file"
}

# Takes screenshots until `$@ <screenshot>` succeeds, for at most 5 s; prints the last one.
wait_for_screen() {
    local deadline=$((SECONDS + 5)) file
    while :; do
        file=$(take)
        if "$@" "$file"; then
            echo "$file"
            return 0
        fi
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

start_display
start_program "$program" "$data_dir"
find_window

# --- start-up: black playfield under the intro text ------------------------------------------
first=$(take)
[ "$(count_colours "$first" "$above_intro")" -eq 1 ] &&
    [ "$(count_not_black "$first" "$above_intro")" -eq 0 ] ||
    fail "the playfield above the intro is not plain black"
[ "$(count_colour "$first" "$intro" "#FFC0FF")" -gt 100 ] ||
    fail "the intro text is not shown in its pink"

# --- the intro label steps its pages, then hides ---------------------------------------------
page=$first
for step in 1 2 3; do
    click "${intro_centre[@]}"
    changed() { [ "$(count_changed "$page" "$1" "$intro")" -gt 50 ]; }
    page=$(wait_for_screen changed) || fail "intro click $step did not change the page"
done
click "${intro_centre[@]}"
all_black() { [ "$(count_not_black "$1" "$playfield")" -eq 0 ]; }
wait_for_screen all_black >/dev/null || fail "the fourth intro click did not hide the label"

# --- a left click on the playfield draws a block --------------------------------------------
click "${playfield_centre[@]}"
has_block() { [ "$(count_not_black "$1" "$playfield")" -gt 100 ] && [ "$(count_colours "$1" "$playfield")" -ge 4 ]; }
block=$(wait_for_screen has_block) || fail "a left click on the playfield drew no block"
block_pixels=$(count_not_black "$block" "$playfield")

# --- Start: four balls appear and move ------------------------------------------------------
click "${start_button[@]}"
four_balls() {
    local colour
    for colour in "#FF0000" "#00FF00" "#00FFFF" "#FFFFFF"; do
        [ "$(count_colour "$1" "$playfield" "$colour")" -gt 20 ] || return 1
    done
}
running=$(wait_for_screen four_balls) || fail "Start did not bring four balls up"
moved() { [ "$(count_changed "$running" "$1" "$playfield")" -gt 20 ]; }
wait_for_screen moved >/dev/null || fail "the balls do not move"
click "${start_button[@]}" # Stop

# --- Seed: coloured blocks ------------------------------------------------------------------
stopped=$(take)
stopped_pixels=$(count_not_black "$stopped" "$playfield")
click "${seed_button[@]}"
seeded() {
    [ "$(count_not_black "$1" "$playfield")" -gt $((stopped_pixels + 1000)) ] &&
        [ "$(count_colours "$1" "$playfield")" -gt 30 ]
}
wait_for_screen seeded >/dev/null ||
    fail "Seed did not add coloured blocks (before: $stopped_pixels, block: $block_pixels)"

# --- Clear: black again, balls included -----------------------------------------------------
click "${clear_button[@]}"
wait_for_screen all_black >/dev/null || fail "Clear left the playfield coloured"

# --- Bye bye: the program ends at once with status 0 -----------------------------------------
click "${bye_button[@]}"
wait_for_exit 1000 || fail "the program still runs 1 s after Bye bye"
[ "$exit_status" -eq 0 ] || fail "the program ended with status $exit_status after Bye bye"
echo "$name: passed"
