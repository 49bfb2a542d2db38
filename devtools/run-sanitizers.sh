#!/usr/bin/env bash
# Builds Tonvik and its tests with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ (or $TONVIK_BUILD_DIR) and runs the suite with its services; then builds the headless
# suites with ThreadSanitizer into build-tsan/ (or $TONVIK_TSAN_BUILD_DIR) and runs them. Reports
# known to come from JUCE's LV2 hosting, from the plug-ins the tests host and from JUCE's
# MemoryBlock on empty blocks are suppressed by name (devtools/sanitizers/: the suppression files,
# and for the mismatched deletes of plug-in libraries, which this sanitizer cannot suppress, a
# preloaded library), so any report left comes from our code and fails its test.
# Too slow for every CI run: run it before landing changes to the engine, the stores and the
# parsers.
#   run-sanitizers.sh [ctest arguments, e.g. -R storage]
# TONVIK_SANITIZERS=asan, =tsan or =fuzz runs one part only (fuzz: the readers under libFuzzer,
# where clang is installed).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${TONVIK_BUILD_DIR:-$root/build-asan}"
jobs="${TONVIK_BUILD_JOBS:-4}"
suppressions="$root/devtools/sanitizers"
parts="${TONVIK_SANITIZERS:-asan tsan fuzz}"
status=0

export TONVIK_SERVICES_DIR="${TONVIK_SERVICES_DIR:-$build_dir/test-services}"
trap '"$root/devtools/services.sh" stop' EXIT
eval "$("$root/devtools/services.sh" start)"

if [[ " $parts " == *" asan "* ]]; then

flags="-fsanitize=address,undefined -fno-omit-frame-pointer"
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTONVIK_TEST_TIMEOUT=900 \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DCMAKE_MODULE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$build_dir" -j "$jobs"

# Plug-in libraries stay loaded until the process ends (a library that is never closed keeps the
# allocations in its static data reachable, and a real report inside it names its module), and the
# plug-in libraries named in delete-mismatch-libraries.txt have their plain deletes taken as the
# delete[] their allocations need: this sanitizer cannot suppress that report by a frame.
plugin_libraries="$build_dir/plugin-libraries.so"
cc -shared -fPIC -O2 -o "$plugin_libraries" "$suppressions/plugin-libraries.c" -ldl -lpthread
export TONVIK_DELETE_MISMATCH_LIBRARIES="$suppressions/delete-mismatch-libraries.txt"

# A report halts the process (so its test fails) unless a suppression names it. The sanitizer's
# check that its runtime is loaded first is off: the library above comes first, and its delete
# only hands each pointer on to the sanitizer's. Fatal signals are left to the program: the crash tests make Tonvik crash on
# purpose and check what its own crash handler writes, which the sanitizer's handler would
# pre-empt; a crash anywhere else still fails its test.
asan_signals="handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0"
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:strict_init_order=1:detect_stack_use_after_return=0:verify_asan_link_order=0:$asan_signals"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$suppressions/ubsan.supp"
export LSAN_OPTIONS="suppressions=$suppressions/lsan.supp:print_suppressions=0"

# The allocation and lock check replaces malloc itself, which AddressSanitizer also does; the
# benchmarks measure speed, which a sanitized build does not have. ctest knows the discovered
# tests by their gtest names, not by executable, so the check is left out by its fixture name.
# jalv is not built with the sanitizer, so it cannot load the sanitized Tonvik FX.
LD_PRELOAD="$plugin_libraries${LD_PRELOAD:+:$LD_PRELOAD}" \
    ctest --test-dir "$build_dir" -j "${TONVIK_TEST_JOBS:-2}" --output-on-failure --timeout 1500 \
    -E '^AudioThreadSafetyTest\.|^fx_lv2_in_jalv$' \
    -LE bench "$@" || status=1
fi

# ThreadSanitizer on the headless suites: the stores' background writers, the scanner, the
# practice and jam libraries and the tools' worker threads, without the display's and JACK's own
# threads (uninstrumented libraries there give reports nobody here can act on). JUCE is built
# with it too, so its locks and threads are seen.
if [[ " $parts " == *" tsan "* ]]; then
    tsan_dir="${TONVIK_TSAN_BUILD_DIR:-$root/build-tsan}"
    tsan_flags="-fsanitize=thread -fno-omit-frame-pointer"
    cmake -S "$root" -B "$tsan_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTONVIK_TEST_TIMEOUT=900 \
        -DCMAKE_C_FLAGS="$tsan_flags" -DCMAKE_CXX_FLAGS="$tsan_flags" \
        -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=thread" \
        -DCMAKE_MODULE_LINKER_FLAGS="-fsanitize=thread" >/dev/null
    # The engine's suite needs the application and the fixture plug-ins built as well.
    targets="${TONVIK_TSAN_TARGETS:-tonvik_core_tests tonvik_platform_tests tonvik_storage_tests \
        tonvik_practice_tests tonvik_jam_tests tonvik_tools_tests tonvik_engine_tests}"
    # shellcheck disable=SC2086
    cmake --build "$tsan_dir" -j "${TONVIK_TSAN_BUILD_JOBS:-3}" --target $targets
    # A report fails its test. The headless suites not built here show as *_NOT_BUILT.
    TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$suppressions/tsan.supp" \
        ctest --test-dir "$tsan_dir" -j "${TONVIK_TEST_JOBS:-2}" --output-on-failure --timeout 1500 \
        -L '^headless$' -E '_NOT_BUILT$|^fx_lv2_bundle$' "$@" || status=1
fi

# The readers of outside input under libFuzzer for a short time each, where clang is installed.
if [[ " $parts " == *" fuzz "* ]] && command -v clang++ >/dev/null; then
    TONVIK_FUZZ_SECONDS="${TONVIK_FUZZ_SECONDS:-60}" "$root/devtools/run-fuzzers.sh" || status=1
fi
exit $status
