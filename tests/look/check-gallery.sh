#!/usr/bin/env bash
# Runs the look gallery into a folder and checks that every named sheet was written and is not
# blank (a sheet of one flat colour means its painters drew nothing).
#   check-gallery.sh <LookGallery executable> <output folder> <sheet>...
set -euo pipefail
gallery="$1"
folder="$2"
shift 2

rm -rf "$folder"
"$gallery" "$folder"

status=0
for sheet in "$@"; do
    file="$folder/$sheet.png"
    if [ ! -s "$file" ]; then
        echo "missing sheet: $file"
        status=1
        continue
    fi
    spread="$(identify -format '%[fx:standard_deviation]' "$file")"
    if ! awk -v s="$spread" 'BEGIN { exit !(s > 0.02) }'; then
        echo "blank sheet: $file (standard deviation $spread)"
        status=1
    fi
    echo "$file $(identify -format '%wx%h' "$file") spread $spread"
done
exit $status
