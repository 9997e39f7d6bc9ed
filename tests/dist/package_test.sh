#!/usr/bin/env bash
# The Debian package: built with cpack from the build folder, unpacked into a scratch root, and
# checked there: every file where Debian puts it and nothing elsewhere, its dependencies
# computed, the installed command-line program runs, the desktop entry, MIME type, metainfo and
# man pages are valid.
# usage: package_test.sh BUILD_DIR VERSION
set -euo pipefail
build=$1 version=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 || {
    cat "$work/cpack.log"
    exit 1
}
deb=("$work"/out/veldramor_"$version"*_"$(dpkg --print-architecture)".deb)
[[ -f ${deb[0]} ]] || { ls -R "$work/out"; echo "FAIL: no package"; exit 1; }
echo "package: $(basename "${deb[0]}")"

root=$work/root
dpkg -x "${deb[0]}" "$root"

# Exactly these files, nothing else (for example nothing under /usr/local).
expected=$(sort <<'LIST'
./usr/bin/veldramor
./usr/bin/veldramor-cli
./usr/share/applications/veldramor.desktop
./usr/share/bash-completion/completions/veldramor-cli
./usr/share/icons/hicolor/128x128/apps/veldramor.png
./usr/share/icons/hicolor/48x48/apps/veldramor.png
./usr/share/icons/hicolor/64x64/apps/veldramor.png
./usr/share/icons/hicolor/scalable/apps/veldramor.svg
./usr/share/man/man1/veldramor-cli.1.gz
./usr/share/man/man1/veldramor.1.gz
./usr/share/metainfo/org.veldramor.Veldramor.metainfo.xml
./usr/share/mime/packages/veldramor.xml
LIST
)
actual=$(cd "$root" && find . -type f -o -type l | sort)
if [[ $actual != "$expected" ]]; then
    fail "the package's files differ from the expected list"
    diff <(echo "$expected") <(echo "$actual") || true
fi

# Dependencies computed from the programs' libraries.
depends=$(dpkg-deb -f "${deb[0]}" Depends)
echo "Depends: $depends"
for lib in libc6 libstdc++6 libqt6widgets6 libqt6gui6 libqt6core6; do
    grep -q "\b$lib\b" <<<"$depends" || fail "Depends lacks $lib"
done
[[ $(dpkg-deb -f "${deb[0]}" Section) == games ]] || fail "Section is not games"

# The installed programs: veldramor-cli runs from the scratch root (the core is linked in).
"$root/usr/bin/veldramor-cli" --help >"$work/help.txt" || fail "installed veldramor-cli --help fails"
grep -q '^usage: veldramor-cli' "$work/help.txt" || fail "installed veldramor-cli --help prints no usage"
for exe in veldramor veldramor-cli; do
    if file "$root/usr/bin/$exe" 2>/dev/null | grep -q 'not stripped'; then
        fail "$exe is not stripped"
    fi
done

# Desktop entry: valid, opens files, declares the MIME type.
desktop=$root/usr/share/applications/veldramor.desktop
desktop-file-validate "$desktop" || fail "desktop entry is not valid"
grep -qx 'Exec=veldramor %f' "$desktop" || fail "desktop entry does not pass the file"
grep -qx 'MimeType=application/x-veldramor-wrp;' "$desktop" || fail "desktop entry lacks the MIME type"

# MIME type: the database built from the package's file maps *.wrp to it, with the icon.
mkdir -p "$work/mime/packages"
cp "$root/usr/share/mime/packages/veldramor.xml" "$work/mime/packages/"
update-mime-database "$work/mime" || fail "update-mime-database refuses the MIME file"
grep -qx 'application/x-veldramor-wrp:\*\.wrp' "$work/mime/globs" ||
    fail "*.wrp is not mapped to application/x-veldramor-wrp"
grep -qx 'application/x-veldramor-wrp:veldramor' "$work/mime/icons" ||
    fail "the MIME type does not show the program's icon"

# AppStream metainfo.
appstreamcli validate --no-net --strict "$root/usr/share/metainfo/org.veldramor.Veldramor.metainfo.xml" ||
    fail "metainfo is not valid"
grep -q "<release version=\"$version\"" "$root/usr/share/metainfo/org.veldramor.Veldramor.metainfo.xml" ||
    fail "metainfo does not name release $version"

# Man pages: gzipped with -9n (no name, no time stamp), render without warnings; the CLI's page
# holds its --help text.
for page in veldramor veldramor-cli; do
    gz=$root/usr/share/man/man1/$page.1.gz
    gzip -t "$gz" || fail "$page.1.gz is not gzip"
    warnings=$(MANWIDTH=100 man --warnings -l "$gz" 2>&1 >"$work/$page.txt") || fail "man $page fails"
    [[ -z $warnings ]] || fail "man $page warns: $warnings"
    grep -qi "^NAME" "$work/$page.txt" || fail "man $page has no NAME section"
done
for line in "battle FILE --a ID[,ID...]" "exit codes:" "--randoms RFILE"; do
    grep -qF -- "$line" "$work/veldramor-cli.txt" || fail "man veldramor-cli lacks: $line"
done
grep -qF -- "--" "$work/veldramor.txt" || fail "man veldramor lacks its options"

# Bash completion: parses, and registers the function for the program.
bash -c "source '$root/usr/share/bash-completion/completions/veldramor-cli' && complete -p veldramor-cli" \
    >/dev/null || fail "the completion does not register itself"

if ((failures == 0)); then
    echo "package checks pass"
fi
exit $((failures > 0))
