#!/usr/bin/env bash
# Checks with the project's .clang-format every C/C++ file under src/ tests/ bench/ devtools/ that
# was added or changed since the commit named in devtools/format-base.txt (files older than that
# were written before the check and are left as they are). Lists the files that would change.
#   check-format.sh [base commit]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

base="${1:-$(tr -d '[:space:]' < devtools/format-base.txt)}"
if ! git rev-parse --verify -q "$base^{commit}" >/dev/null; then
    echo "check-format: the base commit $base is not in this repository (a shallow clone?)" >&2
    exit 1
fi
if ! command -v clang-format >/dev/null; then
    echo "check-format: clang-format is missing; run devtools/install-deps.sh" >&2
    exit 1
fi

folders=(src tests bench devtools)
mapfile -t files < <(
    {
        git diff --name-only --diff-filter=ACMR "$base" -- "${folders[@]}"
        git ls-files --others --exclude-standard -- "${folders[@]}"
    } | grep -E '\.(c|cc|cpp|cxx|h|hh|hpp|hxx|inl)$' | sort -u
)

status=0
for file in "${files[@]}"; do
    [ -f "$file" ] || continue
    if ! clang-format --style=file --dry-run --Werror "$file" >/dev/null 2>&1; then
        echo "not formatted: $file (clang-format -i $file)"
        status=1
    fi
done
echo "check-format: ${#files[@]} changed C/C++ files since ${base:0:12}, $([ $status -eq 0 ] && echo all formatted || echo some not formatted)"
exit $status
