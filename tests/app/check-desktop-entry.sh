#!/usr/bin/env bash
# The install step registers tonvik:// links and .tonvik-practice files for the user, and refuses
# an executable path that the desktop entry could not quote.
set -euo pipefail
root="$1"
executable="$2"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/share"

"$root/devtools/install-desktop-entry.sh" "$executable"
entry="$XDG_DATA_HOME/applications/tonvik.desktop"
desktop-file-validate "$entry"
grep -qxF "Exec=$(realpath "$executable") %u" "$entry"
grep -qxF 'MimeType=x-scheme-handler/tonvik;application/x-tonvik-practice;' "$entry"
grep -q 'application/x-tonvik-practice:\*\.tonvik-practice' "$XDG_DATA_HOME/mime/globs2"
if command -v update-desktop-database >/dev/null; then
    grep -q 'x-scheme-handler/tonvik=tonvik.desktop' "$XDG_DATA_HOME/applications/mimeinfo.cache"
fi

# Registered again with the same executable (every start does it), the databases are left as
# they are; with their file gone, they are made again.
before="$(stat -c %Y.%y "$XDG_DATA_HOME/mime/globs2")"
"$root/devtools/install-desktop-entry.sh" "$executable"
test "$(stat -c %Y.%y "$XDG_DATA_HOME/mime/globs2")" = "$before"
rm "$XDG_DATA_HOME/mime/globs2"
"$root/devtools/install-desktop-entry.sh" "$executable"
grep -q 'application/x-tonvik-practice:\*\.tonvik-practice' "$XDG_DATA_HOME/mime/globs2"

spaced="$home/my bin"
mkdir -p "$spaced"
cp "$executable" "$spaced/Tonvik"
"$root/devtools/install-desktop-entry.sh" "$spaced/Tonvik"
grep -qxF "Exec=\"$spaced/Tonvik\" %u" "$entry"
desktop-file-validate "$entry"

odd="$home/bin\$(touch pwned)"
mkdir -p "$odd"
cp "$executable" "$odd/Tonvik"
if "$root/devtools/install-desktop-entry.sh" "$odd/Tonvik" 2>/dev/null; then
    echo "a path with \$( was accepted" >&2
    exit 1
fi
test ! -e pwned
echo ok
