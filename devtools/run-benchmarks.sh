#!/usr/bin/env bash
# Builds the benchmarks in Release and runs every one in full, printing its figures.
#   run-benchmarks.sh [benchmark name filter (a regular expression)]
# Builds into build-release/ (or $TONVIK_BUILD_DIR, with $TONVIK_BENCH_BUILD_TYPE for an existing
# folder of another type). The engine benchmarks need the Debian LV2 plug-ins
# (devtools/install-deps.sh) but no JACK server and no display; the start-up and idle benchmark
# (bench_WindowCostBench) needs both: start them first with devtools/services.sh. Every figure is
# printed as a ratio with its peer measured in the same run (min / median / max over rounds,
# with the load average); the summary at the end gathers those lines.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${TONVIK_BUILD_DIR:-$root/build-release}"
filter="${1:-.*}"

cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="${TONVIK_BENCH_BUILD_TYPE:-Release}" >/dev/null
mapfile -t targets < <(find "$root/bench" -maxdepth 1 -name '*.cpp' -printf 'bench_%f\n' | sed 's/\.cpp$//' | sort)
cmake --build "$build_dir" -j "${TONVIK_BUILD_JOBS:-4}" --target "${targets[@]}" tonvik_scan_helper

status=0
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
for target in "${targets[@]}"; do
    [[ "$target" =~ $filter ]] || continue
    echo "=== $target" | tee -a "$log"
    if ! "$build_dir/bin/$target" 2>&1 | tee -a "$log"; then
        echo "=== $target failed" | tee -a "$log"
        status=1
    fi
    echo
done

echo "=== Summary: each figure against its peer in the same run (min / median / max)"
grep -E '^=== |min/median/max' "$log" | grep -v '^=== Summary' || true
exit $status
