#!/bin/sh
# SPDX-License-Identifier: MIT
# Every source file, script and CMake file of the tree carries the licence
# tag "SPDX-License-Identifier: MIT" in its first three lines (behind a
# shebang, a shellcheck directive or an XML declaration).
#
#   spdx_test.sh SOURCE_DIR
set -u

# shellcheck source=tests/package/common.sh
. "$(dirname "$0")/common.sh"
cd "$1" || exit 1

files=$(mktemp "${TMPDIR:-/tmp}/vorlan-spdx.XXXXXX") || exit 1
trap 'rm -f "$files"' EXIT
trap 'exit 1' HUP INT TERM

# By kind: C++ sources, templates, CMake files, shell and Python scripts,
# and every file with a shebang. Test inputs of the fuzzers are data.
find src tests fuzz scripts cmake bench doc CMakeLists.txt -type f \
    ! -path 'fuzz/corpus/*' ! -path 'fuzz/regressions/*' >"$files"
checked=0
while read -r file; do
    case $file in
        *.cc | *.h | *.in | *.cmake | */CMakeLists.txt | CMakeLists.txt | *.sh | *.py) ;;
        *) head -c 2 "$file" | grep -q '^#!' || continue ;;
    esac
    checked=$((checked + 1))
    head -n 3 "$file" | grep -q 'SPDX-License-Identifier: MIT' ||
        fail "$file has no 'SPDX-License-Identifier: MIT' line at its top"
done <"$files"

[ "$checked" -gt 0 ] || fail "no source file found under $1"
[ "$status" -eq 0 ] && echo "$checked source files, each with its SPDX line"
exit "$status"
