#!/bin/sh
# SPDX-License-Identifier: MIT
# Renders each variant of the manual page (the Unix and the Windows one) as
# man would, and fails on any warning of groff (-ww: all of them) or of
# mandoc -T lint where it is installed, and on an example or indented block
# that is opened and not closed: groff says nothing when the prose after
# such a block is set as an example.
#
#   man_render_test.sh PAGE...
set -u

# shellcheck source=tests/package/common.sh
. "$(dirname "$0")/common.sh"
require_tools groff awk

for page in "$@"; do
    [ -r "$page" ] || { fail "no manual page at $page"; continue; }

    warnings=$(groff -man -ww -z "$page" 2>&1)
    rc=$?
    if [ "$rc" -ne 0 ] || [ -n "$warnings" ]; then
        fail "groff -man -ww -z $page reports (status $rc):"
        printf '%s\n' "$warnings" >&2
    fi

    if command -v mandoc >/dev/null 2>&1; then
        warnings=$(mandoc -T lint -W warning "$page" 2>&1)
        if [ -n "$warnings" ]; then
            fail "mandoc -T lint $page reports:"
            printf '%s\n' "$warnings" >&2
        fi
    fi

    # .EX ... .EE may not nest; every .RS has its .RE before the next section.
    blocks=$(awk '
        /^\.EX/ { if (example) print FILENAME ":" NR ": .EX inside the .EX of line " example; example = NR; next }
        /^\.EE/ { if (!example) print FILENAME ":" NR ": .EE without .EX"; example = 0; next }
        /^\.RS/ { indent[++depth] = NR; next }
        /^\.RE/ { if (depth == 0) print FILENAME ":" NR ": .RE without .RS"; else depth--; next }
        /^\.SH/ {
            if (example) print FILENAME ":" example ": .EX not closed before the section of line " NR
            for (; depth > 0; depth--) print FILENAME ":" indent[depth] ": .RS not closed before the section of line " NR
            example = 0
        }
        END {
            if (example) print FILENAME ":" example ": .EX not closed at the end"
            for (; depth > 0; depth--) print FILENAME ":" indent[depth] ": .RS not closed at the end"
        }' "$page")
    if [ -n "$blocks" ]; then
        fail "$page leaves blocks open:"
        printf '%s\n' "$blocks" >&2
    fi
done

[ "$status" -eq 0 ] && echo "manual pages render without a warning: $*"
exit "$status"
