#!/usr/bin/env bash
# Runs the image generator into a folder and compares every picture it makes with the committed one.
#   check-generated-images.sh <GenerateImages executable> <output folder> <committed folder>
set -euo pipefail
generator="$1"
folder="$2"
committed="$3"

rm -rf "$folder"
"$generator" "$folder"

status=0
for made in "$folder"/*.png; do
    name="$(basename "$made")"
    if ! cmp -s "$made" "$committed/$name"; then
        echo "$name differs from the committed picture: run GenerateImages resources/images and commit"
        status=1
    fi
done
exit $status
