#!/usr/bin/env bash
# Usage: check-install.sh BUILD_DIR VERSION
# Installs BUILD_DIR into a temporary DESTDIR under the prefix /usr, then checks that the tree
# holds exactly what a Debian desktop expects, that the desktop tools accept the metadata,
# that the installed programs answer with the project version, that the desktop program finds
# its installed help pages, and that the manual page renders cleanly and names every option.
set -euo pipefail
export LC_ALL=C.UTF-8  # man and groff speak the same whatever the caller's locale
build=$1
version=$2
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

DESTDIR=$dest cmake --install "$build" --prefix /usr >/dev/null
root=$dest/usr

# The whole tree: nothing missing, nothing stray.
expected=(
  bin/lanternwick
  bin/lanternwick-cli
  share/applications/lanternwick.desktop
  share/bash-completion/completions/lanternwick-cli
  share/doc/lanternwick/changelog.gz
  share/doc/lanternwick/copyright
  share/icons/hicolor/scalable/apps/lanternwick.svg
  share/lanternwick/help/Aide.html
  share/lanternwick/help/Help.html
  share/lintian/overrides/lanternwick
  share/man/man1/lanternwick-cli.1.gz
  share/man/man1/lanternwick.1.gz
  share/metainfo/org.example.ospreywork.Lanternwick.metainfo.xml
  share/mime/packages/lanternwick-pkey.xml
)
sizes=(16 22 24 32 48 64 128 256)
for s in "${sizes[@]}"; do
  expected+=("share/icons/hicolor/${s}x${s}/apps/lanternwick.png")
done
diff <(printf '%s\n' "${expected[@]}" | sort) <(cd "$root" && find . -type f -printf '%P\n' | sort) >&2 ||
  fail "installed files differ from the expected list (< expected, > installed)"
[[ -x $root/bin/lanternwick && -x $root/bin/lanternwick-cli ]] || fail "programs not executable"

# Each PNG is the size its folder names.
for s in "${sizes[@]}"; do
  png=$root/share/icons/hicolor/${s}x${s}/apps/lanternwick.png
  [[ -f $png ]] || continue
  got=$(python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print("%dx%d" % struct.unpack(">II", d[16:24]) if d[:8]==b"\x89PNG\r\n\x1a\n" else "not a PNG")' "$png")
  [[ $got == "${s}x${s}" ]] || fail "$png is $got"
done

# The installed programs.
out=$("$root/bin/lanternwick-cli" --version) || fail "lanternwick-cli --version failed"
[[ $out == "lanternwick-cli $version" ]] || fail "lanternwick-cli --version printed '$out'"
out=$("$root/bin/lanternwick" --version) || fail "lanternwick --version failed"
[[ $out == "lanternwick $version" ]] || fail "lanternwick --version printed '$out'"
out=$("$root/bin/lanternwick" --help-path) || fail "lanternwick --help-path failed"
[[ $out == "$root/share/lanternwick/help" ]] || fail "installed lanternwick finds its help in '$out'"
out=$("$build/src/gui/lanternwick" --help-path) || fail "build-tree lanternwick --help-path failed"
[[ $out == "$(cd "$build/src/gui" && pwd -P)" && -f $out/Help.html ]] ||
  fail "build-tree lanternwick finds its help in '$out'"

# Desktop metadata, as the desktop's own tools read it.
desktop=$root/share/applications/lanternwick.desktop
out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
grep -qx 'Exec=lanternwick %f' "$desktop" || fail "desktop entry does not start the installed program with the file"
grep -qx 'MimeType=application/x-lanternwick-pkey;' "$desktop" || fail "desktop entry lacks the .pkey type"
out=$(appstreamcli validate --no-net "$root/share/metainfo/org.example.ospreywork.Lanternwick.metainfo.xml" 2>&1) ||
  fail "appstreamcli: $out"
grep -q "<release version=\"$version\"" "$root/share/metainfo/org.example.ospreywork.Lanternwick.metainfo.xml" ||
  fail "metainfo does not carry the version $version"
out=$(xmllint --noout "$root/share/mime/packages/lanternwick-pkey.xml" 2>&1) || fail "xmllint: $out"
grep -q '<glob pattern="\*.pkey"/>' "$root/share/mime/packages/lanternwick-pkey.xml" || fail "MIME type lacks *.pkey"
bash -n "$root/share/bash-completion/completions/lanternwick-cli" || fail "bash completion does not parse"

# The manual pages render without a warning; the terminal program's names every subcommand
# and option that the program's own help names.
for page in "$root"/share/man/man1/*.1.gz; do
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) || fail "man -l $page failed"
  [[ -z $warnings ]] || fail "man -l $page warnings: $warnings"
done
page=$root/share/man/man1/lanternwick-cli.1.gz
text=$(MANWIDTH=200 man -l "$page" 2>/dev/null | col -b)
for command in "" hide show info keys "keys list" "keys add" "keys delete" "keys create" "keys export"; do
  # shellcheck disable=SC2086
  help=$("$root/bin/lanternwick-cli" $command --help 2>&1) || true
  [[ -z $command ]] || grep -qF -- "$command" <<<"$text" || fail "manual page lacks '$command'"
  for option in $(grep -oE -- '(^|[ ,])--?[a-z][a-z-]*' <<<"$help" | tr -d ' ,' | sort -u); do
    grep -qF -- "$option" <<<"$text" || fail "manual page lacks $option of '$command'"
  done
done
for code in 0 1 2 3 4; do
  grep -qE "^ +$code\$" <<<"$text" || fail "manual page lacks exit status $code"
done

if ((failures)); then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "install tree checked under $dest"
