#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Vorlan benchmark: one command, from the repository root:
#
#     bash bench/run.sh
#
# It builds vorlan in Release (build-bench/), writes the synthetic lists with
# bench/generate.py (points.001, about 80 MB with some 20,000 Host lines that
# carry a zone; nodelist.001, about 72 MB, whose region 24 holds 1,000,000
# node entries), and times whole processes in alternation with
# bench/measure.py: one round runs every command below once, so that a
# change in the machine's speed touches all of them alike. The program's
# progress and messages go to a log file, as in a nightly script. The
# figures are ratios of the medians (bench/report.py prints them with the
# targets); peak memory comes from one more run under /usr/bin/time.
#
# On a Debian machine it installs what it lacks with scripts/ensure-packages.
# About a minute on 2 cores once the lists exist (they are reused); lists and
# outputs take about 500 MB of disk.
#
# Settings (environment variables, all optional):
#   VORLAN_BIN=PATH      time this program instead of building build-bench/vorlan
#   BENCH_DIR=DIR        where the lists and results go (default
#                        ${TMPDIR:-/tmp}/vorlan-bench)
#   BENCH_SEED=N         seed of the lists (default 1)
#   BENCH_RUNS=N         counted rounds after one warm-up round (default 9)
#   BENCH_TIMEOUT=S      a single run longer than S seconds is killed (default 120)
#
# The table goes to standard output and to $BENCH_DIR/results/results.md; the
# raw figures (results.json, load averages, program logs) stay beside it.

set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$ROOT"

BENCH_DIR=${BENCH_DIR:-${TMPDIR:-/tmp}/vorlan-bench}
BENCH_SEED=${BENCH_SEED:-1}
BENCH_RUNS=${BENCH_RUNS:-9}
BENCH_TIMEOUT=${BENCH_TIMEOUT:-120}
# The growth check compares the full lists with lists ten times smaller.
SCALE_LARGE=1
SCALE_SMALL=0.1

log() { printf '\n== %s\n' "$*"; }
die() { printf 'bench/run.sh: %s\n' "$*" >&2; exit 1; }

if [ -z "${VORLAN_BIN:-}" ]; then
    scripts/ensure-packages cmake make g++ pkg-config libminizip-dev python3 coreutils time zip unzip diffutils
else
    scripts/ensure-packages python3 coreutils time zip unzip diffutils
fi

if [ -n "${VORLAN_BIN:-}" ]; then
    VORLAN=$(cd "$(dirname "$VORLAN_BIN")" && pwd)/$(basename "$VORLAN_BIN")
    [ -x "$VORLAN" ] || die "VORLAN_BIN=$VORLAN_BIN is not an executable"
    log "using $VORLAN (VORLAN_BIN)"
else
    log "building vorlan (Release) in build-bench/"
    cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
    cmake --build build-bench -j2 --target vorlan
    VORLAN=$ROOT/build-bench/vorlan
    [ -x "$VORLAN" ] || die "the build made no build-bench/vorlan"
fi

mkdir -p "$BENCH_DIR"
BENCH_DIR=$(cd "$BENCH_DIR" && pwd)
RESULTS=$BENCH_DIR/results
rm -rf "$RESULTS"
mkdir -p "$RESULTS"

for scale in $SCALE_LARGE $SCALE_SMALL; do
    dir=$BENCH_DIR/scale-$scale
    log "lists at scale $scale"
    said=$(python3 bench/generate.py --out "$dir" --seed "$BENCH_SEED" --scale "$scale" --reuse)
    echo "$said"
    case $said in
        *reusing*) ;;
        *) python3 bench/check_lists.py "$dir" ;;
    esac
    : > "$dir/empty.001"
    # The nodelist as it is distributed, for --packed.
    if [ ! "$dir/NODELIST.Z01" -nt "$dir/nodelist.001" ]; then
        rm -f "$dir/NODELIST.Z01"
        (cd "$dir" && zip -q -X -9 NODELIST.Z01 nodelist.001)
    fi
done

V=$(printf '%q' "$VORLAN")
LARGE=$BENCH_DIR/scale-$SCALE_LARGE
# For --pack and --diff: last week's list (stating day 001) and this week's 3d
# list, 1 % of its lines changed; this week's list converted, for zip and diff.
python3 bench/next_week.py "$LARGE"
# For --add: the 3d list cut at its Host lines into ten segments.
python3 bench/segments.py "$LARGE" 10
if [ ! "$LARGE/week.4d" -nt "$LARGE/points.002" ] || [ ! "$LARGE/week.4d" -nt "$VORLAN" ]; then
    (cd "$LARGE" && "$VORLAN" -I:points.001 --header -O:last-week.4d >/dev/null 2>&1 \
        && sed -i '1s/Day number [0-9]*/Day number 001/' last-week.4d \
        && "$VORLAN" -I:points.002 --header -O:week.4d >/dev/null 2>&1)
fi

# --- the commands, each written once; they run in a list directory ------------

CONVERT="exec $V -I:points.001 -O:convert.4d >convert.log 2>&1"
# The same list in the other two forms, whose Boss lines need the zone.
CONVERT_BOSS="exec $V -I:points.001 --form=boss --zone=2 -O:boss.4d >boss.log 2>&1"
CONVERT_POSS="exec $V -I:points.001 --form=poss --zone=2 -O:poss.4d >poss.log 2>&1"
INDEX="exec $V -I:empty.001 -N:nodelist.001 -R:24 -O:index.4d >index.log 2>&1"
CONVERT_REGION="exec $V -I:points.001 -N:nodelist.001 -R:24 -O:region.4d >region.log 2>&1"
# The same runs with the report that a nightly script would ask for.
CONVERT_REPORT="exec $V -I:points.001 -O:report.4d --report >report.log 2>&1"
CONVERT_REGION_REPORT="exec $V -I:points.001 -N:nodelist.001 -R:24 -O:region-report.4d --report >region-report.log 2>&1"
INDEX_PACKED="exec $V -I:empty.001 -N:NODELIST.Z01 -R:24 -O:index-packed.4d --packed >index-packed.log 2>&1"
UNZIP_NODELIST="exec unzip -p NODELIST.Z01 >unzip-nodelist.txt"
# The week's list sent: without the new options, with --pack, with --diff;
# each starts from last week's list in the output.
SEND="cp last-week.4d send.4d && exec $V -I:points.002 --header -O:send.4d >send.log 2>&1"
SEND_PACK="cp last-week.4d pack.4d && exec $V -I:points.002 --header --pack -O:pack.4d >pack.log 2>&1"
SEND_DIFF="cp last-week.4d diff.4d && exec $V -I:points.002 --header --diff=DIFF -O:diff.4d >diff.log 2>&1"
ZIP_WEEK="rm -f week.zip && exec zip -q -9 -X week.zip week.4d"
DIFF_MINIMAL="diff --minimal last-week.4d week.4d >diff-minimal.txt; [ \$? -le 1 ]"
# The ten segments merged, against CONVERT of the same bytes as one list.
MERGE="exec $V -I:segment-0.3d$(for part in 1 2 3 4 5 6 7 8 9; do printf ' --add=segment-%d.3d' $part; done) --from=3d -O:merge.4d >merge.log 2>&1"
TR_POINTS="tr -d '\\r' <points.001 >tr-points.txt"
CAT_POINTS="exec cat points.001 >cat-points.txt"
TR_NODELIST="tr -d '\\r' <nodelist.001 >tr-nodelist.txt"
TR_BOTH="$TR_POINTS; $TR_NODELIST"
# Peers that make their copy durable and put it in place, as vorlan does.
DURABLE_CAT_POINTS="cat points.001 >cat-points.tmp && sync cat-points.tmp && mv cat-points.tmp cat-points.txt"
DURABLE_TR_BOTH="tr -d '\\r' <points.001 >tr-points.tmp && sync tr-points.tmp && mv tr-points.tmp tr-points.txt && tr -d '\\r' <nodelist.001 >tr-nodelist.tmp && sync tr-nodelist.tmp && mv tr-nodelist.tmp tr-nodelist.txt"

SMALL=$BENCH_DIR/scale-$SCALE_SMALL
log "timing: 1 warm-up round, $BENCH_RUNS counted rounds, all commands in turn"
uptime | tee "$RESULTS/load.txt"
python3 bench/measure.py --out "$RESULTS/results.json" --runs "$BENCH_RUNS" \
    --warmup 1 --timeout "$BENCH_TIMEOUT" \
    convert "$LARGE" "$CONVERT" \
    convert-boss "$LARGE" "$CONVERT_BOSS" \
    convert-poss "$LARGE" "$CONVERT_POSS" \
    convert-report "$LARGE" "$CONVERT_REPORT" \
    tr-points "$LARGE" "$TR_POINTS" \
    cat-points "$LARGE" "$CAT_POINTS" \
    index "$LARGE" "$INDEX" \
    tr-nodelist "$LARGE" "$TR_NODELIST" \
    convert-region "$LARGE" "$CONVERT_REGION" \
    convert-region-report "$LARGE" "$CONVERT_REGION_REPORT" \
    tr-both "$LARGE" "$TR_BOTH" \
    durable-cat-points "$LARGE" "$DURABLE_CAT_POINTS" \
    durable-tr-both "$LARGE" "$DURABLE_TR_BOTH" \
    convert-region-small "$SMALL" "$CONVERT_REGION" \
    index-packed "$LARGE" "$INDEX_PACKED" \
    unzip-nodelist "$LARGE" "$UNZIP_NODELIST" \
    send "$LARGE" "$SEND" \
    send-pack "$LARGE" "$SEND_PACK" \
    zip-week "$LARGE" "$ZIP_WEEK" \
    send-diff "$LARGE" "$SEND_DIFF" \
    diff-minimal "$LARGE" "$DIFF_MINIMAL" \
    merge "$LARGE" "$MERGE"
uptime | tee -a "$RESULTS/load.txt"

# Peak memory from one more run of each program command under /usr/bin/time:
# a child of the timing script would count the script's own memory.
log "peak memory"
: > "$RESULTS/memory.tsv"
for pair in "convert:$CONVERT" "convert-region:$CONVERT_REGION" "index:$INDEX" \
    "index-packed:$INDEX_PACKED" "send:$SEND" "send-pack:$SEND_PACK" "send-diff:$SEND_DIFF" "merge:$MERGE"; do
    name=${pair%%:*}
    (cd "$LARGE" && /usr/bin/time -f %M -o "$RESULTS/time-$name.txt" sh -c "${pair#*:}") || true
    printf '%s\t%s\n' "$name" "$(tail -n 1 "$RESULTS/time-$name.txt")" | tee -a "$RESULTS/memory.tsv"
done
cp "$LARGE"/convert.log "$LARGE"/index.log "$LARGE"/region.log "$LARGE"/report.log \
    "$LARGE"/region-report.log "$LARGE"/index-packed.log "$LARGE"/send.log \
    "$LARGE"/pack.log "$LARGE"/diff.log "$LARGE"/merge.log "$RESULTS/"

log "results"
python3 bench/report.py --bench-dir "$BENCH_DIR" --large "$SCALE_LARGE" \
    --small "$SCALE_SMALL" --vorlan "$VORLAN" | tee "$RESULTS/results.md"
echo
echo "(saved as $RESULTS/results.md)"
if grep -q 'NOT MET\|FAILED' "$RESULTS/results.md"; then
    echo "bench/run.sh: a target was not met or a command failed; see the table" >&2
    exit 1
fi
