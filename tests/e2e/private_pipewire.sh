#!/usr/bin/env bash
# Sourced after private_session.sh: a private PipeWire session in the checks' own runtime
# folder, with a private session bus (the session manager will not run without one), a null
# sink "nullsink" that is the default, the session manager that links streams to it, and the
# PulseAudio service through which the sink's monitor is recorded (record_sink) and pactl
# asks. No system service and nothing of the user's own session is touched.

# Sets up the folders, the session bus and the daemons; sets pipewire_pids.
start_pipewire() {
    export XDG_RUNTIME_DIR="$work/runtime"
    export HOME="$work/home"
    export XDG_CONFIG_HOME="$work/config"
    mkdir -p -m 700 "$XDG_RUNTIME_DIR" "$HOME"
    mkdir -p "$XDG_CONFIG_HOME/pipewire/pipewire.conf.d"
    # The sink lives in the server's own configuration, so that a restarted server has it again.
    cat >"$XDG_CONFIG_HOME/pipewire/pipewire.conf.d/nullsink.conf" <<'CONF'
context.objects = [
    { factory = adapter
      args = {
          factory.name = support.null-audio-sink
          node.name = nullsink
          node.description = "Null sink"
          media.class = Audio/Sink
          audio.position = [ FL FR ]
          monitor.channel-volumes = true
      }
    }
]
CONF
    unset PIPEWIRE_REMOTE PIPEWIRE_RUNTIME_DIR
    export PULSE_SERVER="unix:$XDG_RUNTIME_DIR/pulse/native"
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/bus"
    dbus-daemon --session --address="$DBUS_SESSION_BUS_ADDRESS" --nofork --nopidfile \
        >"$work/dbus.log" 2>&1 &
    track $!
    wait_for 10 test -S "$XDG_RUNTIME_DIR/bus" || fail "the private session bus did not start"
    run_pipewire_daemons
}

# Whether the PulseAudio service answers with the null sink as its default.
pipewire_ready() {
    pactl info 2>/dev/null | grep -q '^Default Sink: nullsink$'
}

# Starts the server alone, without the session manager that links streams (a session still
# starting); sets pipewire_pids.
run_pipewire_alone() {
    pipewire >>"$work/pipewire.log" 2>&1 &
    track $!
    pipewire_pids=($!)
    wait_for 10 test -S "$XDG_RUNTIME_DIR/pipewire-0" || fail "the PipeWire server did not start"
}

# Starts the server, the session manager and the PulseAudio service (again, after they have
# ended); sets pipewire_pids.
run_pipewire_daemons() {
    run_pipewire_alone
    wireplumber >>"$work/wireplumber.log" 2>&1 &
    track $!
    pipewire_pids+=($!)
    pipewire-pulse >>"$work/pipewire-pulse.log" 2>&1 &
    track $!
    pipewire_pids+=($!)
    wait_for 15 pipewire_ready || fail "the PipeWire session did not come up with its null sink"
}

# Ends the session's daemons before the way out: the session manager and the PulseAudio
# service end by themselves when the server does, which the clean-up on the way out would
# otherwise race to kill (a kill that finds its process just gone fails the check).
stop_pipewire() {
    kill_pipewire_daemons
}

# Kills the three daemons at once (as a crash or a restart of the user's session does) and
# waits for them to end.
kill_pipewire_daemons() {
    kill -KILL "${pipewire_pids[@]}" 2>/dev/null || true
    local pid
    for pid in "${pipewire_pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
}

# Whether a node of that name is in the graph.
pipewire_node() {
    pw-cli ls Node 2>/dev/null | grep -q "node.name = \"$1\""
}

# Forces the graph's quantum ($1 frames, 0 to let it choose again).
force_quantum() {
    pw-metadata -n settings 0 clock.force-quantum "$1" >/dev/null
}

# Records the null sink's monitor for $2 seconds into $1 (float, mono, 48 kHz, raw), as
# tests/e2e/onset_grid.py reads it; through any server with a PulseAudio service.
record_raw() {
    timeout --signal=INT "$2" parec --device=nullsink.monitor --format=float32le --rate=48000 \
        --channels=1 --latency-msec=20 "$1" 2>>"$work/parec.log" || true
}

# A scene of a steady rhythm, made with the script driver $1 from the data folder $data_dir:
# the wood block (program 115) on all three voices at nearly their highest speed, among Seed
# blocks, a tick every 50 ms; opened at the start, so that no clicks are needed but Start.
# Sets rhythm_scene.
make_rhythm_scene() {
    local voice folder="$work/scene"
    mkdir -p "$folder"
    cp "$data_dir/scales.dat" "$data_dir/chords.dat" "$folder/"
    for voice in 0 1 2; do
        printf 'mousedown Picture3 %d 1 1430 0\nmousedown Picture2 %d 1 1380 0\n' "$voice" "$voice"
    done >"$folder/rhythm.script"
    printf 'click Command8\nsave rhythm.json\n' >>"$folder/rhythm.script"
    (cd "$folder" && "$1" rhythm.script >/dev/null) || fail "the script driver did not make the scene"
    rhythm_scene="$folder/rhythm.json"
}

# The API through which the program's stream reached the server: "native" for PipeWire's own,
# else the client's client.api ("pipewire-pulse" through the PulseAudio service); nothing
# while the program has no stream.
program_stream_api() {
    pw-dump 2>/dev/null | python3 -c '
import json, sys
objects = json.load(sys.stdin)
props = {o["id"]: (o.get("info") or {}).get("props") or {} for o in objects}
for o in objects:
    p = props[o["id"]]
    if o.get("type", "").endswith(":Node") and p.get("application.name") == "Zumbrel":
        print(props.get(p.get("client.id"), {}).get("client.api", "native"))
        break
'
}
