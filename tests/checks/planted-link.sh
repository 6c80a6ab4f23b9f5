#!/usr/bin/env bash
# Every library's link check links all its objects with only its declared DEPS: a planted use of a
# library it does not declare fails the build, and declaring it mends it.
set -euo pipefail
project=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src/lower" "$work/src/upper"
cp -r "$project/cmake" "$work/src/"
cat > "$work/src/CMakeLists.txt" << 'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(Planted LANGUAGES CXX)
include(cmake/Harrowind.cmake)
add_subdirectory(lower)
add_subdirectory(upper)
CMAKE
echo 'harrowind_library(lower)' > "$work/src/lower/CMakeLists.txt"
echo 'harrowind_library(upper)' > "$work/src/upper/CMakeLists.txt"
printf 'int Lower()\n{\n    return 1;\n}\n' > "$work/src/lower/Lower.cpp"
printf 'int Lower();\nint Upper()\n{\n    return Lower() + 1;\n}\n' > "$work/src/upper/Upper.cpp"

generator=()
command -v ninja > /dev/null && generator=(-G Ninja)
cmake -S "$work/src" -B "$work/build" "${generator[@]}" > "$work/out.txt" 2>&1 || { cat "$work/out.txt"; exit 1; }
if cmake --build "$work/build" > "$work/out.txt" 2>&1; then
  echo "a use of an undeclared library linked"; exit 1
fi
# GNU ld says "undefined reference to", LLVM's lld "undefined symbol:".
grep -E -q "undefined (reference to .|symbol: )Lower\(\)" "$work/out.txt" || { echo "the link did not fail on the undeclared use"; cat "$work/out.txt"; exit 1; }

echo 'harrowind_library(upper DEPS lower)' > "$work/src/upper/CMakeLists.txt"
cmake --build "$work/build" > "$work/out.txt" 2>&1 || { echo "the declared use failed to link"; cat "$work/out.txt"; exit 1; }
echo "link check: undeclared use found"
