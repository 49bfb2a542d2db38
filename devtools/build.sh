#!/usr/bin/env bash
# Configures and builds Tonvik into build/ (or $TONVIK_BUILD_DIR) with Ninja and ccache.
#   devtools/build.sh [Release|RelWithDebInfo|Debug] [extra cmake --build arguments]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_type="${1:-RelWithDebInfo}"
shift || true
build_dir="${TONVIK_BUILD_DIR:-$root/build}"

# $TONVIK_CMAKE_ARGS: further cache settings for the configure step (e.g. -DTONVIK_BUILD_TESTS=OFF).
# shellcheck disable=SC2086
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" ${TONVIK_CMAKE_ARGS:-} >/dev/null
cmake --build "$build_dir" -j "$(nproc)" "$@"
