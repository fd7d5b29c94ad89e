#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds the Windows zip with cpack, checks that it holds vorlan.exe and the
# two texts with CR LF line ends, unpacks it and runs the unpacked vorlan.exe
# under wine on the sample lists.
#
#   zip_test.sh BUILD_DIR VERSION CPACK WINE_SESSION
#
# WINE_SESSION is scripts/wine-session; WINEPREFIX names the prefix.
set -u

build=$1
version=$2
cpack=$3
wine_session=$4

scratch=$(mktemp -d "${TMPDIR:-/tmp}/vorlan-zip.XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
trap 'exit 1' HUP INT TERM

# shellcheck source=tests/package/common.sh
. "$(dirname "$0")/common.sh"
source=$(cd "$(dirname "$0")/../.." && pwd)

if ! "$cpack" --config "$build/CPackConfig.cmake" -G ZIP -B "$scratch/pkg" >"$scratch/cpack.log" 2>&1; then
    cat "$scratch/cpack.log" >&2
    echo "FAIL: cpack could not build the zip" >&2
    exit 1
fi
zip=$scratch/pkg/vorlan-$version-win64.zip
[ -f "$zip" ] || { echo "FAIL: cpack made no $(basename "$zip")" >&2; ls -l "$scratch/pkg" >&2; exit 1; }
echo "built $(basename "$zip")"

mkdir "$scratch/unpacked"
(cd "$scratch/unpacked" && cmake -E tar xf "$zip") || { echo "FAIL: cannot unpack the zip" >&2; exit 1; }
top=$scratch/unpacked/vorlan-$version-win64
(cd "$top" && find . -type f | sort) >"$scratch/files"
printf '%s\n' ./README.txt ./vorlan.exe ./vorlan.txt >"$scratch/expected"
if ! cmp -s "$scratch/files" "$scratch/expected"; then
    fail "the zip holds other files than vorlan.exe, README.txt and vorlan.txt:"
    diff "$scratch/expected" "$scratch/files" >&2
fi

cr=$(printf '\r')
for text in README.txt vorlan.txt; do
    [ -s "$top/$text" ] || { fail "$text is empty"; continue; }
    lines=$(wc -l <"$top/$text")
    crlf=$(grep -c "$cr\$" "$top/$text")
    [ "$lines" -eq "$crlf" ] || fail "$text: $lines lines, but only $crlf end in CR LF"
done
grep -q "^NAME$cr\$" "$top/vorlan.txt" || fail "vorlan.txt is no rendered manual (no NAME line)"
grep -q 'vorlan -' "$top/vorlan.txt" || fail "vorlan.txt does not name the program"
if grep -q "$(printf '\b')" "$top/vorlan.txt"; then
    fail "vorlan.txt holds overstrike backspaces"
fi
grep -q '^# Vorlan' "$top/README.txt" || fail "README.txt is not the README"

head -c 2 "$top/vorlan.exe" | grep -q MZ || fail "vorlan.exe is no Windows program"
version_text=$("$wine_session" run "$top/vorlan.exe" --version)
[ "$version_text" = "$(printf 'Vorlan v%s\r\nWritten by the Vorlan developers\r' "$version")" ] ||
    fail "vorlan.exe --version says '$version_text'"

sample_lists "$source" || { echo "FAIL: no sample lists in $source/examples" >&2; exit 1; }
cp "$POINTLIST" "$NODELIST" "$scratch/"
(cd "$scratch" && "$wine_session" run "$top/vorlan.exe" -I:points.* -N:nodelist.* -O:points.4d \
    >"$scratch/stdout" 2>"$scratch/stderr")
run_status=$?
tr -d '\r' <"$scratch/stdout" >"$scratch/stdout.lf"
check_4d_run "vorlan.exe from the zip" "$run_status" "$scratch/stdout.lf" "$scratch/points.4d" || status=1
exit "$status"
