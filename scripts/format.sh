#!/usr/bin/env bash
# Formats the C++ sources with the repository's .clang-format.
#   scripts/format.sh           rewrites every file that is off
#   scripts/format.sh --check   lists them and fails, changing nothing
set -euo pipefail
cd "$(dirname "$0")/.."
check=false
[ "${1:-}" = --check ] && check=true

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h' |
        while read -r f; do [ -f "$f" ] && echo "$f"; done)
else
    mapfile -t files < <(find . -path './build*' -prune -o -path './out' -prune -o \
        \( -name '*.cpp' -o -name '*.h' \) -type f -print | sed 's|^\./||')
fi

if ! $check; then
    clang-format -i "${files[@]}"
    exit 0
fi
# One run over every file; its warnings name the files that are off.
if ! report=$(clang-format --dry-run -Werror "${files[@]}" 2>&1); then
    echo "not formatted (run scripts/format.sh):" >&2
    grep -oE '^[^:]+\.(cpp|h):[0-9]+:[0-9]+: error' <<<"$report" | cut -d: -f1 | sort -u >&2
    exit 1
fi
echo "${#files[@]} files formatted"
