#!/usr/bin/env bash
# Builds the fuzz targets of the readers of outside input with clang's libFuzzer, AddressSanitizer
# and UndefinedBehaviorSanitizer into build-fuzz/ (or $TONVIK_FUZZ_BUILD_DIR), writes each
# target's seeds with the application's own writers and runs each target for
# $TONVIK_FUZZ_SECONDS (60 by default). A crash, a hang, a leak or a sanitizer report stops a
# target; its input is left in build-fuzz/findings/<target>/ and the script fails.
#   run-fuzzers.sh [target ...]      targets: xml json practice_library hand_over audio journal
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${TONVIK_FUZZ_BUILD_DIR:-$root/build-fuzz}"
jobs="${TONVIK_BUILD_JOBS:-4}"
seconds="${TONVIK_FUZZ_SECONDS:-60}"
suppressions="$root/devtools/sanitizers"

if ! command -v clang++ >/dev/null; then
    echo "run-fuzzers: clang++ is missing (apt-get install clang); nothing fuzzed" >&2
    exit 0
fi

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    targets=(xml json practice_library hand_over audio journal)
fi

flags="-fsanitize=address,undefined,fuzzer-no-link -fno-omit-frame-pointer"
CC=clang CXX=clang++ cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTONVIK_FUZZ=ON \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
build_targets=()
for target in "${targets[@]}"; do
    build_targets+=("tonvik_fuzz_${target}" "tonvik_fuzz_${target}_seeds")
done
cmake --build "$build_dir" -j "$jobs" --target "${build_targets[@]}"

export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$suppressions/ubsan.supp"
export LSAN_OPTIONS="suppressions=$suppressions/lsan.supp:print_suppressions=0"

status=0
for target in "${targets[@]}"; do
    corpus="$build_dir/corpus/$target"
    findings="$build_dir/findings/$target"
    rm -rf "$corpus"
    mkdir -p "$findings"
    "$build_dir/bin/tonvik_fuzz_${target}_seeds" --write "$corpus" >/dev/null
    echo "== fuzzing $target for ${seconds}s"
    if ! "$build_dir/bin/tonvik_fuzz_${target}" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
        -max_len=65536 -artifact_prefix="$findings/" -print_final_stats=1 "$corpus" \
        >"$build_dir/fuzz-$target.log" 2>&1; then
        echo "   $target: FAILED, see $build_dir/fuzz-$target.log and $findings/"
        status=1
    fi
    grep -E "^stat::number_of_executed_units|^Done " "$build_dir/fuzz-$target.log" | sed 's/^/   /' || true
done
exit $status
