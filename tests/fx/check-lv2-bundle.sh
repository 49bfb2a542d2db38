#!/usr/bin/env bash
# The built LV2 bundle as lilv sees it: the plug-in, its audio ports and the "scene" parameter,
# with no error or warning from the LV2 world.
#   check-lv2-bundle.sh <folder holding "Tonvik FX.lv2">
set -euo pipefail
folder="$1"
uri="https://tonvik.invalid/fx"
out="$(mktemp)"
trap 'rm -f "$out"' EXIT

LV2_PATH="$folder" lv2info "$uri" >"$out" 2>&1 || { cat "$out"; echo "lv2info failed"; exit 1; }
fail() { cat "$out"; echo "FAIL: $1"; exit 1; }

grep -q "^$uri" "$out" || fail "the plug-in is not listed"
grep -Eqi "error|warning" "$out" && fail "lilv reported a problem"
grep -q 'Name:.*Tonvik FX' "$out" || fail "the name is not Tonvik FX"
[ "$(grep -c 'http://lv2plug.in/ns/lv2core#AudioPort' "$out")" -ge 4 ] || fail "fewer than four audio ports"
grep -q "http://lv2plug.in/ns/lv2core#InputPort" "$out" || fail "no input port"
grep -Eq "scene" "$out" || fail "no scene parameter"
echo "LV2 bundle OK"
