#!/usr/bin/env bash
# Both real programs answer --help, --version and bad command lines without opening a window,
# and find their data files in the given folder alone, or else in the current directory or the
# source tree, or say where they looked.
# Arguments: <zumbrel> <zumbrel-script> <data folder> <version>
set -euo pipefail
name=$(basename "$0" .sh)
[ $# -eq 4 ] || { echo "usage: $name <zumbrel> <zumbrel-script> <data folder> <version>" >&2; exit 2; }
window_program=$(realpath "$1")
script_program=$(realpath "$2")
data_dir=$(realpath "$3")
version=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "$name: $*" >&2
    exit 1
}

# Runs a program with no display at all, so that opening a window would end it with a
# different status; sets status, out and err.
run() {
    status=0
    env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$@" \
        <"$work/script" >"$work/out" 2>"$work/err" || status=$?
    out=$(cat "$work/out")
    err=$(cat "$work/err")
}

echo dump >"$work/script"

# Each case: arguments | expected status | text expected on stdout (or on stderr for errors).
cases=(
    "--help|0|Usage:"
    "--help|0|--data DIR"
    "-h|0|--version"
    "--version|0|@version"
    "--bogus|2|--bogus"
    "--data|2|--data"
    "--data /no/such/folder|2|/no/such/folder"
    "stray1 stray2|2|stray2"
    "--channels|2|--channels"
    "--channels=|2|--channels"
    "--channels 0,3,4|2|'0'"
    "--channels 2,17,4|2|'17'"
    "--channels 2,three,4|2|'three'"
    "--channels 2,3|2|gives 2 channels"
    "--channels 2,3,4,5|2|gives 4 channels"
    "--channels 2,,4|2|empty"
    "--channels 2,3,|2|empty"
)
for program in "$window_program" "$script_program"; do
    program_name=$(basename "$program")
    for entry in "${cases[@]}"; do
        IFS='|' read -r arguments expected_status expected_text <<<"$entry"
        [ "$expected_text" = "@version" ] && expected_text="$program_name $version"
        # shellcheck disable=SC2086 # the arguments are split on purpose
        run "$program" $arguments
        what="$program_name $arguments"
        [ "$status" -eq "$expected_status" ] || fail "$what: status $status, not $expected_status ($err)"
        if [ "$expected_status" -eq 0 ]; then
            grep -qF -- "$expected_text" "$work/out" || fail "$what: stdout lacks '$expected_text': $out"
            [ -z "$err" ] || fail "$what: unexpected stderr: $err"
        else
            [ -z "$out" ] || fail "$what: unexpected stdout: $out"
            [ "$(wc -l <"$work/err")" -eq 2 ] || fail "$what: not one error line and a hint: $err"
            head -n 1 "$work/err" | grep -qF -- "$expected_text" || fail "$what: the error does not name '$expected_text': $err"
            tail -n 1 "$work/err" | grep -qF -- "$program_name --help" || fail "$what: no hint at --help: $err"
        fi
    done
done

# Options that parse but do not go together: one line, status 2, before any window or sound.
# Arguments | what the line says.
while IFS='|' read -r arguments expected_text; do
    read -ra words <<<"$arguments"
    run "$window_program" "${words[@]}"
    what="zumbrel $arguments"
    [ "$status" -eq 2 ] || fail "$what: status $status, not 2 ($err)"
    [ -z "$out" ] || fail "$what: unexpected stdout: $out"
    [ "$(wc -l <"$work/err")" -eq 1 ] || fail "$what: not one error line: $err"
    grep -qF -- "$expected_text" "$work/err" || fail "$what: the error does not say why: $err"
done <<'EOF_CASES'
--follow-clock --audio pulse|--follow-clock needs JACK
--follow-clock --audio none|--follow-clock needs JACK
--follow-clock --audio pipewire|--follow-clock needs JACK
--follow-clock --link|only one can keep the toy's time
--follow-clock --link-start-stop --audio jack|only one can keep the toy's time
EOF_CASES

# Data folders: one with the shipped files, one whose first scale has another name, one with
# the scales alone.
mkdir -p "$work/empty" "$work/renamed" "$work/half" "$work/bin"
cp "$data_dir/scales.dat" "$data_dir/chords.dat" "$work/renamed/"
cp "$data_dir/scales.dat" "$work/half/"
sed -i '1s/^Major/Renamed/' "$work/renamed/scales.dat"

first_scale_name() {
    grep -o '"\(Major\|Renamed\)"' "$work/out" | head -n 1 | tr -d '"'
}

# Where the script driver reads from: from folder | arguments | expected first scale name.
places=(
    "$work/empty||Major"
    "$work/empty|--data $work/renamed|Renamed"
    "$work/renamed||Renamed"
    "$data_dir|--data $work/renamed|Renamed"
)
for entry in "${places[@]}"; do
    IFS='|' read -r folder arguments expected <<<"$entry"
    # shellcheck disable=SC2086
    (cd "$folder" && run "$script_program" $arguments && echo "$status" >"$work/status")
    [ "$(cat "$work/status")" -eq 0 ] || fail "from $folder with '$arguments': status $(cat "$work/status")"
    [ "$(first_scale_name)" = "$expected" ] || fail "from $folder with '$arguments': scale '$(first_scale_name)', not $expected"
done

# A folder given with --data is the only one tried: one that lacks a file stops the program
# with a message naming both, although the current directory and the source tree hold both.
(cd "$data_dir" && run "$script_program" --data "$work/half" && echo "$status" >"$work/status")
[ "$(cat "$work/status")" -eq 1 ] || fail "--data without chords.dat: status $(cat "$work/status"), not 1"
for piece in "$work/half" chords.dat; do
    grep -qF -- "$piece" "$work/err" || fail "--data without chords.dat: the error does not name $piece: $(cat "$work/err")"
done

# A copy outside the build tree, with nothing installed beside it, finds nothing and says
# where it looked.
cp "$script_program" "$work/bin/"
(cd "$work/empty" && run "$work/bin/$(basename "$script_program")" && echo "$status" >"$work/status")
[ "$(cat "$work/status")" -eq 1 ] || fail "without data: status $(cat "$work/status"), not 1"
for place in "$work/empty" "$work/share/zumbrel" "--data"; do
    grep -qF -- "$place" "$work/err" || fail "without data: the error does not name $place: $(cat "$work/err")"
done
echo "$name: passed"
