#!/usr/bin/env bash
# The built LV2 bundle as lilv sees it: the plug-in and its audio ports with no error or warning
# from the LV2 world, and the "scene" parameter (writable, A to D) that the bundle declares.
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
ttl="$folder/Tonvik FX.lv2/dsp.ttl"
grep -q "patch:writable" "$ttl" && grep -A1 "patch:writable" "$ttl" | grep -q "plug:scene" \
    || fail "the scene parameter is not writable"
grep -A8 "^plug:scene" "$ttl" | grep -q 'lv2:maximum 3' || fail "the scene parameter does not span A to D"
echo "LV2 bundle OK"
