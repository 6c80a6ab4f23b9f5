#!/usr/bin/env bash
# The script machine's private headers refuse to compile outside the machine: a file that includes one
# fails with the header's own message, and the same file compiles where the machine's definition is set.
set -euo pipefail
compiler=$1
project=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '#include "script/vm/Tinypy.h"\n#include "script/vm/private/TpMachine.h"\nint f() { return 0; }\n' \
  > "$work/Outside.cpp"
if "$compiler" -std=c++17 -fsyntax-only -I"$project" "$work/Outside.cpp" 2> "$work/out.txt"; then
  echo "a private header of the script machine compiled outside it"; exit 1
fi
grep -q "A header private to the script machine" "$work/out.txt" ||
  { echo "the failure is not the private header's own"; cat "$work/out.txt"; exit 1; }
"$compiler" -std=c++17 -fsyntax-only -DTINYPY_INTERNAL -I"$project" "$work/Outside.cpp"
echo "private header check: planted include refused"
