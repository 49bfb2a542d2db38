#!/usr/bin/env bash
# Typing into Tonvik FX's own fields in jalv.gtk3, a host outside JUCE that embeds the FX's window
# in its own (through suil), used with the real pointer and keyboard on the test display: the
# scene name prompt closes on Escape without adding the scene, the slot's Rename prompt takes a
# typed name and Return, also when the user comes back to jalv's window by its title bar from
# another window, a scene is named with keys jalv hands on from its own window, and the state jalv
# then saves carries the new names.
#   jalv-fx-typing.sh <folder holding "Tonvik FX.lv2"> <tonvik_fx_helper>
set -euo pipefail
folder="$(cd "$1" && pwd)"
helper="$2"
uri="https://tonvik.invalid/fx"
work="$(mktemp -d)"
jalv_pid=""
other_pid=""
cleanup() {
    [ -z "$other_pid" ] || kill "$other_pid" 2>/dev/null || true
    if [ -n "$jalv_pid" ]; then
        # A jalv stopped inside a dialog of its own may not answer the interrupt.
        kill -INT "$jalv_pid" 2>/dev/null || true
        for _ in $(seq 1 30); do kill -0 "$jalv_pid" 2>/dev/null || break; sleep 0.1; done
        kill -KILL "$jalv_pid" 2>/dev/null || true
    fi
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
xdpyinfo >/dev/null 2>&1 || fail "no X display: run the tests through devtools/run-tests.sh, which starts Xvfb"

# Waits until the command succeeds, for at most about 15 s.
wait_for() {
    for _ in $(seq 1 150); do
        "$@" >/dev/null 2>&1 && return 0
        kill -0 "$jalv_pid" 2>/dev/null || fail "jalv ended"
        sleep 0.1
    done
    return 1
}

# The project state jalv starts from: a rig of one slot, "Drive" (a plug-in not installed here,
# which the FX keeps as a placeholder with its name and settings).
HOME="$work" "$helper" state "$work/state-text" || fail "the helper wrote no state"
mkdir -p "$work/project"
cat >"$work/project/manifest.ttl" <<EOF
@prefix lv2: <http://lv2plug.in/ns/lv2core#> .
@prefix pset: <http://lv2plug.in/ns/ext/presets#> .
@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .
<state.ttl> a pset:Preset ; lv2:appliesTo <$uri> ; rdfs:seeAlso <state.ttl> .
EOF
cat >"$work/project/state.ttl" <<EOF
@prefix lv2: <http://lv2plug.in/ns/lv2core#> .
@prefix pset: <http://lv2plug.in/ns/ext/presets#> .
@prefix state: <http://lv2plug.in/ns/ext/state#> .
<> a pset:Preset ; lv2:appliesTo <$uri> ;
    state:state [ <$uri:StateString> "$(cat "$work/state-text")" ] .
EOF

HOME="$work" XDG_CONFIG_HOME="$work/.config" LV2_PATH="$folder:/usr/lib/lv2" \
    jalv.gtk3 --jack-name "tonvik-fx-typing-$$" -l "$work/project" "$uri" >"$work/jalv.log" 2>&1 &
jalv_pid=$!

wait_for xdotool search --onlyvisible --name '^Tonvik FX$' || fail "jalv's window did not show"
top="$(xdotool search --onlyvisible --name '^Tonvik FX$' | head -1)"
# The FX's own window: the innermost window of the editor's width inside jalv's.
fx_window() {
    xwininfo -id "$top" -tree | awk '/ 460x[0-9]+\+/ { w = $1 } END { if (w == "") exit 1; print w }'
}
wait_for fx_window || fail "the FX's window is not inside jalv's"
fx="$(fx_window)"
read -r fx_x fx_y < <(xwininfo -id "$fx" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 } END { print x, y }')

# A point of the header's background as the screen shows it: a prompt dims the whole editor.
header_colour() {
    import -window root -crop "1x1+$((fx_x + 230))+$((fx_y + 4))" txt:- 2>/dev/null | awk 'END { print $3 }'
}
drawn() { [ "$(header_colour)" != "#000000000000" ]; }
prompt_shows() { [ "$(header_colour)" != "$undimmed" ]; }
no_prompt() { [ "$(header_colour)" = "$undimmed" ]; }
# A point of the FX's editor, in its own coordinates.
click_at() {
    xdotool mousemove $((fx_x + $1)) $((fx_y + $2)) sleep 0.3 click "${3:-1}"
}
# The X focus on the FX's window after a click into it (jalv's own window then has it no more).
fx_has_focus() {
    [ "$(printf '%d' "$(xdotool getwindowfocus -f)")" = "$(printf '%d' "$fx")" ]
}

wait_for drawn || fail "the FX's window was never drawn"
undimmed="$(header_colour)"

# The scene button "+" (right of the SCENES label): the "Add a scene" prompt opens with its name
# field selected. A typed name, then Escape: the prompt closes and no scene is added.
click_at 97 136
wait_for prompt_shows || fail "the scene prompt did not open"
wait_for fx_has_focus || fail "the FX's window did not take the X focus on a click"
xdotool type --delay 80 "VS"
xdotool key Escape
wait_for no_prompt || fail "Escape did not close the scene prompt"

# The slot's row with the right button: its menu, a window of the FX's own, and its "Rename..."
# (below the name, Move up, Move down and a separator). Were the scene prompt still open, it
# would take the click and no menu would open.
open_rename() {
    click_at 280 208 3
    wait_for xdotool search --onlyvisible --name '^menu$' || fail "the slot's menu did not open"
    menu="$(xdotool search --onlyvisible --name '^menu$' | head -1)"
    eval "$(xdotool getwindowgeometry --shell "$menu")"
    xdotool mousemove $((X + 40)) $((Y + 124)) sleep 0.3 click 1
    wait_for prompt_shows || fail "the Rename prompt did not open"
    wait_for fx_has_focus || fail "the FX's window did not have the X focus after the menu"
}
open_rename
# The field holds "Drive", selected: the typed name replaces it.
xdotool type --delay 80 "Lead Drive"
xdotool key Return
wait_for no_prompt || fail "Return did not answer the Rename prompt"

# The Rename prompt again, a click on another window, and back by a click on jalv's title bar: the
# window manager gives the X focus to jalv's own window, which keeps the keys it binds itself, so
# the FX takes the keyboard as the user comes back, before any key, and the field holds every
# typed letter.
xmessage -geometry +1300+850 "elsewhere" >"$work/xmessage.log" 2>&1 &
other_pid=$!
wait_for xdotool search --onlyvisible --name '^xmessage$' || fail "the other window did not show"
other="$(xdotool search --onlyvisible --name '^xmessage$' | head -1)"
open_rename
# The other window's text, clear of its button.
read -r x y < <(xwininfo -id "$other" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 } END { print x, y }')
xdotool mousemove $((x + 10)) $((y + 8)) sleep 0.3 click 1
other_has_focus() { [ "$(xdotool getwindowfocus -f)" = "$other" ]; }
wait_for other_has_focus || fail "the other window did not take the X focus on a click"
# jalv's title bar, above its window by half the frame's top.
frame_top="$(xprop -id "$top" _NET_FRAME_EXTENTS | awk -F'[=,]' '{ print $4 + 0 }')"
read -r x y w < <(xwininfo -id "$top" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 } /Width:/ { w = $2 } END { print x, y, w }')
xdotool mousemove $((x + w / 3)) $((y - frame_top / 2)) sleep 0.3 click 1
wait_for fx_has_focus || fail "the FX did not take the keyboard back when jalv's window was activated"
xdotool type --delay 80 "abc X"
xdotool key Return
wait_for no_prompt || fail "Return did not answer the Rename prompt after the title bar"
kill "$other_pid" 2>/dev/null || true

# The scene prompt again, and then the X focus on jalv's own window, as the window manager gives
# it after a click on the title bar: jalv hands the typed keys on to the FX's window, where nothing
# has the keyboard. The first one takes the focus back; every letter reaches the field, none is
# typed over, and Return adds the scene.
click_at 97 136
wait_for prompt_shows || fail "the scene prompt did not open again"
xdotool windowfocus --sync "$top"
! fx_has_focus || fail "jalv's window did not take the X focus"
xdotool type --delay 80 "SO"
xdotool key Return
wait_for no_prompt || fail "Return handed on by jalv did not answer the scene prompt"

# jalv's own Ctrl+S, typed into the FX's window, which does not use it: the FX hands it back and
# jalv opens its "Save State" dialog, which saves into a folder it creates.
wait_for fx_has_focus || fail "the FX's window lost the X focus"
xdotool key ctrl+s
wait_for xdotool search --onlyvisible --name '^Save State$' || fail "jalv's Save State dialog did not open"
dialog="$(xdotool search --onlyvisible --name '^Save State$' | head -1)"
dialog_has_focus() { [ "$(xdotool getwindowfocus)" = "$dialog" ]; }
wait_for dialog_has_focus || fail "jalv's Save State dialog did not take the focus"
xdotool type --delay 20 "$work/saved"
# Its "Save" button, in the dialog's lower right corner, by a click: a key can go to the name
# field's completion instead. (xwininfo: "xdotool getwindowgeometry" counts the frame twice.)
read -r x y w h < <(xwininfo -id "$dialog" | awk '/Absolute upper-left X/ { x = $4 }
    /Absolute upper-left Y/ { y = $4 } /Width:/ { w = $2 } /Height:/ { h = $2 } END { print x, y, w, h }')
xdotool mousemove $((x + w - 50)) $((y + h - 25)) sleep 0.3 click 1
wait_for test -s "$work/saved/state.ttl" || fail "jalv saved no state"

names="$(HOME="$work" "$helper" slots "$work/saved/state.ttl")" || fail "the saved state holds no rig"
echo "$names"
grep -qx "slot abc X" <<<"$names" || fail "the slot does not carry the name typed after the title bar"
! grep -q "^scene VS" <<<"$names" || fail "Escape added the scene instead of closing the prompt"
grep -qx "scene SO" <<<"$names" || fail "the scene named through jalv's window is not in the state"

kill -INT "$jalv_pid"
wait "$jalv_pid" || fail "jalv did not end cleanly"
jalv_pid=""
echo "typing reached Tonvik FX's fields in jalv"
