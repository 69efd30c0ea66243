#!/usr/bin/env bash
# Builds the Debian package from the build folder and checks its name, control fields and
# contents with dpkg-deb, and the whole package with lintian (an error fails; warnings and
# notes are shown); then unpacks it into a temporary root, checks its changelog and starts
# both programs from there.
# Usage: check_package.sh [build folder]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build}")
source "$root/tests/e2e/installed_program.sh"

app_id=org.zumbrel.Zumbrel
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
arch=$(dpkg --print-architecture)
deb=$build/package/zumbrel_${version}_${arch}.deb
rm -f "$deb"
(cd "$build" && cpack -G DEB) >"$work/cpack.log" 2>&1 || fail "cpack failed"
[ -f "$deb" ] || fail "cpack did not write $(basename "$deb")"

# Control fields: each one a pattern its value must match.
field_patterns=(
    "Package:^zumbrel\$"
    "Version:^${version//./\\.}\$"
    "Architecture:^$arch\$"
    "Depends:libc6"
    "Depends:libqt6widgets6"
    "Depends:libfluidsynth3"
    "Depends:libqt6svg6"
    "Recommends:soundfont"
    "Section:^sound\$"
    "Maintainer:@"
    "Description:^sound toy"
)
for entry in "${field_patterns[@]}"; do
    field=${entry%%:*}
    pattern=${entry#*:}
    value=$(dpkg-deb -f "$deb" "$field")
    echo "$value" | grep -q -- "$pattern" || fail "control field $field is '$value', expected /$pattern/"
done
description=$(dpkg-deb -f "$deb" Description)
[ "$(echo "$description" | wc -l)" -gt 3 ] || fail "the description has no long text"
[ "$(echo "$description" | grep -c "sound toy of bouncing balls")" -eq 1 ] ||
    fail "the description repeats its summary: $description"

dpkg-deb -c "$deb" | awk '{ print $6 }' | grep -v '/$' | sed 's|^\./||' | sort >"$work/contents"
expected_files=(
    usr/bin/zumbrel
    usr/bin/zumbrel-script
    usr/share/zumbrel/scales.dat
    usr/share/zumbrel/chords.dat
    "usr/share/applications/$app_id.desktop"
    "usr/share/mime/packages/$app_id.xml"
    "usr/share/icons/hicolor/scalable/apps/$app_id.svg"
    "usr/share/metainfo/$app_id.metainfo.xml"
    usr/share/man/man1/zumbrel.1.gz
    usr/share/man/man1/zumbrel-script.1.gz
    usr/share/doc/zumbrel/copyright
    usr/share/doc/zumbrel/changelog.gz
)
printf '%s\n' "${expected_files[@]}" | sort >"$work/expected"
diff -u "$work/expected" "$work/contents" >"$work/contents.log" ||
    fail "the package's files differ from the expected list: $(cat "$work/contents.log")"

# lintian judges the package by Debian's policy. Running as root is what CI does, and lintian
# only reads the package.
lintian --allow-root --fail-on error --display-info "$deb" >"$work/lintian.log" 2>&1 ||
    fail "lintian reports errors: $(cat "$work/lintian.log")"
if [ -s "$work/lintian.log" ]; then
    echo "$name: lintian's warnings and notes:"
    cat "$work/lintian.log"
fi

unpacked=$work/root
dpkg-deb -x "$deb" "$unpacked"

# The changelog is kept by hand: its newest entry must be this version, on the release date
# that the AppStream metadata gives.
changelog=$unpacked/usr/share/doc/zumbrel/changelog.gz
changelog_version=$(zcat "$changelog" | dpkg-parsechangelog -l - -S Version)
[ "$changelog_version" = "$version" ] ||
    fail "the changelog's newest entry is $changelog_version, not $version"
changelog_date=$(date -u -d "$(zcat "$changelog" | dpkg-parsechangelog -l - -S Date)" +%F)
grep -q "<release version=\"$version\" date=\"$changelog_date\"" \
    "$unpacked/usr/share/metainfo/$app_id.metainfo.xml" ||
    fail "the changelog's date $changelog_date is not the metadata's release date"
mkdir -p "$work/elsewhere"
(cd "$work/elsewhere" && echo dump | "$unpacked/usr/bin/zumbrel-script" >"$work/dump.log" 2>&1) ||
    fail "the unpacked zumbrel-script does not run: $(cat "$work/dump.log")"
grep -q '"Major"' "$work/dump.log" || fail "the unpacked zumbrel-script did not read the packaged data"
check_installed_window "$unpacked/usr/bin/zumbrel" "$unpacked/usr/share/applications/$app_id.desktop"
echo "$name: passed $(basename "$deb")"
