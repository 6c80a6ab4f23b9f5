#!/usr/bin/env bash
# Checks that every C and C++ source file under a tree is formatted as .clang-format says.
# Usage: scripts/check-format.sh [root]   (default: this checkout)
# Prints each file that differs and exits 1; exits 0 when all are formatted.
set -euo pipefail
root=${1:-"$(cd "$(dirname "$0")/.." && pwd)"}
cd "$root"

formatter=${CLANG_FORMAT:-clang-format}
if ! command -v "$formatter" > /dev/null; then
  echo "check-format: $formatter is not installed (scripts/install-deps.sh installs it)" >&2
  exit 2
fi

if git rev-parse --is-inside-work-tree > /dev/null 2>&1 && [ "$(git rev-parse --show-toplevel)" = "$(pwd -P)" ]; then
  mapfile -t files < <(git ls-files --cached --others --exclude-standard -- '*.h' '*.hpp' '*.c' '*.cpp')
else
  mapfile -t files < <(find . -path ./build -prune -o -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.c' -o -name '*.cpp' \) -print | sed 's|^\./||')
fi

# clang-format names every unformatted file in a "file:line:col: error: code should be
# clang-formatted" diagnostic; batches run in parallel.
report=$(printf '%s\0' "${files[@]}" |
  xargs -0 -r -P "$(nproc)" -n 16 "$formatter" --dry-run --Werror 2>&1 |
  sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | sort -u || true)
if [ -n "$report" ]; then
  while IFS= read -r f; do
    echo "check-format: $f is not formatted (run: $formatter -i $f)"
  done <<< "$report"
  exit 1
fi
echo "check-format: ${#files[@]} files formatted"
