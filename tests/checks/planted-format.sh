#!/usr/bin/env bash
# The format check passes a formatted tree and fails, naming the file, on a planted violation.
set -euo pipefail
project=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$project/.clang-format" "$work/"
printf 'int Good()\n{\n    return 1;\n}\n' > "$work/Good.cpp"
"$project/scripts/check-format.sh" "$work" > "$work/out.txt"

printf 'int  Bad( ) {return 1;}\n' > "$work/Bad.cpp"
if "$project/scripts/check-format.sh" "$work" > "$work/out.txt"; then
  echo "planted violation passed the format check"; exit 1
fi
grep -q "Bad.cpp is not formatted" "$work/out.txt" || { echo "the report does not name Bad.cpp"; cat "$work/out.txt"; exit 1; }
if grep -q "Good.cpp" "$work/out.txt"; then echo "the report names a formatted file"; exit 1; fi
echo "format check: planted violation found"
