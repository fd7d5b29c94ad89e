# shellcheck shell=sh disable=SC2034
# SPDX-License-Identifier: MIT
# Sourced by the package tests.

# require_tools TOOL...
#
# Ends the test when one of the tools is not installed.
require_tools() {
    for _tool in "$@"; do
        command -v "$_tool" >/dev/null 2>&1 || { echo "FAIL: $_tool is not installed" >&2; exit 1; }
    done
}

# make_scratch NAME
#
# Sets `scratch` to a new directory, removed when the test ends however it
# ends.
make_scratch() {
    scratch=$(mktemp -d "${TMPDIR:-/tmp}/vorlan-$1.XXXXXX") || exit 1
    trap 'rm -rf "$scratch"' EXIT
    trap 'exit 1' HUP INT TERM
}

# cpack_package GENERATOR DIRECTORY
#
# Builds the package of the test's `build` directory with its `cpack` into
# DIRECTORY, dated by one fixed SOURCE_DATE_EPOCH so that two builds give the
# same bytes; ends the test with cpack's log when that fails.
# shellcheck disable=SC2154
cpack_package() {
    if ! SOURCE_DATE_EPOCH=1797465600 "$cpack" --config "$build/CPackConfig.cmake" -G "$1" \
        -B "$2" >"$scratch/cpack.log" 2>&1; then
        cat "$scratch/cpack.log" >&2
        echo "FAIL: cpack could not build the $1 package" >&2
        exit 1
    fi
}

# Every check that fails says so and sets the exit status of the test.
status=0
fail() {
    echo "FAIL: $*" >&2
    status=1
}

#   sample_lists SOURCE_DIR
#
# Sets POINTLIST and NODELIST to the sample lists of the source tree.
sample_lists() {
    POINTLIST=$1/examples/points.001
    NODELIST=$1/examples/nodelist.001
    [ -f "$POINTLIST" ] && [ -f "$NODELIST" ]
}

# check_4d_run NAME STATUS STDOUT_FILE OUTPUT_FILE
# Checks one run of the binary: exit status 0, "Finished." as the last line
# on standard output, and an output file whose lines all end in CR LF, that
# holds at least one Point line and ends with the end line.
check_4d_run() {
    _name=$1 _status=$2 _stdout=$3 _output=$4 _ok=0
    if [ "$_status" -ne 0 ]; then
        echo "FAIL: $_name: exit status $_status, expected 0" >&2
        _ok=1
    fi
    if [ "$(tail -n 1 "$_stdout")" != "Finished." ]; then
        echo "FAIL: $_name: standard output does not end with 'Finished.'" >&2
        _ok=1
    fi
    if [ ! -f "$_output" ]; then
        echo "FAIL: $_name: no output file $_output" >&2
        return 1
    fi
    _cr=$(printf '\r')
    if [ "$(tail -c 23 "$_output")" != "$(printf ';S End of 4d Pointnet\r\n')" ]; then
        echo "FAIL: $_name: output does not end with the line ';S End of 4d Pointnet' and CR LF" >&2
        _ok=1
    fi
    _lines=$(wc -l <"$_output")
    _crlf=$(grep -c "$_cr\$" "$_output")
    if [ "$_lines" -ne "$_crlf" ]; then
        echo "FAIL: $_name: $_lines lines, but only $_crlf end in CR LF" >&2
        _ok=1
    fi
    if ! grep -q '^Point,' "$_output"; then
        echo "FAIL: $_name: no Point line in the output" >&2
        _ok=1
    fi
    return "$_ok"
}
