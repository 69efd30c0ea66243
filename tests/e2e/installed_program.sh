#!/usr/bin/env bash
# Sourced by the installation and package checks: starts an installed copy of the window
# program from a fresh home folder on a private X display and checks what a desktop sees.
source "$(dirname "${BASH_SOURCE[0]}")/private_session.sh"

window_has_icon() {
    xprop -id "$window" _NET_WM_ICON | grep -q "Icon"
}

# Starts program $1 from an empty home folder, waits for its window, checks the window's
# class against the desktop entry $2 and that it carries an icon, then ends it with SIGTERM
# and expects exit status 0.
check_installed_window() {
    local program=$1 desktop_entry=$2 home
    home=$(mktemp -d "$work/home.XXXXXX")
    [ -n "${DISPLAY:-}" ] && [ -s "$work/display" ] || start_display
    HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
        start_program "$program" "$home"
    find_window 20
    local wm_class expected_class
    wm_class=$(xprop -id "$window" WM_CLASS)
    expected_class=$(sed -n 's/^StartupWMClass=//p' "$desktop_entry")
    [ -n "$expected_class" ] || fail "$desktop_entry has no StartupWMClass"
    # WM_CLASS holds the instance and the class name; the desktop entry names the class.
    echo "$wm_class" | grep -q ", \"$expected_class\"\$" ||
        fail "$program: window class $wm_class does not match StartupWMClass=$expected_class"
    # The icon may be set a moment after the window is mapped.
    wait_for 5 window_has_icon || fail "$program: the window carries no icon"
    kill -TERM "$program_pid"
    wait_for_exit 5000 || fail "$program: still running 5 s after SIGTERM"
    [ "$exit_status" -eq 0 ] || fail "$program: exit status $exit_status after SIGTERM"
}
