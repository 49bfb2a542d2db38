#!/usr/bin/env bash
# The built LV2 bundle in a host outside JUCE: jalv loads Tonvik FX on the running JACK server
# (the tests' dummy server), a metronome plays into it, and its outputs carry the sound (with no
# rig loaded the FX passes its input through). jalv must still run afterwards and end cleanly.
#   jalv-on-jack.sh <folder holding "Tonvik FX.lv2">
set -euo pipefail
folder="$(cd "$1" && pwd)"
uri="https://tonvik.invalid/fx"
work="$(mktemp -d)"
fx="tonvik-fx-test-$$"
metro="tonvik-metro-$$"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill -INT "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $1"
    for log in "$work"/*.log; do echo "--- $log"; cat "$log"; done
    exit 1
}

export JACK_NO_START_SERVER=1
[ "$(jack_wait -c 2>/dev/null)" = "running" ] \
    || fail "no JACK server: run the tests through devtools/run-tests.sh, which starts jackd"

# The FX writes its log under HOME: keep it in the test's own folder.
HOME="$work" XDG_CONFIG_HOME="$work/.config" LV2_PATH="$folder:/usr/lib/lv2" \
    jalv -x -n "$fx" -i "$uri" >"$work/jalv.log" 2>&1 &
jalv_pid=$!
pids+=("$jalv_pid")
jack_metro -n "$metro" -b 600 -f 440 -A 0.5 -D 50 >"$work/metro.log" 2>&1 &
pids+=("$!")

ports_ready() {
    local ports
    ports="$(jack_lsp 2>/dev/null)"
    grep -q "^$fx:audio_in_1$" <<<"$ports" && grep -q "^$fx:audio_out_2$" <<<"$ports" \
        && grep -q "^$metro:" <<<"$ports"
}
for _ in $(seq 1 150); do
    ports_ready && break
    kill -0 "$jalv_pid" 2>/dev/null || fail "jalv ended while loading the plug-in"
    sleep 0.1
done
ports_ready || fail "the plug-in's JACK ports did not appear"

click="$(jack_lsp | grep "^$metro:" | head -1)"
jack_connect "$click" "$fx:audio_in_1" || fail "could not connect the metronome"
jack_connect "$click" "$fx:audio_in_2" || fail "could not connect the metronome"

# jack_rec's disk thread can miss its last wake-up and never end, so the recording counts as done
# when jack_rec ends or once the file holds the whole second; sox then reads what was written
# whatever length the header still claims.
rate="$(jack_samplerate)"
jack_rec -f "$work/out.wav" -d 1 -b 16 "$fx:audio_out_1" "$fx:audio_out_2" >"$work/rec.log" 2>&1 &
rec_pid=$!
pids+=("$rec_pid")
for _ in $(seq 1 300); do
    kill -0 "$rec_pid" 2>/dev/null || break
    [ "$(stat -c %s "$work/out.wav" 2>/dev/null || echo 0)" -gt $((rate * 4 + 44)) ] && break
    sleep 0.1
done
if kill -0 "$rec_pid" 2>/dev/null; then
    kill -INT "$rec_pid" 2>/dev/null || true
    wait "$rec_pid" 2>/dev/null || true
elif ! wait "$rec_pid"; then
    fail "could not record the plug-in's outputs"
fi
[ -s "$work/out.wav" ] || fail "could not record the plug-in's outputs"
peak="$(sox --ignore-length "$work/out.wav" -n stats 2>&1 | awk '/^Pk lev dB/ { print $4 }')"
echo "output peak: $peak dB"
awk -v p="$peak" 'BEGIN { exit !(p != "-inf" && p + 0 > -20) }' || fail "the outputs are silent ($peak dB)"

kill -0 "$jalv_pid" 2>/dev/null || fail "jalv ended while processing"
kill -INT "$jalv_pid"
wait "$jalv_pid" || fail "jalv did not end cleanly"
grep -q "Tonvik FX 1.1.2 instantiated" "$work/.config/Tonvik/Logs/tonvikfx.log" \
    || fail "the FX log has no creation line"
echo "jalv played Tonvik FX"
