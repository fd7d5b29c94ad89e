#!/bin/sh
# SPDX-License-Identifier: MIT
# Lints the manual page and checks that it names the binary's version.
#
#   man_lint.sh PAGE BINARY VERSION
#
# Fails on any warning of groff (-ww: all warnings), of man -l and of
# mandoc -T lint where those are installed, when apropos could not read the
# NAME line, or when the page's header, the project version and the banner
# of the binary disagree.
set -u

page=$1
binary=$2
version=$3
# shellcheck source=tests/package/common.sh
. "$(dirname "$0")/common.sh"

[ -r "$page" ] || { echo "FAIL: no manual page at $page" >&2; exit 1; }
require_tools groff

for device in utf8 ascii; do
    warnings=$(groff -ww -z -man -T"$device" "$page" 2>&1)
    rc=$?
    if [ "$rc" -ne 0 ] || [ -n "$warnings" ]; then
        fail "groff -ww -z -man -T$device reports (status $rc):"
        printf '%s\n' "$warnings" >&2
    fi
done

if command -v man >/dev/null 2>&1; then
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    rc=$?
    if [ "$rc" -ne 0 ] || [ -n "$warnings" ]; then
        fail "man --warnings -l reports (status $rc):"
        printf '%s\n' "$warnings" >&2
    fi
fi

if command -v mandoc >/dev/null 2>&1; then
    warnings=$(mandoc -T lint -W warning "$page" 2>&1)
    if [ -n "$warnings" ]; then
        fail "mandoc -T lint reports:"
        printf '%s\n' "$warnings" >&2
    fi
fi

# apropos and whatis read the NAME line; lexgrog shows what they get.
if command -v lexgrog >/dev/null 2>&1; then
    whatis=$(lexgrog "$page" 2>&1)
    case $whatis in
        *'"vorlan - '*) ;;
        *) fail "lexgrog cannot read the NAME line: $whatis" ;;
    esac
fi

# The header's fourth field is the version text of the program.
header=$(sed -n 's/^\.TH VORLAN 1 "[^"]*" "\([^"]*\)".*/\1/p' "$page")
if [ "$header" != "Vorlan v$version" ]; then
    fail "the .TH line gives '$header', the project version is 'Vorlan v$version'"
fi

# The binary's banner begins with the same version text.
banner=$("$binary" 2>/dev/null | head -n 1)
if [ "$banner" != "Vorlan v$version   Create 4d Pointlist from 3d Pointlist" ]; then
    fail "banner of $binary is '$banner', expected 'Vorlan v$version   Create 4d Pointlist from 3d Pointlist'"
fi

[ "$status" -eq 0 ] && echo "manual page $page: no warnings, version Vorlan v$version"
exit "$status"
