#!/usr/bin/env bash
# Checks that every include between the folders of src/ points down a floor, or to a folder on the
# same floor that the table below names. A folder missing from the table fails too, so a new
# folder is placed on a floor before it is used.
#   check-includes.sh [--graph] [source tree]
# checks (prints the offending lines, exits 1 if any), or with --graph prints the include counts
# between folders (from -> to). The source tree is this checkout unless named.
set -euo pipefail
mode=check
if [ "${1:-}" = "--graph" ]; then
    mode=--graph
    shift
fi
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root"

# The floors, bottom up, and the same-floor folders each folder may include.
#   folder            floor  may also include
floors='
platform            1      core
core                1
audio_bus           2      core
engine/rig          2
storage             2      engine/rig
tools               2      audio_bus storage
jam                 2      audio_bus storage tools
practice            2      audio_bus engine/rig storage tools jam
journal             2      audio_bus
controls            2      storage
engine              2      audio_bus engine/rig storage tools jam practice journal controls
look                3
chain               3      look
tool_panels         3      look
controls_window     3      look
journal_window      3      look
practice_window     3      look journal_window
jam_window          3      look
help                3      look controls_window
fx                  3      look chain
main                3      look chain tool_panels controls_window practice_window jam_window help
app                 4
'

# file:line:#include "x/y.h" for every quoted include under src/
grep -rnE --include='*.h' --include='*.cpp' --include='*.inc' \
    '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]+"' src |
awk -v mode="$mode" -v table="$floors" '
    BEGIN {
        n = split(table, lines, "\n")
        for (i = 1; i <= n; i++) {
            count = split(lines[i], f, " ")
            if (count < 2) continue
            floor[f[1]] = f[2]
            for (j = 3; j <= count; j++) allowed[f[1] " " f[j]] = 1
        }
        bad = 0
    }
    # The folder a path (below src/) belongs to: the longest leading part that the table names.
    function folder(path,    parts, count, i, candidate, found) {
        count = split(path, parts, "/")
        found = ""
        candidate = ""
        for (i = 1; i < count; i++) {
            candidate = (i == 1) ? parts[1] : candidate "/" parts[i]
            if (candidate in floor) found = candidate
        }
        return found
    }
    {
        split($0, head, ":")
        file = head[1]; line = head[2]
        sub(/^src\//, "", file)
        target = $0
        sub(/^[^"]*"/, "", target); sub(/".*$/, "", target)
        from = folder(file)
        if (from == "") {
            if (mode == "check") { print "src/" file ": the folder is on no floor (add it to devtools/check-includes.sh)"; bad = 1 }
            next
        }
        if (index(target, "/") == 0) next    # same folder or a generated header
        to = folder(target)
        if (to == "") {
            if (mode == "check") { print "src/" file ":" line ": includes \"" target "\", a folder on no floor"; bad = 1 }
            next
        }
        if (to == from) next
        edges[from " -> " to]++
        if (floor[to] < floor[from] || (floor[to] == floor[from] && (from " " to) in allowed)) next
        if (mode == "check") {
            why = floor[to] > floor[from] ? "up from floor " floor[from] " to floor " floor[to] : "sideways on floor " floor[from]
            print "src/" file ":" line ": includes \"" target "\", " why
            bad = 1
        }
    }
    END {
        if (mode == "--graph") {
            for (e in edges) printf "%-32s %d\n", e, edges[e]
        }
        exit bad
    }' | { if [ "$mode" = "--graph" ]; then sort; else cat; fi; }
status=${PIPESTATUS[1]}
if [ "$mode" = check ]; then
    if [ "$status" -eq 0 ]; then
        echo "check-includes: every include between src/ folders points down a floor or to an allowed neighbour"
    else
        echo "check-includes: includes against the floors above (devtools/check-includes.sh)" >&2
    fi
fi
exit "$status"
