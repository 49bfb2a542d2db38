#!/usr/bin/env bash
# Configures and builds Tonvik into build/ (or $TONVIK_BUILD_DIR) with Ninja and ccache.
#   devtools/build.sh [Release|RelWithDebInfo|Debug] [extra cmake --build arguments]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_type="${1:-RelWithDebInfo}"
shift || true
build_dir="${TONVIK_BUILD_DIR:-$root/build}"

# $TONVIK_CMAKE_ARGS: further cache settings for the configure step (e.g. -DTONVIK_BUILD_TESTS=OFF).
# The folder is configured only when it has no build files yet or was configured with other
# settings: the build itself runs CMake again when a CMakeLists.txt changed, and configuring a
# configured folder again costs seconds at every start.
settings="-G Ninja -DCMAKE_BUILD_TYPE=$build_type ${TONVIK_CMAKE_ARGS:-}"
stamp="$build_dir/tonvik-configured-with.txt"
if [ ! -f "$build_dir/build.ninja" ] || [ ! -f "$build_dir/CMakeCache.txt" ] ||
    [ "$(cat "$stamp" 2>/dev/null)" != "$settings" ]; then
    echo "Configuring the $build_type build in $build_dir..."
    # shellcheck disable=SC2086
    cmake -S "$root" -B "$build_dir" $settings >/dev/null
    printf '%s\n' "$settings" >"$stamp"
fi
cmake --build "$build_dir" -j "$(nproc)" "$@"
