#!/usr/bin/env bash
# Starts and stops the services the tests use: Xvfb with openbox, and a JACK dummy server.
#   devtools/services.sh start   -> prints the environment to export (eval it)
#   devtools/services.sh stop
# Process ids are kept in $TONVIK_SERVICES_DIR so that stop ends exactly what start began.
set -euo pipefail
state="${TONVIK_SERVICES_DIR:-/tmp/tonvik-test-services}"
display="${TONVIK_TEST_DISPLAY:-:97}"
jack_name="${TONVIK_TEST_JACK_NAME:-tonvik-test}"

jack_running() {
    # jack_wait -c answers 0 either way; only its word tells.
    [ "$(JACK_NO_START_SERVER=1 JACK_DEFAULT_SERVER="$jack_name" jack_wait -c 2>/dev/null)" = "running" ]
}

start() {
    mkdir -p "$state"
    if ! DISPLAY="$display" xdpyinfo >/dev/null 2>&1; then
        # No auto-repeat (-r): on a loaded machine the release of a key that a test presses can
        # come later than the repeat delay, and the key would arrive several times.
        Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp -r >"$state/xvfb.log" 2>&1 &
        echo $! >"$state/xvfb.pid"
        for _ in $(seq 1 100); do
            DISPLAY="$display" xdpyinfo >/dev/null 2>&1 && break
            sleep 0.1
        done
        # Hosted plug-in editors need a window manager, or some of them die on X errors.
        DISPLAY="$display" openbox >"$state/openbox.log" 2>&1 &
        echo $! >"$state/openbox.pid"
    fi

    if ! jack_running; then
        # A client that finishes a cycle late (a loaded machine runs them without real-time
        # priority) holds the whole graph until the server's client timeout: 100 ms instead of the
        # default 500 ms lets a test hear its audio again soon after instead of a second later.
        JACK_NO_AUDIO_RESERVATION=1 jackd --no-realtime -t 100 -n "$jack_name" -d dummy -r 48000 -p 128 \
            >"$state/jackd.log" 2>&1 &
        echo $! >"$state/jackd.pid"
        for _ in $(seq 1 100); do
            jack_running && break
            sleep 0.1
        done
        jack_running || { echo "jackd did not start:" >&2; cat "$state/jackd.log" >&2; exit 1; }
    fi

    echo "export DISPLAY=$display JACK_DEFAULT_SERVER=$jack_name JACK_NO_START_SERVER=1 JACK_NO_AUDIO_RESERVATION=1"
    # The tests show the server's own account of a JACK failure.
    echo "export TONVIK_JACKD_LOG=$state/jackd.log"
}

stop() {
    for name in jackd openbox xvfb; do
        if [ -f "$state/$name.pid" ]; then
            pid="$(cat "$state/$name.pid")"
            kill "$pid" 2>/dev/null || true
            # A start right after must not find the old server still answering.
            for _ in $(seq 1 50); do
                kill -0 "$pid" 2>/dev/null || break
                sleep 0.1
            done
            rm -f "$state/$name.pid"
        fi
    done
}

case "${1:-}" in
    start) start ;;
    stop) stop ;;
    *) echo "usage: $0 start|stop" >&2; exit 2 ;;
esac
