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
)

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

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "Missing packages: ${missing[*]}" >&2
    echo "Run this as root, then start again:" >&2
    echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
  as_root=(sudo)
fi
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends \
  "${missing[@]}"
