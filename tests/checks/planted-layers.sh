#!/usr/bin/env bash
# The layer check passes a tree whose includes keep the order and fails, naming file and line, on a
# planted upward include and on a planted use its DEPS do not declare.
set -euo pipefail
project=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/low" "$work/high/sub" "$work/top" "$work/tests"
printf 'set(HARROWIND_FOLDERS\n  low\n  high/sub\n  high\n  top\n)\n' > "$work/CMakeLists.txt"
echo 'harrowind_library(low)' > "$work/low/CMakeLists.txt"
echo 'harrowind_library(high_sub DEPS low)' > "$work/high/sub/CMakeLists.txt"
echo 'harrowind_library(high DEPS low high_sub)' > "$work/high/CMakeLists.txt"
echo 'harrowind_library(top DEPS high)' > "$work/top/CMakeLists.txt"
printf '#pragma once\nint Low();\n' > "$work/low/Low.h"
printf '#include "low/Low.h"\n\n#include <vector>\nint Low()\n{\n    return 1;\n}\n' > "$work/low/Low.cpp"
printf '#pragma once\n#include "low/Low.h"\nint High();\n' > "$work/high/High.h"
printf '#include "High.h"\n#include "high/sub/Sub.h"\n' > "$work/high/High.cpp"
# A folder may include its parent library's headers even where the parent comes later.
printf '#pragma once\n#include "high/High.h"\n#include "low/Low.h"\n' > "$work/high/sub/Sub.h"
printf '#include "high/High.h"\n' > "$work/top/Top.cpp"
# Tests may include anything.
printf '#include "top/Top.cpp"\n#include "high/High.h"\n' > "$work/tests/AnyTest.cpp"

check() { "$project/scripts/check-layers.py" "$work" > "$work/out.txt"; }
check || { echo "a tree that keeps the order failed the layer check"; cat "$work/out.txt"; exit 1; }

expect_failure() {
  if check; then echo "planted $1 passed the layer check"; exit 1; fi
  grep -qF "$2" "$work/out.txt" || { echo "the report does not name $2"; cat "$work/out.txt"; exit 1; }
  if [ "$(wc -l < "$work/out.txt")" != 1 ]; then echo "the report names more than the plant"; cat "$work/out.txt"; exit 1; fi
}

printf '#include "low/Low.h"\n\n#include "top/Top.h"\n' > "$work/low/Upward.cpp"
printf '#pragma once\n' > "$work/top/Top.h"
expect_failure "upward include" "low/Upward.cpp:3: low includes top/Top.h of top, which comes after it"
rm "$work/low/Upward.cpp"

printf '#include "low/Low.h"\n' > "$work/top/Undeclared.cpp"
expect_failure "undeclared use" "top/Undeclared.cpp:1: top includes low/Low.h, but the DEPS of top do not declare low"
echo 'harrowind_library(top DEPS high low)' > "$work/top/CMakeLists.txt"
check || { echo "declaring the use did not satisfy the layer check"; cat "$work/out.txt"; exit 1; }

rm "$work/top/Undeclared.cpp"
expect_failure "unused declaration" "top/CMakeLists.txt: the DEPS of top declare low, which none of its files include"
echo "layer check: planted violations found"
