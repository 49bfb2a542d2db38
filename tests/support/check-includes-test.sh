#!/usr/bin/env bash
# The include-direction check on small source trees: each case is one file with one include, and
# the outcome the check must give (ok, or a word of its complaint).
#   check-includes-test.sh <devtools/check-includes.sh>
set -uo pipefail
check="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

failures=0
run_case() {
    local file="$1" include="$2" expected="$3"
    rm -rf "$work/src"
    mkdir -p "$work/src/$(dirname "$file")"
    printf '#pragma once\n#include "%s"\n' "$include" > "$work/src/$file"
    local output status
    output="$("$check" "$work" 2>&1)"
    status=$?
    if [ "$expected" = ok ]; then
        [ $status -eq 0 ] && return
    elif [ $status -ne 0 ] && grep -q -- "$expected" <<< "$output"; then
        return
    fi
    echo "FAIL: src/$file including \"$include\": expected $expected, got (exit $status):"
    echo "$output"
    failures=$((failures + 1))
}

#        file                       include                       expected
run_case tools/Metronome.h          audio_bus/Transport.h         ok
run_case jam/RiffRecorder.h         tools/BufferGuard.h           ok
run_case engine/AudioEngine.cpp     jam/RiffRecorder.h            ok
run_case main/MainComponent.h       engine/AudioEngine.h          ok
run_case look/BarlowFonts.cpp       TonvikFonts.h                 ok
run_case tools/Tuner.cpp            look/LevelMeter.h             "up from floor 2 to floor 3"
run_case core/Log.cpp               platform/Trash.h              "sideways on floor 1"
run_case tools/AudioRecorder.cpp    jam/RiffRecorder.h            "sideways on floor 2"
run_case tools/Tuner.cpp            engine/AudioEngine.h          "sideways on floor 2"
run_case engine/rig/PluginChain.h   engine/AudioEngine.h          "sideways on floor 2"
run_case main/MainComponent.cpp     app/MainWindow.h              "up from floor 3 to floor 4"
run_case jam_window/Box.cpp         practice_window/Card.h        "sideways on floor 3"
run_case tools/Tuner.cpp            nowhere/Thing.h               "a folder on no floor"
run_case newfolder/Thing.h          core/Log.h                    "the folder is on no floor"

if [ $failures -ne 0 ]; then
    echo "$failures include-check cases failed"
    exit 1
fi
echo "every include-check case gave the expected outcome"
