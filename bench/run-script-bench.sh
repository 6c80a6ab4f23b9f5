#!/bin/bash
# Runs each benchmark script of bench/scripts through our script tool (a Release build, not sanitized)
# and through Python 3, several times each (alternating, so load on the machine hits both alike), checks
# that both print the same, and prints per script the median wall-clock and CPU (user + system) times, the
# median peak resident memory, and the ratios ours/python3 (below 1 means ours is faster or smaller).
#
# "python3" is often a launcher (a pyenv shim costs about 0.3 s per start); the real interpreter it
# resolves to is timed instead, and named in the output. PYTHON=<path> picks another interpreter.
#
# usage: bench/run-script-bench.sh [runs]      (default 5 runs)
#        BUILD=<folder> selects the build folder (default build-bench-release; it is configured as Release)
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${BUILD:-"$root/build-bench-release"}
runs=${1:-5}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DHARROWIND_TESTS=OFF >/dev/null
cmake --build "$build" --target tpscript -j3 >/dev/null
tool="$build/tools/tpscript"

python=${PYTHON:-$(python3 -c 'import sys; print(sys.executable)')}
echo "ours:    $tool"
echo "python3: $python ($("$python" -c 'import platform; print(platform.python_version())'))"
echo

# Appends "wall cpu peak" (seconds, seconds, MB of peak resident memory) of one run of the command to the
# times file; its output goes to the output file.
timed() {
    local times=$1 out=$2
    shift 2
    /usr/bin/time -o "$times.raw" -f '%e %U %S %M' "$@" >"$out" 2>/dev/null
    tail -n 1 "$times.raw" | awk '{ printf "%.3f %.3f %.1f\n", $1, $2 + $3, $4 / 1024 }' >>"$times"
}

# Median of column $1 of the lines on standard input.
median() {
    awk -v col="$1" '{ print $col }' | sort -n |
        awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf '%-16s %9s %9s %7s   %9s %9s %7s   %8s %8s %7s\n' script ours_s py_s ratio ours_cpu py_cpu ratio \
    ours_mb py_mb ratio
cd "$here/scripts"
for script in *.py; do
    : >"$work/ours"
    : >"$work/python"
    for ((i = 0; i < runs; i++)); do
        timed "$work/ours" "$work/out_ours" "$tool" run "$script"
        timed "$work/python" "$work/out_python" "$python" "$script"
        if ! cmp -s "$work/out_ours" "$work/out_python"; then
            echo "$script: outputs differ (ours: $(head -c 80 "$work/out_ours"), python3: $(head -c 80 "$work/out_python"))" >&2
            exit 1
        fi
    done
    ours=$(median 1 <"$work/ours")
    py=$(median 1 <"$work/python")
    ours_cpu=$(median 2 <"$work/ours")
    py_cpu=$(median 2 <"$work/python")
    ours_mb=$(median 3 <"$work/ours")
    py_mb=$(median 3 <"$work/python")
    awk -v s="$script" -v a="$ours" -v b="$py" -v c="$ours_cpu" -v d="$py_cpu" -v e="$ours_mb" -v f="$py_mb" 'BEGIN {
        printf "%-16s %9.3f %9.3f %7.2f   %9.3f %9.3f %7.2f   %8.1f %8.1f %7.2f\n", s, a, b, (b > 0 ? a / b : 0),
            c, d, (d > 0 ? c / d : 0), e, f, (f > 0 ? e / f : 0)
    }'
done
