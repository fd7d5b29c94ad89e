#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds the Debian package with cpack and checks it as a packager would:
# lintian reports no error and no warning, and the binary carries Debian's
# hardening (read-only relocations bound at start-up, a position-independent
# executable, the stack protector, fortified calls) and no .comment or .note
# section.
#
#   lint_test.sh BUILD_DIR CPACK PROBE
#
# PROBE is a small program built with the same release flags, which has a
# call that only a fortified build turns into its checking form.
set -u

build=$1
cpack=$2
probe=$3

# shellcheck source=tests/package/common.sh
. "$(dirname "$0")/common.sh"
require_tools "$cpack" lintian readelf dpkg-deb
make_scratch lint

cpack_package DEB "$scratch/pkg"
deb=$(ls "$scratch"/pkg/vorlan_*.deb)

# --- lintian -------------------------------------------------------------------
# Run as root, lintian says so on standard error; that is no finding.
lintian --fail-on error,warning "$deb" >"$scratch/lintian" 2>"$scratch/lintian.err"
rc=$?
cat "$scratch/lintian"
grep -v 'running with root privileges is not recommended' "$scratch/lintian.err" >&2
[ "$rc" -eq 0 ] || fail "lintian --fail-on error,warning ended with status $rc"
grep -q '^[EW]: ' "$scratch/lintian" && fail "lintian reports errors or warnings"

# --- the binary ----------------------------------------------------------------
dpkg-deb -x "$deb" "$scratch/root" || { echo "FAIL: dpkg-deb -x failed" >&2; exit 1; }
binary=$scratch/root/usr/bin/vorlan
readelf -lW "$binary" | grep -q '^ *GNU_RELRO ' || fail "no RELRO segment"
readelf -dW "$binary" | grep -q '(FLAGS) *BIND_NOW' || fail "not linked with -z now (no BIND_NOW)"
readelf -dW "$binary" | grep -q '(FLAGS_1) *Flags:.* PIE' || fail "no PIE flag"
readelf -hW "$binary" | grep -q 'Type: *DYN' || fail "not a position-independent executable"
readelf --dyn-syms -W "$binary" >"$scratch/symbols"
grep -q ' UND __stack_chk_fail' "$scratch/symbols" || fail "no stack protector (__stack_chk_fail)"
# Functions that no fortified build should need at all.
for unsafe in gets strcpy strcat sprintf vsprintf; do
    grep -q " UND $unsafe@" "$scratch/symbols" && fail "the binary calls $unsafe"
done
readelf --dyn-syms -W "$probe" | grep -q ' UND __read_chk' ||
    fail "the release flags do not fortify calls: $(basename "$probe") has no __read_chk"
for section in .comment .note; do
    readelf -SW "$binary" | grep -q " $section " && fail "the binary keeps its $section section"
done
echo "hardening: $(readelf -lW "$binary" | grep -c GNU_RELRO) RELRO segment," \
    "$(readelf -dW "$binary" | grep -E '\((FLAGS|FLAGS_1)\)' | tr -s ' ' | cut -d' ' -f3- | tr '\n' ' ')," \
    "$(grep ' UND ' "$scratch/symbols" | grep '_chk' | grep -vc '__stack_chk_fail') fortified calls imported"

[ "$status" -eq 0 ] && echo "lintian and hardening: all checks passed"
exit "$status"
