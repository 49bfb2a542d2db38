#!/usr/bin/env bash
# Renders the Welcome's steps and the floating bar (none of them blank), then the user guide's
# page as a browser shows it, with wkhtmltoimage, and checks that it is not blank either.
#   check-welcome-sheets.sh <WelcomeSheet executable> <output folder>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
sheet="$1"
folder="$2"

"$here/../look/check-gallery.sh" "$sheet" "$folder" \
    welcome-modes welcome-audio welcome-plugins welcome-finish floating-bar

export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$folder/runtime}"
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
wkhtmltoimage --quiet --width 900 --disable-javascript "$folder/user-guide.html" "$folder/user-guide.png"
spread="$(identify -format '%[fx:standard_deviation]' "$folder/user-guide.png")"
echo "$folder/user-guide.png $(identify -format '%wx%h' "$folder/user-guide.png") spread $spread"
awk -v s="$spread" 'BEGIN { exit !(s > 0.02) }' || { echo "blank guide page"; exit 1; }
