#!/usr/bin/env bash
# Installs the Debian packages Zumbrel needs, in two sets: `setup.sh play` what building and
# playing need (scripts/run.sh), `setup.sh test` those and what the tests add
# (scripts/test.sh). `setup.sh --list play|tests` prints one set, a package a line, and
# installs nothing (scripts/check_setup.sh reads them).
# Quick when everything is there already; works as root or through sudo.
set -euo pipefail

usage() {
  echo "usage: setup.sh play|test   or   setup.sh --list play|tests" >&2
  exit 2
}

# Building and playing. No sound server: the sound goes to the desktop's own (PulseAudio,
# PipeWire or JACK), and a second server beside it would fight it for the same socket.
play_packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev libqt6svg6
  libfluidsynth-dev libpulse-dev libsystemd-dev ableton-link-dev
  nlohmann-json3-dev libcli11-dev libsndfile1-dev libpng-dev liblo-dev
  timgm6mb-soundfont fonts-liberation2
)
# PipeWire's client library, not the server. What the client loads to reach a server (its
# configuration and modules) comes with the server's own packages wherever one runs.
play_packages+=(libpipewire-0.3-dev)

# What the tests add: their servers (X, PulseAudio, JACK, a private system bus), the tools
# that drive and judge the program, the sanitizers' compiler, GoogleTest and Benchmark, the
# second SoundFont they play, the package and install checkers, and a locale with a decimal
# comma.
test_packages=(
  git ccache clang-format clang-14 libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool x11-utils imagemagick
  pulseaudio pulseaudio-utils dbus-daemon sox python3 python3-mido
  musescore-general-soundfont-small
  desktop-file-utils appstream man-db dpkg-dev file lintian libxml2-utils shared-mime-info
  locales iproute2 util-linux liblo-tools jack-midi-clock
)
# A private PipeWire session: the server, its tools (pw-metadata, pw-cli), its PulseAudio
# service for recording the null sink, and the session manager that links the streams.
test_packages+=(pipewire pipewire-bin pipewire-pulse wireplumber)
# FluidSynth's own command-line player: the figures' baseline for memory and CPU, playing the
# program's recording of a session on the same SoundFont.
test_packages+=(fluidsynth)


installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "ok installed"
}

# JACK: the development files and client library for building, a server for the tests. A
# JACK server already installed is kept (jackd1 goes with libjack-dev). Otherwise building
# names libjack-jackd2-dev itself: left to libfluidsynth-dev's first choice, apt takes
# libjack-dev, whose library jackd2 later replaces, taking libfluidsynth-dev with it.
# Neither development package brings a server.
if installed jackd1; then
  play_packages+=(libjack-dev)
  test_packages+=(jackd1)
else
  play_packages+=(libjack-jackd2-dev)
  test_packages+=(jackd2)
fi

if [ "${1:-}" = --list ]; then
  [ $# -eq 2 ] || usage
  case $2 in
    play) printf '%s\n' "${play_packages[@]}" ;;
    tests) printf '%s\n' "${test_packages[@]}" ;;
    *) usage ;;
  esac
  exit 0
fi
[ $# -eq 1 ] || usage
case $1 in
  play) packages=("${play_packages[@]}") ;;
  # Both sets go to apt in one call, so that jackd2 comes with libjack-jackd2-dev when
  # neither is there yet.
  test) packages=("${play_packages[@]}" "${test_packages[@]}") ;;
  *) usage ;;
esac

missing=()
for package in "${packages[@]}"; do
  if ! installed "$package"; then
    missing+=("$package")
  fi
done

# Scene files must read and write the same in every locale; the tests check one that writes
# numbers with a decimal comma.
test_locale=de_DE.UTF-8
locale_missing() {
  [ "$1" = test ] && ! locale -a 2>/dev/null | grep -qix 'de_DE.utf-\?8'
}

if [ ${#missing[@]} -eq 0 ] && ! locale_missing "$1"; then
  exit 0
fi

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "Run this as root, then start again:" >&2
    if [ ${#missing[@]} -gt 0 ]; then
      echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
    fi
    if locale_missing "$1"; then
      echo "  localedef -i de_DE -c -f UTF-8 $test_locale" >&2
    fi
    exit 1
  fi
  as_root=(sudo)
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  "${as_root[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}"
fi
if locale_missing "$1"; then
  echo "Generating the $test_locale locale"
  "${as_root[@]}" localedef -i de_DE -c -f UTF-8 "$test_locale"
fi
