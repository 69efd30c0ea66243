#!/usr/bin/env bash
# Sourced by the checks and figures of the program in time with others: a private network
# namespace with loopback alone (so that no session traffic leaves the machine), a JACK dummy
# server run synchronously with real-time priority where allowed, the JACK probe, a peer of
# a shared Link session and moments noted on the steady clock. Source private_session.sh
# after enter_private_network, which starts the calling script again.

# Starts the calling script ($1, with its arguments after it) again inside a new network
# namespace, unless it runs in one already; there, brings loopback up with multicast routed
# onto it. Fails loudly where namespaces are not allowed: the checks never run on the
# machine's own network.
enter_private_network() {
    local script=$1
    if [ "${ZUMBREL_PRIVATE_NETWORK:-}" != 1 ]; then
        if ! unshare --net true 2>/dev/null; then
            echo "$(basename "$script" .sh): cannot make a private network namespace" \
                "(unshare -n; run as root or with CAP_SYS_ADMIN): not run" >&2
            exit 1
        fi
        ZUMBREL_PRIVATE_NETWORK=1 exec unshare --net bash "$@"
    fi
    ip link set lo up && ip link set lo multicast on && ip route add 224.0.0.0/4 dev lo || {
        echo "$(basename "$script" .sh): cannot set up loopback in the private namespace" >&2
        exit 1
    }
    if ip -o link show | grep -v ': lo:' | grep -q .; then
        echo "$(basename "$script" .sh): the private namespace has more than loopback" >&2
        exit 1
    fi
}

# Runs the program given in `program` with real-time priority where the system allows it,
# below that of JACK's clients (5), whose cycles the server waits for: on a loaded machine the
# GUI thread that posts each tick's notes then wakes on time. Sets `program` to a wrapper.
program_in_realtime() {
    if chrt -f 3 true 2>/dev/null; then
        printf '#!/bin/sh\nexec chrt -f 3 "%s" "$@"\n' "$program" >"$work/realtime-program"
        chmod +x "$work/realtime-program"
        program="$work/realtime-program"
    fi
}

# Gives the X server real-time priority (below the program's) where the system allows it: the
# window's thread waits for it while drawing, and must not miss the next tick for it.
display_in_realtime() {
    chrt -f -p 2 "${display_server%%:*}" >/dev/null 2>&1 || true
}

# A click at window coordinates, then the mouse off the window: a control's tooltip, shown
# while the balls play, is drawn on the window's thread (slowly, on a virtual X server) and
# would hold up the ticks it must post on time.
click_away() {
    click "$@"
    xdotool mousemove 1023 767
}

# The steady (monotonic) clock in microseconds, the clock of the program, probe and peer.
steady_usec() {
    python3 -c 'import time; print(time.monotonic_ns() // 1000)'
}

# Notes moment $1 as now, in $work/marks.
mark() {
    echo "$1 $(steady_usec)" >>"$work/marks"
}

# A private JACK dummy server, synchronous (each cycle waits for every client), with
# real-time priority where the system allows it; sets jack_pid.
start_sync_jack() {
    start_private_jack -R -S
}

# The JACK probe as client "zumbrel_probe"; its lines go to $work/probe.out. Sets probe_pid.
start_probe() {
    "$probe_program" zumbrel_probe >"$work/probe.out" 2>"$work/probe.log" &
    probe_pid=$!
    track "$probe_pid"
    wait_for 10 grep -q ready "$work/probe.out" || fail "the probe did not start"
}

stop_probe() {
    kill -TERM "$probe_pid"
    wait_for_process "$probe_pid" 5 || fail "the probe did not end"
}

# A Link peer at $1 BPM (more options after it), reading commands from a pipe that
# peer_says writes to; its lines go to $work/peer.out. Sets peer_pid.
start_link_peer() {
    rm -f "$work/peer.in"
    mkfifo "$work/peer.in"
    "$peer_program" "$@" <"$work/peer.in" >"$work/peer.out" 2>"$work/peer.log" &
    peer_pid=$!
    track "$peer_pid"
    exec 7>"$work/peer.in"
    wait_for 10 grep -q ready "$work/peer.out" || fail "the Link peer did not start"
}

peer_says() {
    echo "$*" >&7
}

stop_link_peer() {
    peer_says quit
    exec 7>&-
    wait_for_process "$peer_pid" 5 || fail "the Link peer did not end"
}

connected_port() {
    jack_lsp -c "$1" | grep -q "$2"
}

# The playback latency of JACK port $1 in microseconds (at 48 kHz): how long after its frame a
# note on the program's ports is heard.
playback_latency_usec() {
    local frames
    frames=$(jack_lsp -l "$1" | awk '/playback latency/ { print $6; exit }')
    [ -n "$frames" ] || fail "no playback latency for $1"
    echo $((frames * 1000000 / 48000))
}
