# Sourced by the package tests: picks the sample lists to run the installed
# binary on.
#
#   sample_lists SOURCE_DIR SCRATCH_DIR
#
# Sets POINTLIST and NODELIST to examples/points.001 and
# examples/nodelist.001 of the source tree when both are there; otherwise
# writes two small lists of the same kind (CR LF line ends, region 24 holding
# the bosses) into SCRATCH_DIR/lists and uses those.

sample_lists() {
    if [ -f "$1/examples/points.001" ] && [ -f "$1/examples/nodelist.001" ]; then
        POINTLIST=$1/examples/points.001
        NODELIST=$1/examples/nodelist.001
        return 0
    fi
    mkdir -p "$2/lists" || return 1
    POINTLIST=$2/lists/points.001
    NODELIST=$2/lists/nodelist.001
    printf '%s\r\n' \
        ';A Sample 3d pointlist' \
        ';S Sample header' \
        ';U Send changes to your boss node' \
        'Host,1,2410/10,Harbour_Town,Anna_Berg,49-40-555010,33600,CM,XA' \
        ',1,2410/10.1,Harbour_Town,Ben_Kohl,49-40-555011,33600,XA' \
        ',2,2410/10.2,Harbour_Town,Clara_Voss,49-40-555010,33600,XA' \
        'Host,1,2420/7,Hill_Village,Erik_Moll,49-30-555070,9600,XA' \
        ',1,2420/7.1,Hill_Village,Frida_Lund,49-30-555071,9600,XA' \
        >"$POINTLIST" || return 1
    printf '%s\r\n' \
        ';A Sample nodelist' \
        'Zone,2,Sample_Zone,Somewhere,Zone_Coord,49-0-000000,33600,CM' \
        'Region,24,Sample_Region,Somewhere,Region_Coord,49-0-000001,33600,CM' \
        'Host,2410,Net_2410,Harbour_Town,Dora_Lind,49-40-555000,33600,CM' \
        ',10,Anna_BBS,Harbour_Town,Anna_Berg,49-40-555010,33600,CM,XA' \
        'Host,2420,Net_2420,Hill_Village,Gus_Ries,49-30-555000,9600,XA' \
        ',7,Erik_BBS,Hill_Village,Erik_Moll,49-30-555070,9600,XA' \
        'Region,25,Other_Region,Elsewhere,Other_Coord,49-0-000002,33600,CM' \
        'Host,2500,Net_2500,Elsewhere,Hal_Dorn,49-0-555000,33600,CM' \
        >"$NODELIST" || return 1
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
