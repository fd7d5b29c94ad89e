#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds the Windows zip with cpack and checks what a Windows user needs in
# it: vorlan.exe with its version resource and manifest, the README for
# Windows, the manual without Unix-only text, the licence and the changelog,
# every text with CR LF line ends, and the .sha256 beside the zip. Unpacks it
# and runs the unpacked vorlan.exe under wine on the sample lists.
#
#   zip_test.sh BUILD_DIR VERSION CPACK WINE_SESSION
#
# WINE_SESSION is scripts/wine-session; WINEPREFIX names the prefix.
set -u

build=$1
version=$2
cpack=$3
wine_session=$4

# shellcheck source=tests/package/common.sh
. "$(dirname "$0")/common.sh"
make_scratch zip
source=$(cd "$(dirname "$0")/../.." && pwd)

# Built twice with one SOURCE_DATE_EPOCH: the same bytes.
cpack_package ZIP "$scratch/pkg"
cpack_package ZIP "$scratch/again"
zip=$scratch/pkg/vorlan-$version-win64.zip
cmp -s "$zip" "$scratch/again/$(basename "$zip")" || fail "two zips of the same build differ"
[ -f "$zip" ] || { echo "FAIL: cpack made no $(basename "$zip")" >&2; ls -l "$scratch/pkg" >&2; exit 1; }
echo "built $(basename "$zip")"

sum=$zip.sha256
if [ -f "$sum" ]; then
    (cd "$(dirname "$zip")" && sha256sum -c "$(basename "$sum")" >/dev/null) ||
        fail "$(basename "$sum") does not match the zip"
else
    fail "no $(basename "$sum") beside the zip"
fi

mkdir "$scratch/unpacked"
(cd "$scratch/unpacked" && cmake -E tar xf "$zip") || { echo "FAIL: cannot unpack the zip" >&2; exit 1; }
top=$scratch/unpacked/vorlan-$version-win64
(cd "$top" && find . -type f | sort) >"$scratch/files"
echo "the zip holds:"
cat "$scratch/files"
for file in vorlan.exe README.txt vorlan.txt LICENSE.txt CHANGELOG.txt; do
    grep -qx "./$file" "$scratch/files" || fail "the zip lacks $file"
done

cr=$(printf '\r')
for text in README.txt vorlan.txt LICENSE.txt CHANGELOG.txt; do
    [ -s "$top/$text" ] || { fail "$text is missing or empty"; continue; }
    lines=$(wc -l <"$top/$text")
    crlf=$(grep -c "$cr\$" "$top/$text")
    [ "$lines" -eq "$crlf" ] || fail "$text: $lines lines, but only $crlf end in CR LF"
done
tr -d '\r' <"$top/LICENSE.txt" | cmp -s - "$source/LICENSE" || fail "LICENSE.txt is not LICENSE"
tr -d '\r' <"$top/CHANGELOG.txt" | grep -q "^## $version " || fail "CHANGELOG.txt has no entry for $version"

# The manual for Windows: rendered, and nothing in it that only Unix has.
grep -q "^NAME$cr\$" "$top/vorlan.txt" || fail "vorlan.txt is no rendered manual (no NAME line)"
grep -q 'vorlan -' "$top/vorlan.txt" || fail "vorlan.txt does not name the program"
if grep -q "$(printf '\b')" "$top/vorlan.txt"; then
    fail "vorlan.txt holds overstrike backspaces"
fi
for unix in crontab 'SIG[A-Z]' 'kill -9' /usr/ /dev/ umask "'-I:'" 'Unix-like'; do
    grep -n -- "$unix" "$top/vorlan.txt" >&2 && fail "vorlan.txt holds Unix-only text ($unix)"
done
grep -q 'schtasks /create' "$top/vorlan.txt" || fail "vorlan.txt does not tell how to schedule a run"

# The README for Windows users, not the developers' README.
grep -q "^Vorlan $version for Windows" "$top/README.txt" || fail "README.txt is not the README for Windows"
grep -q '^# Vorlan' "$top/README.txt" && fail "README.txt is the developers' README"
for topic in 'PowerShell' 'schtasks' 'vorlan.exe -I:points\.\* ' 'README.md'; do
    grep -q -- "$topic" "$top/README.txt" || fail "README.txt does not mention $topic"
done
grep -q "apt\|sudo\|cmake" "$top/README.txt" && fail "README.txt holds Linux set-up steps"

# vorlan.exe: a Windows program with its version resource (the names and
# values are UTF-16 strings) and its manifest.
head -c 2 "$top/vorlan.exe" | grep -q MZ || fail "vorlan.exe is no Windows program"
# The PE header's time stamp (4 bytes at 8 past the header, whose offset
# stands at 0x3c) is none (the link) or SOURCE_DATE_EPOCH (the strip), never
# the time of the build: two builds give the same bytes.
pe=$(od -An -tu4 -j60 -N4 "$top/vorlan.exe" | tr -d ' ')
stamp=$(od -An -tu4 -j$((pe + 8)) -N4 "$top/vorlan.exe" | tr -d ' ')
case $stamp in
    0 | 1797465600) ;;
    *) fail "vorlan.exe carries the time of its build ($stamp)" ;;
esac
strings -a -el "$top/vorlan.exe" >"$scratch/resource"
for pair in "FileVersion=$version" "ProductVersion=$version" "CompanyName=The Vorlan developers" \
    "LegalCopyright=Copyright (c) 2026 The Vorlan developers. License MIT." "ProductName=Vorlan"; do
    name=${pair%%=*} value=${pair#*=}
    # In the resource a value follows its name.
    grep -A1 -x "$name" "$scratch/resource" | tail -n 1 | grep -qxF "$value" ||
        fail "vorlan.exe's version resource lacks $name '$value'"
done
grep -qx "FileDescription" "$scratch/resource" || fail "vorlan.exe's version resource has no description"
for setting in '<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>' '>true</longPathAware>' \
    '>UTF-8</activeCodePage>'; do
    grep -qaF "$setting" "$top/vorlan.exe" || fail "vorlan.exe's manifest lacks $setting"
done

version_text=$("$wine_session" run "$top/vorlan.exe" --version | tr -d '\r')
[ "$(printf '%s\n' "$version_text" | head -n 2)" = "$(printf 'Vorlan v%s\nCopyright (c) 2026 The Vorlan developers' "$version")" ] ||
    fail "vorlan.exe --version says '$version_text'"

sample_lists "$source" || { echo "FAIL: no sample lists in $source/examples" >&2; exit 1; }
cp "$POINTLIST" "$NODELIST" "$scratch/"
(cd "$scratch" && "$wine_session" run "$top/vorlan.exe" -I:points.* -N:nodelist.* -O:points.4d \
    >"$scratch/stdout" 2>"$scratch/stderr")
run_status=$?
tr -d '\r' <"$scratch/stdout" >"$scratch/stdout.lf"
check_4d_run "vorlan.exe from the zip" "$run_status" "$scratch/stdout.lf" "$scratch/points.4d" || status=1
exit "$status"
