#!/usr/bin/env bash
# Builds Tonvik and its tests with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ (or $TONVIK_BUILD_DIR) and runs the suite with its services. Reports known to come
# from JUCE's LV2 hosting and from JUCE's MemoryBlock on empty blocks are suppressed by name
# (devtools/sanitizers/), so any report left comes from our code and fails its test.
# Too slow for every CI run: run it before landing changes to the engine, the stores and the
# parsers.
#   run-sanitizers.sh [ctest arguments, e.g. -R storage]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${TONVIK_BUILD_DIR:-$root/build-asan}"
jobs="${TONVIK_BUILD_JOBS:-4}"
suppressions="$root/devtools/sanitizers"

flags="-fsanitize=address,undefined -fno-omit-frame-pointer"
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTONVIK_TEST_TIMEOUT=900 \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DCMAKE_MODULE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$build_dir" -j "$jobs"

# A report halts the process (so its test fails) unless a suppression names it.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:strict_init_order=1:detect_stack_use_after_return=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$suppressions/ubsan.supp"
export LSAN_OPTIONS="suppressions=$suppressions/lsan.supp:print_suppressions=0"

export TONVIK_SERVICES_DIR="${TONVIK_SERVICES_DIR:-$build_dir/test-services}"
trap '"$root/devtools/services.sh" stop' EXIT
eval "$("$root/devtools/services.sh" start)"

# The allocation and lock check replaces malloc itself, which AddressSanitizer also does; the
# benchmarks measure speed, which a sanitized build does not have. ctest knows the discovered
# tests by their gtest names, not by executable, so the check is left out by its fixture name.
ctest --test-dir "$build_dir" -j "${TONVIK_TEST_JOBS:-2}" --output-on-failure --timeout 1500 \
    -E '^AudioThreadSafetyTest\.' -LE bench "$@"

# The readers of outside input under libFuzzer for a short time each, where clang is installed.
if command -v clang++ >/dev/null; then
    TONVIK_FUZZ_SECONDS="${TONVIK_FUZZ_SECONDS:-60}" "$root/devtools/run-fuzzers.sh"
fi
