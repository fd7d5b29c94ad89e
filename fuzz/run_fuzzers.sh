#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the libFuzzer targets in build-fuzz/ with clang++, AddressSanitizer
# and UndefinedBehaviorSanitizer, then runs each target for SECONDS seconds
# (default 30) on a scratch copy of its seed corpus. Fails on any crash.
#
#   fuzz/run_fuzzers.sh [SECONDS] [TARGET...]
#
# Without TARGET it runs every target that fuzz/CMakeLists.txt lists (the
# build writes them to fuzz/targets.txt in the build directory).
#
# Environment:
#   VORLAN_FUZZ_BUILD       build directory (default build-fuzz in the work tree)
#   VORLAN_FUZZ_SKIP_BUILD  1: use the targets already built there
set -euo pipefail

seconds=${1:-30}
[[ $# -gt 0 ]] && shift
if ! [[ $seconds =~ ^[0-9]+$ ]] || [[ $seconds -eq 0 ]]; then
    echo "usage: $0 [SECONDS] [TARGET...]" >&2
    exit 2
fi

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${VORLAN_FUZZ_BUILD:-$root/build-fuzz}

# Whether clang++ can link a libFuzzer program.
fuzzer_toolchain_works() {
    command -v clang++ >/dev/null 2>&1 || return 1
    local probe
    probe=$(mktemp -d)
    printf '%s\n' '#include <cstddef>' '#include <cstdint>' \
        'extern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }' > "$probe/probe.cc"
    local status=0
    clang++ -fsanitize=fuzzer,address,undefined "$probe/probe.cc" -o "$probe/probe" >/dev/null 2>&1 || status=1
    rm -rf "$probe"
    return $status
}

if ! fuzzer_toolchain_works; then
    "$root/scripts/ensure-packages" clang libclang-rt-14-dev
    fuzzer_toolchain_works || { echo "clang++ still cannot link a fuzzer" >&2; exit 1; }
fi

if [[ ${VORLAN_FUZZ_SKIP_BUILD:-0} != 1 ]]; then
    cmake -S "$root" -B "$build" \
        -DCMAKE_CXX_COMPILER=clang++ \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DVORLAN_FUZZ=ON -DVORLAN_SANITIZE=ON \
        -DBUILD_TESTING=OFF
fi
target_list=$build/fuzz/targets.txt
[[ -r $target_list ]] || { echo "no fuzz build in $build (no $target_list)" >&2; exit 2; }
mapfile -t all_targets < "$target_list"
if [[ ${VORLAN_FUZZ_SKIP_BUILD:-0} != 1 ]]; then
    cmake --build "$build" --parallel "$(nproc)" --target "${all_targets[@]}"
fi
if [[ $# -gt 0 ]]; then
    targets=("$@")
else
    targets=("${all_targets[@]}")
fi

failed=()
for target in "${targets[@]}"; do
    binary=$build/fuzz/$target
    [[ -x $binary ]] || { echo "no such fuzz target: $target" >&2; exit 2; }

    scratch=$(mktemp -d)
    cp -r "$root/fuzz/corpus/$target/." "$scratch/"
    inputs=("$scratch")
    regressions=$root/fuzz/regressions/$target
    [[ -d $regressions ]] && inputs+=("$regressions")
    artifacts=$build/artifacts/$target
    mkdir -p "$artifacts" "$build/logs"
    log=$build/logs/$target.log

    echo "== $target: ${seconds}s (log: $log)"
    status=0
    "$binary" -max_total_time="$seconds" -max_len=8192 -rss_limit_mb=2048 -timeout=30 \
        -print_final_stats=1 -artifact_prefix="$artifacts/" "${inputs[@]}" > "$log" 2>&1 || status=$?
    rm -rf "$scratch"

    grep -E 'stat::number_of_executed_units|stat::peak_rss_mb' "$log" | sed 's/^/   /' || true
    if [[ $status -ne 0 ]]; then
        echo "   FAILED with status $status; inputs kept in $artifacts" >&2
        grep -E -A40 '^==[0-9]+==ERROR|runtime error|deadly signal|^conversion:|^zip reader:|^line reader:|^number reader:|^nodelist scan:' "$log" | head -60 >&2 || true
        failed+=("$target")
    fi
done

if [[ ${#failed[@]} -gt 0 ]]; then
    echo "fuzzing found problems in: ${failed[*]}" >&2
    exit 1
fi
echo "all fuzz targets ran ${seconds}s without a finding"
