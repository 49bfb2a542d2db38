#!/usr/bin/env bash
# Renders the main window of a fresh Tonvik (its own temporary HOME) on $DISPLAY into a PNG and
# checks that it is not blank (one flat colour means nothing was painted).
#   main-window-screenshot.sh <Tonvik executable> <output.png>
set -euo pipefail
executable="$1"
output="$2"
home="$(mktemp -d)"
pid=""
cleanup() {
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
        kill -TERM "$pid"
        wait "$pid" || true
    fi
    rm -rf "$home"
}
trap cleanup EXIT

HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" XDG_MUSIC_DIR="$home/Music" \
    "$executable" &
pid=$!

window=""
for _ in $(seq 1 600); do
    for id in $(xwininfo -root -tree | awk '/"Tonvik"/ { print $1 }'); do
        if xprop -id "$id" _NET_WM_PID 2>/dev/null | grep -q "= $pid\$" \
            && xwininfo -id "$id" | grep -q 'Map State: IsViewable'; then
            window="$id"
        fi
    done
    [ -n "$window" ] && break
    sleep 0.1
done
if [ -z "$window" ]; then
    echo "no Tonvik window appeared" >&2
    exit 1
fi
# A fresh profile opens the Welcome over the main window shortly after it shows: wait for it and
# close it with Escape, as a user would.
welcome=""
for _ in $(seq 1 300); do
    for id in $(xwininfo -root -tree | awk '/"Welcome to Tonvik"/ { print $1 }'); do
        if xprop -id "$id" _NET_WM_PID 2>/dev/null | grep -q "= $pid\$"; then
            welcome="$id"
        fi
    done
    [ -n "$welcome" ] && break
    sleep 0.1
done
for _ in $(seq 1 50); do
    [ -z "$welcome" ] && break
    xwininfo -id "$welcome" 2>/dev/null | grep -q 'Map State: IsViewable' || break
    xdotool windowactivate --sync "$welcome" key Escape 2>/dev/null || true
    sleep 0.2
done
# Painting follows the first map, and a loaded machine may show the empty frame for a while:
# wait until the window shows more than one flat colour and two captures agree.
mkdir -p "$(dirname "$output")"
previous=""
spread=0
for _ in $(seq 1 150); do
    import -window "$window" "$output"
    sum="$(md5sum <"$output")"
    spread="$(identify -format '%[fx:standard_deviation]' "$output")"
    if [ "$sum" = "$previous" ] && awk -v s="$spread" 'BEGIN { exit !(s > 0.02) }'; then
        break
    fi
    previous="$sum"
    sleep 0.2
done

echo "$output $(identify -format '%wx%h' "$output") spread $spread"
awk -v s="$spread" 'BEGIN { exit !(s > 0.02) }' || { echo "blank main window" >&2; exit 1; }
