#!/usr/bin/env bash
# Installs what is missing, builds a Release and starts Tonvik.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${TONVIK_BUILD_DIR:-$root/build-release}"

"$root/devtools/install-deps.sh"
# The contracts stop only the test build: here a broken one is noted in the log and Tonvik goes on.
# The tests are not configured here: Tonvik is all this build makes.
TONVIK_BUILD_DIR="$build_dir" \
    TONVIK_CMAKE_ARGS="-DTONVIK_THREAD_CONTRACTS=OFF -DTONVIK_BUILD_TESTS=OFF ${TONVIK_CMAKE_ARGS:-}" \
    "$root/devtools/build.sh" Release --target Tonvik
"$root/devtools/install-desktop-entry.sh" "$build_dir/bin/Tonvik"
exec "$build_dir/bin/Tonvik" "$@"
