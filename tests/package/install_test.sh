#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs the build with cmake --install into a scratch prefix, checks what
# lands there and runs the installed binary on the sample lists.
#
#   install_test.sh BUILD_DIR SOURCE_DIR PAGE [CMAKE]
#
# PAGE is the manual page the build wrote from doc/vorlan.1.in.
set -u

build=$1
source=$2
page=$3
cmake=${4:-cmake}

# shellcheck source=tests/package/common.sh
. "$(dirname "$0")/common.sh"
make_scratch install

prefix=$scratch/prefix
if ! "$cmake" --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1; then
    cat "$scratch/install.log" >&2
    echo "FAIL: cmake --install failed" >&2
    exit 1
fi
cat "$scratch/install.log"

(cd "$prefix" && find . ! -type d | sort) >"$scratch/files"
for file in ./bin/vorlan ./share/man/man1/vorlan.1 ./share/doc/vorlan/README.md \
    ./share/doc/vorlan/doc/guarantees.md ./share/doc/vorlan/doc/interop.md \
    ./share/doc/vorlan/LICENSE ./share/doc/vorlan/CHANGELOG.md \
    ./share/doc/vorlan/examples/points.001 ./share/doc/vorlan/examples/nodelist.001; do
    grep -qx "$file" "$scratch/files" || fail "the install tree lacks $file"
done
grep -v '^\./\(bin\|share/man\|share/doc/vorlan\)/' "$scratch/files" | while read -r file; do
    echo "FAIL: $file lies outside bin, share/man and share/doc/vorlan" >&2
    echo x
done | grep -q x && status=1
cmp -s "$prefix/share/doc/vorlan/LICENSE" "$source/LICENSE" || fail "the installed LICENSE differs"
[ -x "$prefix/bin/vorlan" ] || { echo "FAIL: no executable bin/vorlan under the prefix" >&2; exit 1; }
cmp -s "$prefix/share/man/man1/vorlan.1" "$page" ||
    fail "the installed manual page differs from $page"

sample_lists "$source" || { echo "FAIL: no sample lists in $source/examples" >&2; exit 1; }
mkdir "$scratch/run"
(cd "$scratch/run" && env -i "$prefix/bin/vorlan" "-I:$POINTLIST" "-N:$NODELIST" -O:out.4d >stdout 2>stderr)
check_4d_run "installed vorlan -I:points.001 -N:nodelist.001 -O:out.4d" $? "$scratch/run/stdout" "$scratch/run/out.4d" || status=1

if [ "$status" -eq 0 ]; then
    echo "cmake --install: all checks passed"
fi
exit "$status"
