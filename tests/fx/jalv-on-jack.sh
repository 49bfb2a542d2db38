#!/usr/bin/env bash
# The built LV2 bundle in a host outside JUCE: jalv loads Tonvik FX on the running JACK server
# (the tests' dummy server), a metronome plays into it, and its outputs carry the sound (with no
# rig loaded the FX passes its input through). jalv must still run afterwards and end cleanly.
#   jalv-on-jack.sh <folder holding "Tonvik FX.lv2"> <jack_peak_probe>
set -euo pipefail
folder="$(cd "$1" && pwd)"
probe="$2"
uri="https://tonvik.invalid/fx"
work="$(mktemp -d)"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill -INT "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $1"
    for log in "$work"/*.log; do echo "--- $log"; cat "$log"; done
    if [ -n "${TONVIK_JACKD_LOG:-}" ] && [ -f "$TONVIK_JACKD_LOG" ]; then
        echo "--- the JACK server's log (last lines)"; tail -40 "$TONVIK_JACKD_LOG"
    fi
    exit 1
}

export JACK_NO_START_SERVER=1
[ "$(jack_wait -c 2>/dev/null)" = "running" ] \
    || fail "no JACK server: run the tests through devtools/run-tests.sh, which starts jackd"

# One session: jalv with the FX and the metronome on the server, connected, and a second of the
# FX's outputs heard by a JACK client of the tests' own. Answers 1 when the probe heard less.
session=0
play() {
    session=$((session + 1))
    fx="tonvik-fx-test-$$-$session"
    metro="tonvik-metro-$$-$session"
    # The FX writes its log under HOME: keep it in the test's own folder.
    HOME="$work" XDG_CONFIG_HOME="$work/.config" LV2_PATH="$folder:/usr/lib/lv2" \
        jalv -x -n "$fx" -i "$uri" >"$work/jalv.log" 2>&1 &
    jalv_pid=$!
    pids+=("$jalv_pid")
    jack_metro -n "$metro" -b 600 -f 440 -A 0.5 -D 50 >"$work/metro.log" 2>&1 &
    metro_pid=$!
    pids+=("$metro_pid")

    for _ in $(seq 1 150); do
        ports_ready && break
        kill -0 "$jalv_pid" 2>/dev/null || fail "jalv ended while loading the plug-in"
        sleep 0.1
    done
    ports_ready || fail "the plug-in's JACK ports did not appear"

    click="$(jack_lsp | grep "^$metro:" | head -1)"
    jack_connect "$click" "$fx:audio_in_1" || fail "could not connect the metronome"
    jack_connect "$click" "$fx:audio_in_2" || fail "could not connect the metronome"

    server_log_from=$(($(wc -l <"${TONVIK_JACKD_LOG:-/dev/null}" 2>/dev/null || echo 0) + 1))
    "$probe" 1 "$fx:audio_out_1" "$fx:audio_out_2" >"$work/probe.log" 2>&1
}

ports_ready() {
    local ports
    ports="$(jack_lsp 2>/dev/null)"
    grep -q "^$fx:audio_in_1$" <<<"$ports" && grep -q "^$fx:audio_out_2$" <<<"$ports" \
        && grep -q "^$metro:" <<<"$ports"
}

# The JACK server (1.9.21, not run in real time here) now and then never wakes a client again
# after a cycle that ran late on a busy machine: its log's last word on the FX's client is that
# it was triggered and never started, while jalv's JACK thread waits for that very wake-up, so the
# whole graph stops. A plug-in that hung in its processing would be reported as running instead.
jack_lost_the_fx() {
    [ -n "${TONVIK_JACKD_LOG:-}" ] && [ -f "$TONVIK_JACKD_LOG" ] || return 1
    tail -n +"$server_log_from" "$TONVIK_JACKD_LOG" | grep -F "client = $fx was not finished" | tail -1 \
        | grep -q "state = Triggered$"
}

if ! play; then
    if ! kill -0 "$jalv_pid" 2>/dev/null || ! jack_lost_the_fx; then
        fail "JACK did not play the plug-in's outputs for a second"
    fi
    echo "JACK stopped the graph waiting on the FX's client, which it never woke: a new session"
    cat "$work/probe.log"
    kill -INT "$jalv_pid" "$metro_pid" 2>/dev/null || true
    for _ in $(seq 1 50); do
        kill -0 "$jalv_pid" 2>/dev/null || kill -0 "$metro_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL "$jalv_pid" "$metro_pid" 2>/dev/null || true
    play || fail "JACK did not play the plug-in's outputs for a second (second session)"
fi
peak="$(awk '/^frames/ { print $4 }' "$work/probe.log")"
echo "output peak: $peak dB"
awk -v p="$peak" 'BEGIN { exit !(p + 0 > -20) }' || fail "the outputs are silent ($peak dB)"

kill -0 "$jalv_pid" 2>/dev/null || fail "jalv ended while processing"
kill -INT "$jalv_pid"
wait "$jalv_pid" || fail "jalv did not end cleanly"
grep -q "Tonvik FX 1.1.2 instantiated" "$work/.config/Tonvik/Logs/tonvikfx.log" \
    || fail "the FX log has no creation line"
echo "jalv played Tonvik FX"
