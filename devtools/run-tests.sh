#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test with its services, once: a test
# that fails is a fault to find, never run again until it passes.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${TONVIK_BUILD_DIR:-$root/build}"

"$root/devtools/install-deps.sh"
"$root/devtools/check-format.sh"
"$root/devtools/check-includes.sh"
TONVIK_BUILD_DIR="$build_dir" "$root/devtools/build.sh" RelWithDebInfo
# The Debug build of the application and Tonvik FX keeps compiling (its code differs: JUCE's
# debug-only overloads and checks); it is built, not run, so its tests and tools are left out.
# TONVIK_DEBUG_BUILD=0 leaves it out of a local run.
if [ "${TONVIK_DEBUG_BUILD:-1}" = 1 ]; then
    TONVIK_CMAKE_ARGS="-DTONVIK_BUILD_TESTS=OFF" \
        TONVIK_BUILD_DIR="${TONVIK_DEBUG_BUILD_DIR:-$build_dir-debug}" "$root/devtools/build.sh" Debug
fi

export TONVIK_SERVICES_DIR="$build_dir/test-services"
trap '"$root/devtools/services.sh" stop' EXIT
eval "$("$root/devtools/services.sh" start)"

# The headless tests first, all at once; then those on the display, the JACK server and the built
# application (their RUN_SERIAL ones alone). Each part prints its time per label. Every test runs
# once and is never run again to pass: a test that fails once is a fault to find. A test with no
# time limit of its own stops after five minutes rather than holding up the run.
status=0
ctest --test-dir "$build_dir" -j "$(nproc)" --timeout 300 --output-on-failure -L '^headless$' || status=1
ctest --test-dir "$build_dir" -j "$(nproc)" --timeout 300 --output-on-failure -LE '^headless$' || status=1
exit $status
