#!/usr/bin/env bash
# Prints the JACK round-trip figures (due time to arrival at another client through midi_out)
# against a private JACK dummy server; a server the user runs is never touched.
# usage: bench/jack_roundtrip.sh [build folder] [period frames]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build"}
period=${2:-256}
export JACK_DEFAULT_SERVER="zumbrel-bench-roundtrip"
jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p "$period" >/dev/null 2>&1 &
jack_pid=$!
trap 'kill $jack_pid 2>/dev/null || true' EXIT
for _ in $(seq 100); do jack_lsp >/dev/null 2>&1 && break; sleep 0.1; done
"$build/bin/jack_roundtrip" 500
"$build/bin/jack_roundtrip" 500 --no-synth
