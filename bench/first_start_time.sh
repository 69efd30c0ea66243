#!/usr/bin/env bash
# Prints how long the README's first command, `bash scripts/run.sh`, takes on a fresh clone
# of the given commit until the window is up, with the compiler cache off as on a new
# machine. The clone is built from nothing, so this takes minutes.
# Usage: first_start_time.sh [commit]   (HEAD by default)
set -euo pipefail
commit=${1:-HEAD}
repo=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
source "$repo/tests/e2e/private_session.sh"

git clone -q --no-hardlinks "$repo" "$work/clone"
git -C "$work/clone" checkout -q "$commit"
start_display

start=$(now_ms)
(
    cd "$work/clone"
    CCACHE_DISABLE=1 QT_QPA_PLATFORM=xcb bash scripts/run.sh >"$work/run.log" 2>&1 &
    echo $! >"$work/run.pid"
    wait
) &
track $!
wait_for 5 test -s "$work/run.pid" || fail "scripts/run.sh did not start"
track "$(cat "$work/run.pid")"
wait_for_window 1800 || fail "no window within 30 minutes"
elapsed=$(($(now_ms) - start))
steps=$(grep -c '^\[[0-9]*/[0-9]*\]' "$work/run.log" || true)
echo "first start of $(git -C "$work/clone" rev-parse --short HEAD): $((elapsed / 1000)).$((elapsed % 1000 / 100)) s to the window, $steps build steps"
