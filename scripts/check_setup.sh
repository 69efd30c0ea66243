#!/usr/bin/env bash
# Fails when what scripts/run.sh installs (scripts/setup.sh's `play` set) would bring a sound
# server or a test tool onto a fresh Debian machine. Dependencies are resolved, not only the
# names read: apt simulates installing the set as setup.sh does (no recommends) on a machine
# with nothing installed, and, for the servers, every alternative of every dependency is
# followed as well, so that none comes in where apt chooses differently on another machine.
# Reads the package lists, so run it after an `apt-get update`.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "check_setup: $*" >&2
  exit 1
}

mapfile -t play < <("$root/scripts/setup.sh" --list play)
mapfile -t tests < <("$root/scripts/setup.sh" --list tests)
if [ ${#play[@]} -eq 0 ] || [ ${#tests[@]} -eq 0 ]; then
  fail "setup.sh --list gave an empty set"
fi

# The desktop's sound server is the user's; a second one fights it for the same socket.
servers=(pulseaudio jackd jackd1 jackd2 pipewire pipewire-bin pipewire-pulse pipewire-jack
  pipewire-alsa pipewire-media-session wireplumber)
# Packages the tests name that building needs anyway on Debian 12, so they are no test tool
# of their own: python3 (GLib's development tools) and shared-mime-info (Qt's core library).
needed_by_building=(python3 shared-mime-info)

# What a fresh install of the set brings, as apt resolves it: no package counts as installed.
: >"$work/status"
apt-get -s -o Dir::State::status="$work/status" -o Debug::NoLocking=1 \
  install --no-install-recommends "${play[@]}" >"$work/simulated" 2>&1 ||
  fail "apt cannot resolve the play set (run apt-get update first?): $(tail -5 "$work/simulated")"
awk '$1 == "Inst" {print $2}' "$work/simulated" | sort -u >"$work/installs"
for package in "${play[@]}"; do
  grep -qx "$package" "$work/installs" || fail "apt's simulated install lacks $package"
done

# Every package reachable from the set through a dependency or any of its alternatives.
apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks \
  --no-replaces --no-enhances "${play[@]}" >"$work/depends" 2>&1 ||
  fail "apt-cache depends failed: $(tail -5 "$work/depends")"
grep -v '^ ' "$work/depends" | tr -d '<>' | sed 's/:any$//' | sort -u >"$work/reachable"
for package in "${play[@]}"; do
  grep -qx "$package" "$work/reachable" || fail "apt-cache depends lacks $package"
done

failures=0
for server in "${servers[@]}"; do
  if grep -qx "$server" "$work/installs"; then
    echo "the play set installs the sound server $server" >&2
    failures=$((failures + 1))
  elif grep -qx "$server" "$work/reachable"; then
    echo "the sound server $server is one of the play set's dependencies' alternatives" >&2
    failures=$((failures + 1))
  fi
done
for tool in "${tests[@]}"; do
  if printf '%s\n' "${needed_by_building[@]}" | grep -qx "$tool"; then
    continue
  fi
  if grep -qx "$tool" "$work/installs"; then
    echo "the play set installs $tool, which only the tests need" >&2
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ] || fail "$failures package(s) of the tests or a sound server in the play set"
echo "Setup checked: the ${#play[@]} packages for playing resolve to $(wc -l <"$work/installs") packages" \
  "on a machine with nothing installed, no sound server and none of the ${#tests[@]} the tests add"
