#!/usr/bin/env bash
# Registers Tonvik for the user: the desktop entry that opens tonvik:// links and
# .tonvik-practice files with the given executable, and the file type itself.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
executable="$(realpath "$1")"
data_home="${XDG_DATA_HOME:-$HOME/.local/share}"

mkdir -p "$data_home/applications" "$data_home/mime/packages"
# The path goes into Exec= in double quotes: characters that would need escaping there are refused,
# and a percent sign is doubled so it is not read as a field code.
case "$executable" in
    *[\"\`\$\\]* | *$'\n'*)
        echo "install-desktop-entry: refusing the executable path $executable" >&2
        exit 1
        ;;
esac
# Quoted only where the path needs it: without a desktop environment xdg-open runs the first
# word of Exec as it stands, quotes included, and fails.
exec_path="${executable//%/%%}"
case "$executable" in
    *[[:space:]\'\<\>~\|\&\;\*\?\#\(\)]*) exec_path="\"$exec_path\"" ;;
esac
template="$(cat "$root/resources/desktop/tonvik.desktop.in")"
entry="${template//@TONVIK_EXECUTABLE@/$exec_path}"
desktop_file="$data_home/applications/tonvik.desktop"
mime_file="$data_home/mime/packages/tonvik-practice.xml"
# Registered already with this executable: the desktop's databases know it, and rebuilding them
# at every start costs time.
if [ "$(cat "$desktop_file" 2>/dev/null)" = "$entry" ] &&
    cmp -s "$root/resources/desktop/tonvik-practice.xml" "$mime_file" &&
    [ "$data_home/mime/globs2" -nt "$mime_file" ]; then
    exit 0
fi
printf '%s\n' "$entry" >"$desktop_file"
cp "$root/resources/desktop/tonvik-practice.xml" "$mime_file"

if command -v update-mime-database >/dev/null; then
    update-mime-database "$data_home/mime" >/dev/null
fi
if command -v update-desktop-database >/dev/null; then
    update-desktop-database "$data_home/applications" >/dev/null 2>&1 || true
fi
if command -v xdg-mime >/dev/null; then
    xdg-mime default tonvik.desktop x-scheme-handler/tonvik application/x-tonvik-practice || true
fi
