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

# Batches run in parallel; a batch that fails names all its files (one short write each, so the lines of
# parallel batches never mix), and each of those is then checked on its own.
suspects=$(printf '%s\0' "${files[@]}" |
  xargs -0 -r -P "$(nproc)" -n 16 sh -c '"$0" --dry-run --Werror "$@" > /dev/null 2>&1 || printf "%s\n" "$@"' "$formatter" |
  sort -u || true)
report=""
while IFS= read -r f; do
  [ -n "$f" ] || continue
  "$formatter" --dry-run --Werror "$f" > /dev/null 2>&1 || report+="$f"$'\n'
done <<< "$suspects"
report=${report%$'\n'}
if [ -n "$report" ]; then
  while IFS= read -r f; do
    echo "check-format: $f is not formatted (run: $formatter -i $f)"
  done <<< "$report"
  exit 1
fi
echo "check-format: ${#files[@]} files formatted"
