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
echo 'harrowind_library(top DEPS high)' > "$work/top/CMakeLists.txt"

# A library built from other source folders (FOLDERS) answers for their includes as for its own.
mkdir -p "$work/mid" "$work/parts/a" "$work/parts/b"
printf 'set(HARROWIND_FOLDERS\n  low\n  high/sub\n  high\n  mid\n  top\n)\n' > "$work/CMakeLists.txt"
echo 'harrowind_library(mid FOLDERS parts/a parts/b DEPS low)' > "$work/mid/CMakeLists.txt"
printf '#pragma once\n#include "low/Low.h"\n#include "parts/b/B.h"\n' > "$work/parts/a/A.h"
printf '#pragma once\n#include "parts/a/A.h"\n' > "$work/parts/b/B.h"
check || { echo "a library built from several folders failed the layer check"; cat "$work/out.txt"; exit 1; }
printf '#include "top/Top.h"\n' > "$work/parts/b/Upward.cpp"
expect_failure "upward include from a built-in folder" "parts/b/Upward.cpp:1: mid includes top/Top.h of top"
printf '#include "high/High.h"\n' > "$work/parts/b/Upward.cpp"
expect_failure "undeclared use from a built-in folder" "the DEPS of mid do not declare high"
rm "$work/parts/b/Upward.cpp"
echo 'harrowind_library(mid FOLDERS parts/a parts/b DEPS low high)' > "$work/mid/CMakeLists.txt"
expect_failure "unused declaration of a library built from folders" "the DEPS of mid declare high, which none"
echo "layer check: planted violations found"
