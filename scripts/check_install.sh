#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what landed there: the file list,
# the desktop entry, the AppStream metadata, both manual pages, and that the installed
# program starts from a fresh home folder and shows its window.
# Usage: check_install.sh [build folder]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build}")
source "$root/tests/e2e/installed_program.sh"

app_id=org.zumbrel.Zumbrel
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || fail "cmake --install failed"

expected_files=(
    bin/zumbrel
    bin/zumbrel-script
    share/zumbrel/scales.dat
    share/zumbrel/chords.dat
    "share/applications/$app_id.desktop"
    "share/mime/packages/$app_id.xml"
    "share/icons/hicolor/scalable/apps/$app_id.svg"
    "share/metainfo/$app_id.metainfo.xml"
    share/man/man1/zumbrel.1.gz
    share/man/man1/zumbrel-script.1.gz
    share/doc/zumbrel/copyright
    share/doc/zumbrel/changelog.gz
)
(cd "$prefix" && find . -type f | sed 's|^\./||' | sort) >"$work/installed"
printf '%s\n' "${expected_files[@]}" | sort >"$work/expected"
diff -u "$work/expected" "$work/installed" >"$work/files.log" ||
    fail "installed files differ from the expected list: $(cat "$work/files.log")"

desktop-file-validate "$prefix/share/applications/$app_id.desktop" ||
    fail "desktop-file-validate rejects the desktop entry"
# The scene type: a valid shared-mime-info file whose glob names the type the entry opens.
xmllint --noout "$prefix/share/mime/packages/$app_id.xml" ||
    fail "the MIME type file is not well-formed XML"
mkdir -p "$work/mime"
cp -r "$prefix/share/mime/packages" "$work/mime/"
update-mime-database "$work/mime" >"$work/mime.log" 2>&1 ||
    fail "update-mime-database rejects the MIME type: $(cat "$work/mime.log")"
grep -q '^application/x-zumbrel-scene:\*\.zumbrel$' "$work/mime/globs" ||
    fail "the MIME database does not map *.zumbrel to application/x-zumbrel-scene"
grep -q '^MimeType=application/x-zumbrel-scene;$' "$prefix/share/applications/$app_id.desktop" ||
    fail "the desktop entry does not open scene files"
appstreamcli validate --no-net "$prefix/share/metainfo/$app_id.metainfo.xml" \
    >"$work/appstream.log" 2>&1 || fail "appstreamcli rejects the metadata: $(cat "$work/appstream.log")"
grep -q "<release version=\"$("$prefix/bin/zumbrel-script" --version | cut -d' ' -f2)\"" \
    "$prefix/share/metainfo/$app_id.metainfo.xml" ||
    fail "the metadata's release is not the programs' version"

for page in zumbrel zumbrel-script; do
    LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/$page.1.gz" \
        >"$work/$page.txt" 2>"$work/man-warnings.log" || fail "man -l cannot render $page.1.gz"
    [ ! -s "$work/man-warnings.log" ] || fail "$page.1 renders with warnings"
    grep -q "^NAME" "$work/$page.txt" && grep -q -- "--data" "$work/$page.txt" ||
        fail "$page.1 lacks its NAME section or the --data option"
done

check_installed_window "$prefix/bin/zumbrel" "$prefix/share/applications/$app_id.desktop"
echo "$name: passed"
