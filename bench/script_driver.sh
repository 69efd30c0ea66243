# Sourced by the figures that drive zumbrel-script: sets `root` to the source tree, `driver`
# to the program given as $1 (the build tree's by default) and `work` to a scratch folder
# holding the data files, removed on the way out.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
driver=$(realpath "${1:-"$root/build/bin/zumbrel-script"}")
if [ ! -x "$driver" ]; then
  echo "no zumbrel-script at $driver; build it first" >&2
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root/data/scales.dat" "$root/data/chords.dat" "$work/"
