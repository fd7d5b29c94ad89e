#!/usr/bin/env bash
# Vorlan benchmark: one command, from the repository root:
#
#     bash bench/run.sh
#
# It builds vorlan in Release (build-bench/), writes the synthetic lists with
# bench/generate.py (points.001, about 80 MB; nodelist.001, about 70 MB, whose
# region 24 holds 1,000,000 node entries), and times side by side with
# hyperfine, several runs each after one warm-up run:
#   1. vorlan without a nodelist
#   2. vorlan with the nodelist, region 24
#   3. vorlan with the nodelist, -P and -C
#   4. floor A: tr -d '\r' over the pointlist
#   5. floor B: tr -d '\r' over the pointlist and over the nodelist
# It measures the peak resident memory of each command with /usr/bin/time in
# a separate run, checks the linear growth of command 2 (a list set ten times
# smaller against the full one), and prints a markdown table with the
# targets.  On a fresh Debian 12 machine, as root, it installs what it lacks
# (cmake, g++, make, python3, hyperfine, time) with apt-get.  About 3 to 5
# minutes on 2 cores when the program is fast; lists and outputs take about
# 700 MB of disk.
#
# Settings (environment variables, all optional):
#   VORLAN_BIN=PATH      time this program instead of building build-bench/vorlan
#   BENCH_DIR=DIR        where the lists and results go (default
#                        ${TMPDIR:-/tmp}/vorlan-bench); lists made earlier with
#                        the same seed and scale are reused
#   BENCH_SEED=N         seed of the lists (default 1)
#   BENCH_RUNS=N         timed runs per command after the warm-up (default 5)
#   BENCH_GROWTH="A B"   the two scales of the growth check (default "0.1 1";
#                        "1 10" needs about 3.5 GB more disk, 1.5 GB of
#                        memory and some 10 minutes more)
#   BENCH_TIMEOUT=S      a single run longer than S seconds counts as failed
#                        and is left out of the timing (default 120)
#
# The table goes to standard output and to $BENCH_DIR/results/results.md; the
# raw figures (hyperfine JSON, memory, program messages) stay beside it.

set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$ROOT"

BENCH_DIR=${BENCH_DIR:-${TMPDIR:-/tmp}/vorlan-bench}
BENCH_SEED=${BENCH_SEED:-1}
BENCH_RUNS=${BENCH_RUNS:-5}
BENCH_GROWTH=${BENCH_GROWTH:-"0.1 1"}
BENCH_TIMEOUT=${BENCH_TIMEOUT:-120}
MAIN_SCALE=1

log() { printf '\n== %s\n' "$*"; }
die() { printf 'bench/run.sh: %s\n' "$*" >&2; exit 1; }

# --- tools -----------------------------------------------------------------

install_missing() {
    local packages=()
    if [ -z "${VORLAN_BIN:-}" ]; then
        command -v cmake >/dev/null || packages+=(cmake)
        command -v c++ >/dev/null || command -v g++ >/dev/null || packages+=(g++)
        command -v make >/dev/null || packages+=(make)
    fi
    command -v python3 >/dev/null || packages+=(python3)
    command -v hyperfine >/dev/null || packages+=(hyperfine)
    [ -x /usr/bin/time ] || packages+=(time)
    [ ${#packages[@]} -eq 0 ] && return 0
    log "installing ${packages[*]}"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null || die "need root (or sudo) to install ${packages[*]}"
        sudo=(sudo)
    fi
    "${sudo[@]}" apt-get update
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y --no-install-recommends "${packages[@]}"
}

install_missing

# --- the program -----------------------------------------------------------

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

# --- the lists ---------------------------------------------------------------

mkdir -p "$BENCH_DIR"
BENCH_DIR=$(cd "$BENCH_DIR" && pwd)
RESULTS=$BENCH_DIR/results
rm -rf "$RESULTS"
mkdir -p "$RESULTS"

# make_lists SCALE: writes (or reuses) $BENCH_DIR/scale-SCALE and checks a new
# set with check_lists.py.
make_lists() {
    local dir=$BENCH_DIR/scale-$1 said
    said=$(python3 bench/generate.py --out "$dir" --seed "$BENCH_SEED" --scale "$1" --reuse)
    echo "$said"
    case $said in
        *reusing*) ;;
        *) python3 bench/check_lists.py "$dir" ;;
    esac
}

# shellcheck disable=SC2086  # BENCH_GROWTH is split into its two scales
scales=$(printf '%s\n' "$MAIN_SCALE" $BENCH_GROWTH | awk '!seen[$0]++')
for scale in $scales; do
    log "lists at scale $scale"
    make_lists "$scale"
    # Outputs of an earlier run must not pass for this run's.
    (cd "$BENCH_DIR/scale-$scale" && rm -f out1.4d out2.4d out3.4d \
        stderr1.txt stderr2.txt stderr3.txt floor1.txt f1 f2)
done

# --- the commands --------------------------------------------------------------

V=$(printf '%q' "$VORLAN")
NAMES=(no-nodelist with-nodelist with-nodelist-P-C floor-A floor-B)
# The program's progress (standard output) and its messages (standard error)
# go to /dev/null in the timed runs; the memory run keeps the messages in
# stderrN.txt (N = 1, 2, 3) to be looked at.
COMMANDS=(
    "$V -I:points.001 -O:out1.4d >/dev/null 2>/dev/null"
    "$V -I:points.001 -N:nodelist.001 -R:24 -O:out2.4d >/dev/null 2>/dev/null"
    "$V -I:points.001 -N:nodelist.001 -R:24 -P -C -O:out3.4d >/dev/null 2>/dev/null"
    "tr -d '\\r' < points.001 > floor1.txt"
    "tr -d '\\r' < points.001 > f1; tr -d '\\r' < nodelist.001 > f2"
)

# measure DIR LABEL COMMAND: one run under /usr/bin/time with the timeout;
# appends "label<TAB>exit status<TAB>peak RSS KiB<TAB>seconds" to memory.tsv.
measure() {
    local dir=$1 label=$2 command=$3 status=0 rss=0 secs=0
    ( cd "$dir" && timeout "$BENCH_TIMEOUT" /usr/bin/time -f '%M %e' \
        -o "$RESULTS/time-$label.txt" sh -c "$command" ) || status=$?
    if [ -s "$RESULTS/time-$label.txt" ]; then
        read -r rss secs < <(tail -n 1 "$RESULTS/time-$label.txt") || true
    fi
    printf '%s\t%s\t%s\t%s\n' "$label" "$status" "$rss" "$secs" >> "$RESULTS/memory.tsv"
    printf '  %-22s exit %s, peak RSS %s KiB, %s s\n' "$label" "$status" "$rss" "$secs"
    return "$status"
}

MAIN=$BENCH_DIR/scale-$MAIN_SCALE
log "one run of each command under /usr/bin/time (peak memory; timeout ${BENCH_TIMEOUT}s)"
: > "$RESULTS/memory.tsv"
hf_args=()
failed=0
for i in "${!NAMES[@]}"; do
    command=${COMMANDS[$i]}
    if [ "$i" -lt 3 ]; then
        command=${command%2>/dev/null}"2>stderr$((i + 1)).txt"
    fi
    if measure "$MAIN" "${NAMES[$i]}" "$command"; then
        hf_args+=(-n "${NAMES[$i]}" "${COMMANDS[$i]}")
    else
        echo "  ${NAMES[$i]} failed or timed out; it is left out of the timing"
        failed=1
    fi
done
for n in 1 2 3; do
    if [ -s "$MAIN/stderr$n.txt" ]; then
        cp "$MAIN/stderr$n.txt" "$RESULTS/"
    fi
done

log "timing side by side: hyperfine, 1 warm-up run, $BENCH_RUNS runs each"
cat /proc/loadavg > "$RESULTS/loadavg.txt"
if [ ${#hf_args[@]} -gt 0 ]; then
    ( cd "$MAIN" && hyperfine --style basic --warmup 1 --runs "$BENCH_RUNS" \
        --export-json "$RESULTS/hyperfine.json" "${hf_args[@]}" )
fi
cat /proc/loadavg >> "$RESULTS/loadavg.txt"

# --- linear growth ---------------------------------------------------------------

read -r small large <<< "$BENCH_GROWTH"
[ -n "${large:-}" ] || die "BENCH_GROWTH needs two scales"
log "linear growth: command 2 at scale $small and at scale $large"
growth_args=()
for scale in $small $large; do
    cmd1="$V -I:points.001 -O:out1.4d >/dev/null 2>/dev/null"
    cmd2="$V -I:points.001 -N:nodelist.001 -R:24 -O:out2.4d >/dev/null 2>/dev/null"
    measure "$BENCH_DIR/scale-$scale" "growth-$scale-no-nodelist" "$cmd1" || true
    if measure "$BENCH_DIR/scale-$scale" "growth-$scale-with-nodelist" "$cmd2"; then
        growth_args+=(-n "scale-$scale" "cd scale-$scale && $cmd2")
    fi
done
if [ ${#growth_args[@]} -eq 6 ]; then
    ( cd "$BENCH_DIR" && hyperfine --style basic --warmup 1 --runs "$BENCH_RUNS" \
        --export-json "$RESULTS/growth.json" "${growth_args[@]}" )
else
    echo "  command 2 failed at one of the scales; no growth figure"
    failed=1
fi

# --- report ------------------------------------------------------------------------

log "results"
python3 bench/report.py --bench-dir "$BENCH_DIR" --main-scale "$MAIN_SCALE" \
    --growth "$small" "$large" --vorlan "$VORLAN" | tee "$RESULTS/results.md"
echo
echo "(saved as $RESULTS/results.md)"
if [ "$failed" -ne 0 ]; then
    echo "bench/run.sh: a command failed or timed out; see the table" >&2
    exit 1
fi
