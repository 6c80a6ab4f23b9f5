#!/bin/sh
# Runs each benchmark script of bench/scripts through our script tool (a Release build, not sanitized)
# and through python3, several times each, checks that both print the same, and prints the median time
# of each and the ratio ours/python3 per script (below 1 means ours is faster).
#
# usage: bench/run-script-bench.sh [runs]      (default 5 runs; build folder build-bench-release)
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build="$root/build-bench-release"
runs=${1:-5}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DHARROWIND_TESTS=OFF >/dev/null
cmake --build "$build" --target tpscript -j3 >/dev/null
tool="$build/tools/tpscript"

# Seconds (with fractions) one command takes; its output goes to the file given.
timed() {
    out=$1
    shift
    start=$(date +%s.%N)
    "$@" >"$out" 2>/dev/null
    end=$(date +%s.%N)
    echo "$end - $start" | bc
}

median() {
    sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf '%-16s %10s %10s %8s\n' script ours_s python3_s ratio
cd "$here/scripts"
for script in *.py; do
    : >"$work/ours"
    : >"$work/python"
    i=0
    while [ "$i" -lt "$runs" ]; do
        timed "$work/out_ours" "$tool" run "$script" >>"$work/ours"
        timed "$work/out_python" python3 "$script" >>"$work/python"
        i=$((i + 1))
    done
    if ! cmp -s "$work/out_ours" "$work/out_python"; then
        echo "$script: outputs differ" >&2
        exit 1
    fi
    ours=$(median <"$work/ours")
    python=$(median <"$work/python")
    ratio=$(echo "scale=3; $ours / $python" | bc)
    printf '%-16s %10.3f %10.3f %8s\n' "$script" "$ours" "$python" "$ratio"
done
