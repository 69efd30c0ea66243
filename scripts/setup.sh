#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Zumbrel needs.
# Quick when everything is there already; works as root or through sudo.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git ccache
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libfluidsynth-dev libpulse-dev libsystemd-dev dbus-daemon timgm6mb-soundfont musescore-general-soundfont-small
  fonts-liberation2
  nlohmann-json3-dev libcli11-dev libsndfile1-dev libsmf-dev libpng-dev
  libgtest-dev libgmock-dev libbenchmark-dev clang-format
  clang-14 libclang-rt-14-dev
  xvfb xauth xdotool imagemagick
  pulseaudio pulseaudio-utils sox python3 python3-mido
  libqt6svg6 x11-utils desktop-file-utils appstream man-db dpkg-dev file lintian
  locales libxml2-utils shared-mime-info
  ableton-link-dev iproute2 util-linux
)

# Only the tests use these: a MIDI clock leader of another make for the check that follows it.
test_packages=(jack-midi-clock)
packages+=("${test_packages[@]}")

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "ok installed"
}

# JACK: a server for the tests and the development files. A JACK server already installed is
# kept (jackd1 goes with libjack-dev); otherwise jackd2 comes with libjack-jackd2-dev in the
# same call, which keeps libfluidsynth-dev's dependency on a libjack development package met
# (jackd2 on its own replaced libjack-dev and took libfluidsynth-dev with it).
if installed jackd1; then
  packages+=(jackd1 libjack-dev)
else
  packages+=(jackd2 libjack-jackd2-dev)
fi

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
  ! locale -a 2>/dev/null | grep -qix 'de_DE.utf-\?8'
}

if [ ${#missing[@]} -eq 0 ] && ! locale_missing; then
  exit 0
fi

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "Run this as root, then start again:" >&2
    if [ ${#missing[@]} -gt 0 ]; then
      echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
    fi
    if locale_missing; then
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
if locale_missing; then
  echo "Generating the $test_locale locale"
  "${as_root[@]}" localedef -i de_DE -c -f UTF-8 "$test_locale"
fi
