# Sourced by the figures: the script lines (without Start) that set up the loudest scene a user
# reaches in a few clicks: three voices of five-note string chords at full volume at the
# fastest tempo.
worst_case_setup() {
    local voice
    for voice in 0 1 2; do
        # x 603 of the instrument bar is program 48; the right button on "vol" fades up to 127.
        printf 'mousedown Picture3 %d 1 603 0\nclick Command7 %d\nmousedown vol %d 2 0 0\n' \
            "$voice" "$voice" "$voice"
    done
    # The right end of the tempo strip: 13 ms a tick.
    printf 'mousedown Picture12 1 1394 10\n'
}
