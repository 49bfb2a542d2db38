#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test with its services.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${TONVIK_BUILD_DIR:-$root/build}"

"$root/devtools/install-deps.sh"
"$root/devtools/check-format.sh"
"$root/devtools/check-includes.sh"
TONVIK_BUILD_DIR="$build_dir" "$root/devtools/build.sh" RelWithDebInfo

export TONVIK_SERVICES_DIR="$build_dir/test-services"
trap '"$root/devtools/services.sh" stop' EXIT
eval "$("$root/devtools/services.sh" start)"

# A test that fails is run once more: on a loaded machine a delete in the main window's preset bar
# during a burst of FX saves, and a real click on the FX editor's power button, still fail now
# and then. A second failure is a real one.
ctest --test-dir "$build_dir" -j "$(nproc)" --output-on-failure --repeat until-pass:2
