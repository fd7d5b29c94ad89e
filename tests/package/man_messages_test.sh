#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs the binary into every message that a test can provoke and checks that
# each line it writes, on standard output, on standard error and as an error
# entry (;E) in the output file, is one that the manual page lists under
# DIAGNOSTICS. A message changed in the program but not in the manual page
# (or the other way round) fails here.
#
#   man_messages_test.sh PAGE BINARY
#
# Each message of the manual page becomes a pattern: the bold text word for
# word, each italic placeholder any text.
set -u

# The runs take place in a scratch directory: make both paths absolute.
case $1 in /*) page=$1 ;; *) page=$PWD/$1 ;; esac
case $2 in /*) binary=$2 ;; *) binary=$PWD/$2 ;; esac


# shellcheck source=tests/package/common.sh
. "$(dirname "$0")/common.sh"
require_tools perl
make_scratch messages

# --- lists for the runs -------------------------------------------------------
mkdir "$scratch/run"
cd "$scratch/run" || exit 1
crlf() { printf '%s\r\n' "$@"; }

crlf ';A Test list' \
     'Host,1,2410/10,Harbour_Town,Anna_Berg,49-40-555010,33600,CM,XA' \
     ',1,2410/10.1,Harbour_Town,Ben_Kohl,49-40-555011,33600,XA' >points.001

crlf ';A Nodelist' \
     'Region,24,Sample_Region,Somewhere,Region_Coord,49-0-000001,33600,CM' \
     'Host,2410,Net_2410,Harbour_Town,Dora_Lind,49-40-555000,33600,CM' \
     ',10,Anna_BBS,Harbour_Town,Anna_Berg,49-40-555010,33600,CM,XA' \
     ',11,Second_BBS,Harbour_Town,Ivo_Thal,49-40-555020,33600,CM,XA' >nodelist.001

crlf ';A Nodelist without region 24' \
     'Region,25,Other_Region,Elsewhere,Other_Coord,49-0-000002,33600,CM' \
     'Host,2500,Net_2500,Elsewhere,Hal_Dorn,49-0-555000,33600,CM' >noregion.001

# Every kind of faulty entry, and a line of more than 1024 characters.
long=$(printf '%1100s' '' | tr ' ' 'x')
crlf ';A Faulty list' \
     'Host,1,2:2410/10,Harbour_Town,Anna_Berg,49-40-555010,33600,CM,XA' \
     ',1,2410/10.1,Harbour_Town,Ben_Kohl,49-40-555010,33600,XA' \
     ',2,9999/99.1,Nowhere,Nobody,49-0-1,300,XA' \
     "Host,1,08/15,Bad_Address,Some_Body,49-1-1,300,XA" \
     ',1,08/15.1,Bad_Address,Point_Body,49-1-2,300,XA' \
     'Host,1,2410/77,Harbour_Town,Not_Listed,49-40-555077,33600,XA' \
     ',1,2410/77.1,Harbour_Town,Point_Body,49-40-555078,33600,XA' \
     'Host,1,2410/11,Harbour_Town,Ivo_Thal,49-40-555020,33600,CM,XA' \
     ",1,2410/11.1,Harbour_Town,Long_Line,49-40-555021,33600,XA,$long" >faulty.001

crlf 'Host,1,2410/10,Harbour_Town,Anna_Berg,49-40-555010,33600,CM,XA' \
     ',1,2410/10.1,Harbour_Town,Ben_Kohl,49-40-555010,33600,XA' >same.001

# A first line that states a CRC the list does not have, and one with a day
# number that is none.
crlf ';A Test list -- Day number 362 : 00001' \
     'Host,1,2410/10,Harbour_Town,Anna_Berg,49-40-555010,33600,CM,XA' >badcrc.001
crlf ';A Test list -- Day number 999' \
     'Host,1,2410/10,Harbour_Town,Anna_Berg,49-40-555010,33600,CM,XA' >badday.001

# A Boss-form segment, one Boss line without a zone, and a list of no form.
crlf ';S Segment' 'Boss,2:2410/10' 'Pvt,1,Point_One,Harbour_Town,Ben_Kohl,49-40-555011,33600,XA' \
     'Boss,2410/11' ',1,Point_Two,Harbour_Town,Ivo_Kohl,49-40-555021,33600,XA' >boss.seg
crlf ';A No form' ',1,2' >unknown.seg
crlf 'Zone,1,America,Somewhere,Coord_1,1-0,300' 'Host,100,Net_100,Town,Host_100,1-1,300' \
     ',5,Boss_1,Town,Sysop_1,1-5,300' 'Zone,2,Europe,Somewhere,Coord_2,2-0,300' \
     'Host,2410,Net_2410,Town,Host_2410,2-1,300' ',10,Boss_2,Town,Sysop_2,2-5,300' \
     'Point,1,Point_2,Town,Psysop_2,2-6,300' >zones.seg

# --- the runs -----------------------------------------------------------------
# run STATUS ARG...: runs the binary with the arguments, expects STATUS, and
# keeps what it wrote for the check below.
runs=0
run() {
    expected=$1
    shift
    runs=$((runs + 1))
    rm -f out.4d 2>/dev/null
    "$binary" "$@" >"$scratch/stdout.$runs" 2>"$scratch/stderr.$runs"
    got=$?
    [ "$got" -eq "$expected" ] || fail "vorlan $*: exit status $got, expected $expected"
    [ -s "$scratch/stderr.$runs" ] || [ "$expected" -eq 0 ] ||
        fail "vorlan $*: failed without a message on standard error"
    printf '%s\n' "vorlan $*" >"$scratch/args.$runs"
    if [ -f out.4d ]; then grep '^;E' out.4d >"$scratch/entries.$runs"; fi
}

run 1
run 1 -X
run 1 -O
run 1 -R:0
run 1 -C -U
run 1 -P
run 1 '-I:nomatch.*'
run 1 -I:points.001 '-N:nonode.*'
run 1 -I:points.001 -N:noregion.001 -O:out.4d
run 1 -I:points.001 -O:no/such/directory/out.4d
if [ -w /dev/full ]; then run 1 -I:points.001 -O:/dev/full; fi
run 1 -I:points.001 -O:points.001
# Read errors: every read of this file fails.
if [ -r /proc/self/mem ]; then
    ln -s /proc/self/mem mem.001
    run 1 -I:mem.001 -O:out.4d
    run 1 -I:points.001 -N:mem.001 -O:out.4d
    run 1 -I:points.001 -N:mem.001 -O:out.4d --verify
    rm mem.001
fi
# No temporary file can be made in a directory without write permission
# (root is not stopped by file modes).
if [ "$(id -u)" -ne 0 ]; then
    mkdir locked && cp points.001 locked/ && : >locked/out.4d && chmod a-w locked
    cd locked || exit 1
    run 0 -I:points.001 -O:out.4d
    cd .. && chmod u+w locked
fi
# A list with a second name is written into in place; an empty name opens
# nothing.
: >linked.4d && ln linked.4d second.4d
run 0 -I:points.001 -O:linked.4d
rm -f linked.4d second.4d
run 1 -I:points.001 -O:
# A stream holds no old list; one whose temporary folder takes no file gets
# the list as it is made.
run 1 -I:points.001 -O:/dev/null --max-shrink=20
if [ "$(id -u)" -ne 0 ]; then
    mkdir closed-tmp && chmod a-w closed-tmp
    TMPDIR=$PWD/closed-tmp && export TMPDIR
    run 0 -I:points.001 -O:/dev/null
    unset TMPDIR
    chmod u+w closed-tmp
fi
# --version with a standard output that takes nothing.
if [ -w /dev/full ]; then
    runs=$((runs + 1))
    "$binary" --version >/dev/full 2>"$scratch/stderr.$runs"
    got=$?
    [ "$got" -eq 1 ] || fail "vorlan --version >/dev/full: exit status $got, expected 1"
    [ -s "$scratch/stderr.$runs" ] || fail "vorlan --version >/dev/full: no message on standard error"
    printf '%s\n' "vorlan --version >/dev/full" >"$scratch/args.$runs"
fi
run 0 -I:faulty.001 -N:nodelist.001 -C -P -O:out.4d
run 0 -I:faulty.001 -U -O:out.4d
run 0 -I:same.001 -U -O:out.4d
run 2 -I:faulty.001 -N:nodelist.001 -O:out.4d --check
run 0 --verify -I:points.001 -N:nodelist.001 -O:out.4d
run 0 -I:boss.seg --from=boss --form=poss -O:out.4d
run 0 -I:boss.seg --from=auto --add=points.001 --form=boss --zone=2 -O:out.4d
run 1 -I:boss.seg --from=poss -O:out.4d
run 1 -I:points.001 --add=points.001 -O:out.4d
run 1 -I:unknown.seg --from=auto -O:out.4d
run 1 -I:zones.seg --from=point -O:out.4d
crlf 'Boss,1:2410/10' ',1,x,y,z,1-1,300' >zone1.seg
{ crlf 'Zone,2,Europe,Somewhere,Zone_Coord,-Unpublished-,300'; cat nodelist.001; } >zoned.001
run 0 -I:zone1.seg --from=boss -N:zoned.001 --zone=2 -O:out.4d
run 1 -I:badcrc.001 --verify -O:out.4d
run 0 -I:badday.001 -O:out.4d --header
# Packed lists (the zip tool is one the test script installs): a sound one,
# one of another packer, two members without the list, one cut short, and
# one whose stored list has a flipped byte.
if command -v zip >/dev/null 2>&1; then
    mkdir packed && cp nodelist.001 packed/NODELIST.001 && cp nodelist.001 packed/A.TXT
    (cd packed && zip -q -X ../NODELIST.Z01 NODELIST.001 && zip -q -X -0 ../BROKEN.Z01 NODELIST.001 \
        && zip -q -X ../TWO.Z01 A.TXT NODELIST.001)
    run 0 -I:points.001 -N:NODELIST.Z01 -O:out.4d --packed
    printf 'Rar!\032\007\000' >OTHER.Z01
    run 1 -I:points.001 '-N:OTHER.Z*' -O:out.4d --packed
    run 1 -I:points.001 -N:TWO.Z01 -O:out.4d --packed
    head -c 100 NODELIST.Z01 >CUT.Z01
    run 1 -I:points.001 -N:CUT.Z01 -O:out.4d --packed
    # The stored list starts behind the 30-byte header and its 12-byte name.
    printf 'x' | dd of=BROKEN.Z01 bs=1 seek=60 conv=notrunc 2>/dev/null
    run 1 -I:points.001 -N:BROKEN.Z01 -O:out.4d --packed
fi
# --pack and --diff: the first week (no old list), the next week with the
# difference file, a rerun of that week, a check run, and what is refused.
crlf ';A Points -- Day number 361' \
     'Host,1,2410/10,Harbour_Town,Anna_Berg,49-40-555010,33600,CM,XA' >week.361
crlf ';A Points -- Day number 362' \
     'Host,1,2410/10,Harbour_Town,Anna_Berg,49-40-555010,33600,CM,XA' \
     ',1,2410/10.1,Harbour_Town,Ben_Kohl,49-40-555011,33600,XA' >week.362
run 0 -I:week.361 -O:R24PNT --header --pack --diff=R24PDIFF
run 0 -I:week.362 -O:R24PNT --header --pack --diff=R24PDIFF
run 0 -I:week.362 -O:R24PNT --header --pack --diff=R24PDIFF
run 0 -I:week.362 -O:R24PNT --header --diff=R24PDIFF --check
run 1 -I:week.362 -O:R24PNT --diff=R24PDIFF
run 1 -I:week.362 -O:R24PNT --header --diff=
run 1 -I:week.362 -O:/dev/null --pack
run 1 -I:points.001 -O:R24PNT.Z01 --pack
run 1 -I:points.001 -O:R24PNT --pack --header --diff=R24PNT
run 1 -I:points.001 -O:no/such/directory/R24PNT --pack
cp points.001 points.1000
run 1 -I:points.1000 -O:R24PNT --pack

# --- the check ------------------------------------------------------------------
perl -e '
use strict;
use warnings;
my ($page, $scratch, $runs) = @ARGV;

# Roff text to a pattern: escapes decoded, italic spans become placeholders.
sub plain {
    my ($t) = @_;
    $t =~ s/\\-/-/g;
    $t =~ s/\\\(aq/\x27/g;
    $t =~ s/\\\(dq/"/g;
    $t =~ s/\\ / /g;
    $t =~ s/\\[&%]//g;
    $t =~ s/\\e/\\/g;
    return $t;
}
sub pattern {
    my (@parts) = @_;    # literal, placeholder, literal, ...
    my $re = "";
    for my $i (0 .. $#parts) {
        $re .= $i % 2 ? ".*" : quotemeta(plain($parts[$i]));
    }
    return qr/^$re$/;
}
sub arguments {
    my ($t) = @_;
    my @a;
    while ($t =~ /\G\s*(?:"((?:[^"]|"")*)"|(\S+))/gc) {
        push @a, defined $1 ? $1 : $2;
    }
    return @a;
}

open my $in, "<", $page or die "cannot read $page\n";
my ($section, $example, @patterns) = ("", 0);
while (my $line = <$in>) {
    chomp $line;
    if ($line =~ /^\.SH\s+(.*)/) { $section = $1; next; }
    next unless $section eq "DIAGNOSTICS";
    if ($line eq ".EX") { $example = 1; next; }
    if ($line eq ".EE") { $example = 0; next; }
    if ($example) {
        my @parts = split /\\fI(.*?)\\f[PR]/, $line;
        s/\\f[BRP]//g for @parts;
        push @patterns, [$line, pattern(@parts)];
    } elsif ($line =~ /^\.B\s+(.*)/) {
        push @patterns, [$line, pattern(join " ", arguments($1))];
    } elsif ($line =~ /^\.BI\s+(.*)/) {
        push @patterns, [$line, pattern(arguments($1))];
    }
}
die "no messages found under DIAGNOSTICS in $page\n" unless @patterns > 10;

my $bad = 0;
for my $n (1 .. $runs) {
    open my $a, "<", "$scratch/args.$n" or next;
    my $args = <$a>;
    chomp $args;
    for my $stream ("stdout", "stderr", "entries") {
        open my $f, "<", "$scratch/$stream.$n" or next;
        my $number = 0;
        while (my $line = <$f>) {
            $number++;
            $line =~ s/\r?\n\z//;
            next if $line eq "";
            # The banner: its second line is twelve dashes and a credit.
            next if $stream eq "stdout" && $number == 2 && $line =~ /^-{12}   \S/;
            next if grep { $line =~ $_->[1] } @patterns;
            print STDERR "FAIL: $args: $stream line $number is not in the manual page: \x27$line\x27\n";
            $bad = 1;
        }
    }
}
exit $bad;
' "$page" "$scratch" "$runs" || status=1

if [ "$status" -eq 0 ]; then
    echo "every line of $runs runs is listed in the manual page"
fi
exit "$status"
