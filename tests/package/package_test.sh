#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds the Debian package with cpack, checks its control fields and its
# file list, unpacks it into a scratch root and runs the unpacked binary on
# the sample lists.
#
#   package_test.sh BUILD_DIR SOURCE_DIR VERSION PAGE [CPACK]
#
# PAGE is the manual page the build wrote from doc/vorlan.1.in.
# The package is built into the scratch directory (cpack -B), so the build
# tree gets no package files. The scratch directory is removed at the end.
set -u

build=$1
source=$2
version=$3
page=$4
cpack=${5:-cpack}

# shellcheck source=tests/package/common.sh
. "$(dirname "$0")/common.sh"
require_tools "$cpack" dpkg-deb dpkg gzip
make_scratch deb

# --- build ------------------------------------------------------------------
# Built twice with one SOURCE_DATE_EPOCH: the same bytes (compared below).
cpack_package DEB "$scratch/pkg"
cpack_package DEB "$scratch/again"
arch=$(dpkg --print-architecture)
# The package's version: the upstream one and the revision of the package's
# own changelog.
debian_version=$(sed -n '1s/^vorlan (\([^)]*\)).*/\1/p' "$source/doc/changelog.Debian")
case $debian_version in
    "$version"-[0-9]*) ;;
    *) fail "doc/changelog.Debian begins with version '$debian_version', not $version-N" ;;
esac
deb=$scratch/pkg/vorlan_${debian_version}_${arch}.deb
if [ ! -f "$deb" ]; then
    echo "FAIL: cpack made no $(basename "$deb"); it made:" >&2
    ls -l "$scratch/pkg" >&2
    exit 1
fi
echo "built $(basename "$deb")"
cmp -s "$deb" "$scratch/again/$(basename "$deb")" || fail "two packages of the same build differ"

# --- control fields -----------------------------------------------------------
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = vorlan ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$debian_version" ] || fail "Version is '$(field Version)', expected $debian_version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)', expected $arch"
[ "$(field Section)" = comm ] || fail "Section is '$(field Section)'"
case $(field Maintainer) in
    *' <'*'@'*'>') ;;
    *) fail "Maintainer '$(field Maintainer)' is not 'Name <address>'" ;;
esac
case $(field Depends) in
    *libc6*) ;;
    *) fail "Depends '$(field Depends)' does not name libc6" ;;
esac
# A summary line and a long description of more than one line.
description=$(field Description)
summary=$(printf '%s\n' "$description" | head -n 1)
[ -n "$summary" ] || fail "the description has no summary line"
[ "$(printf '%s\n' "$description" | wc -l)" -ge 3 ] || fail "the description has no long part"

# --- file list ----------------------------------------------------------------
dpkg-deb -c "$deb" >"$scratch/listing" || { echo "FAIL: dpkg-deb -c failed" >&2; exit 1; }
cat "$scratch/listing"
# Mode, owner, size, date, time, path; directories end in '/'.
awk '$6 !~ /\/$/ { print $6 }' "$scratch/listing" | sort >"$scratch/files"
doc=./usr/share/doc/vorlan
for file in ./usr/bin/vorlan ./usr/share/man/man1/vorlan.1.gz "$doc/copyright" \
    "$doc/changelog.gz" "$doc/changelog.Debian.gz" "$doc/README.md" \
    "$doc/doc/guarantees.md" "$doc/doc/interop.md" \
    ./usr/share/lintian/overrides/vorlan "$doc/examples/points.001" "$doc/examples/nodelist.001"; do
    grep -qx "$file" "$scratch/files" || fail "the package lacks $file"
done
# Debian's names only: the licence is in copyright, the changelog packed.
for file in "$doc/LICENSE" "$doc/CHANGELOG.md"; do
    grep -qx "$file" "$scratch/files" && fail "the package holds $file"
done
grep -v '^\./usr/' "$scratch/files" | while read -r file; do
    echo "FAIL: $file lies outside /usr" >&2
    echo x
done | grep -q x && status=1
grep -q '^-rwxr-xr-x root/root .* \./usr/bin/vorlan$' "$scratch/listing" ||
    fail "./usr/bin/vorlan is not an executable owned by root/root"
grep -v '^d' "$scratch/listing" | grep -v ' \./usr/bin/vorlan$' | grep -v '^-rw-r--r-- root/root ' |
    while read -r line; do echo "FAIL: not a plain file of root with mode 644: $line" >&2; echo x; done |
    grep -q x && status=1

# --- unpack -------------------------------------------------------------------
root=$scratch/root
dpkg-deb -x "$deb" "$root" || { echo "FAIL: dpkg-deb -x failed" >&2; exit 1; }
[ -x "$root/usr/bin/vorlan" ] || { echo "FAIL: no executable usr/bin/vorlan in the unpacked package" >&2; exit 1; }
if ! gzip -dc "$root/usr/share/man/man1/vorlan.1.gz" | cmp -s - "$page"; then
    fail "the packed manual page differs from $page"
fi
# gzip -9n: no name (flags, byte 3) and no time (bytes 4 to 7) in the header.
for packed in usr/share/man/man1/vorlan.1.gz usr/share/doc/vorlan/changelog.gz \
    usr/share/doc/vorlan/changelog.Debian.gz; do
    [ "$(od -An -tx1 -j3 -N5 "$root/$packed" | tr -d ' ')" = 0000000000 ] ||
        fail "$packed was not packed with gzip -9n"
done
gzip -dc "$root/usr/share/doc/vorlan/changelog.gz" | cmp -s - "$source/CHANGELOG.md" ||
    fail "changelog.gz is not CHANGELOG.md"
grep -q "^## $version " "$source/CHANGELOG.md" || fail "CHANGELOG.md has no entry for $version"
copyright=$root/usr/share/doc/vorlan/copyright
[ "$(head -n 1 "$copyright")" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
    fail "copyright is not in the machine-readable format"
grep -qx 'License: MIT' "$copyright" || fail "copyright names no MIT licence"
# The licence text of copyright (the stand-alone License paragraph) is
# LICENSE's, line for line.
awk 'text { print } /^License: MIT$/ && previous == "" { text = 1 } { previous = $0 }' "$copyright" |
    sed 's/^ \.$//; s/^ //' >"$scratch/licence"
tail -n +5 "$source/LICENSE" | cmp -s - "$scratch/licence" ||
    fail "the licence text in copyright differs from LICENSE"
# --version gives the copyright line of LICENSE.
notice=$(sed -n 3p "$source/LICENSE")
env -i "$root/usr/bin/vorlan" --version | grep -qxF "$notice" ||
    fail "vorlan --version lacks '$notice'"

# --- run the unpacked binary ----------------------------------------------------
# No environment at all: the binary needs no variable, data or configuration.
sample_lists "$source" || { echo "FAIL: no sample lists in $source/examples" >&2; exit 1; }
echo "sample lists: $POINTLIST $NODELIST"
mkdir "$scratch/run"

(cd "$scratch/run" && env -i "$root/usr/bin/vorlan" "-I:$POINTLIST" -O:out.4d >stdout 2>stderr)
check_4d_run "vorlan -I:points.001 -O:out.4d" $? "$scratch/run/stdout" "$scratch/run/out.4d" || status=1

(cd "$scratch/run" && env -i "$root/usr/bin/vorlan" "-I:$POINTLIST" "-N:$NODELIST" -R:24 -O:nodes.4d >stdout 2>stderr)
check_4d_run "vorlan -I:points.001 -N:nodelist.001 -R:24 -O:nodes.4d" $? "$scratch/run/stdout" "$scratch/run/nodes.4d" || status=1

# Without -O the output is Vorlan.Dat in the current directory.
(cd "$scratch/run" && env -i "$root/usr/bin/vorlan" "-I:$POINTLIST" >stdout 2>stderr)
check_4d_run "vorlan -I:points.001" $? "$scratch/run/stdout" "$scratch/run/Vorlan.Dat" || status=1

if [ "$status" -eq 0 ]; then
    echo "debian package: all checks passed"
fi
exit "$status"
