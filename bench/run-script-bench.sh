#!/bin/bash
# Runs each benchmark script of bench/scripts through our script tool (a Release build, not sanitized)
# and through Python 3, several times each (alternating, so load on the machine hits both alike), checks
# that both print the same, and prints per script, in one row, the median CPU (user + system) times, the
# median peak resident memory and the ratios ours/python3 (below 1 means ours is faster or smaller), and the
# ratio of the median wall-clock times. Where Lua 5.4 is installed ("lua5.4" on the path, or LUA=<path>),
# each script's Lua port (the .lua file beside it) runs in the same rotation, must print the same, and its
# figures and the ratios ours/lua stand in the same row. The table ends with the geometric mean of the
# ratios.
#
# The CPython it times is the setting PYTHON=<path>; by default the system's own interpreter binary
# (/usr/bin/python3 with its links resolved: Debian 12's python3.11, built with optimisation), never the
# "python3" first on the path, which is often a version manager's launcher (a shim costs about 0.3 s per
# start) or an unoptimised build of its own. The interpreter and its version are named in the output.
#
# Then a row for the tool's start, a script of "print(1)" alone, run as often in the same rotation with Lua's
# (and Python's): the median page faults the kernel counts for the program (perf's count when perf can count
# them, otherwise the minor and major faults /usr/bin/time reports, which add those of the fork before the
# program starts) and the ratio ours/lua, and the median processor times.
#
# With INSTRUCTIONS=1, a last table gives each script's instructions (valgrind's cachegrind, one run each:
# the same count whatever the machine's load) for ours, Python and Lua, and the ratios.
#
# usage: bench/run-script-bench.sh [runs]      (default 9 runs; the start row takes at least 21)
#        BUILD=<folder> selects the build folder (default build-bench-release; it is configured as Release)
#        TOOL=<path> times that script tool instead (no build; an older build, to compare before and after)
#        INSTRUCTIONS=1 adds the table of instruction counts
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${BUILD:-"$root/build-bench-release"}
runs=${1:-9}

if [ -n "${TOOL:-}" ]; then
    tool=$TOOL
else
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DHARROWIND_TESTS=OFF >/dev/null
    cmake --build "$build" --target tpscript -j3 >/dev/null
    tool="$build/tools/tpscript"
fi

python=${PYTHON:-}
if [ -z "$python" ]; then
    if [ -x /usr/bin/python3 ]; then
        python=$(readlink -f /usr/bin/python3)
    else
        python=$(python3 -c 'import os, sys; print(os.path.realpath(sys.executable))')
    fi
fi
lua=${LUA:-$(command -v lua5.4 || true)}
echo "ours:    $tool"
echo "python3: $python ($("$python" -c 'import platform; print(platform.python_version())'))"
if [ -n "$lua" ]; then echo "lua:     $lua ($("$lua" -v 2>&1 | head -n 1))"; else echo "lua:     none (lua5.4 not found)"; fi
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
: >"$work/ratios"

# One row per script: processor times (user + system) of ours, Python's and Lua's and the ratios ours/python3
# and ours/lua, then the wall-clock ratio ours/python3, then peak memory the same way ("-" where no Lua port
# ran).
printf '%-18s %8s %8s %8s %7s %7s   %7s   %7s %7s %7s %7s %7s\n' script ours_cpu py_cpu lua_cpu vs_py vs_lua \
    wall_py ours_mb py_mb lua_mb vs_py vs_lua
cd "$here/scripts"
for script in *.py; do
    : >"$work/ours"
    : >"$work/python"
    : >"$work/lua"
    port=${script%.py}.lua
    for ((i = 0; i < runs; i++)); do
        timed "$work/ours" "$work/out_ours" "$tool" run "$script"
        timed "$work/python" "$work/out_python" "$python" "$script"
        if ! cmp -s "$work/out_ours" "$work/out_python"; then
            echo "$script: outputs differ (ours: $(head -c 80 "$work/out_ours"), python3: $(head -c 80 "$work/out_python"))" >&2
            exit 1
        fi
        if [ -n "$lua" ] && [ -f "$port" ]; then
            timed "$work/lua" "$work/out_lua" "$lua" "$port"
            if ! cmp -s "$work/out_ours" "$work/out_lua"; then
                echo "$port: outputs differ (ours: $(head -c 80 "$work/out_ours"), lua: $(head -c 80 "$work/out_lua"))" >&2
                exit 1
            fi
        fi
    done
    ours=$(median 1 <"$work/ours")
    py=$(median 1 <"$work/python")
    ours_cpu=$(median 2 <"$work/ours")
    py_cpu=$(median 2 <"$work/python")
    ours_mb=$(median 3 <"$work/ours")
    py_mb=$(median 3 <"$work/python")
    lua_cpu=0
    lua_mb=0
    if [ -s "$work/lua" ]; then
        lua_cpu=$(median 2 <"$work/lua")
        lua_mb=$(median 3 <"$work/lua")
    fi
    awk -v s="$script" -v a="$ours" -v b="$py" -v c="$ours_cpu" -v d="$py_cpu" -v l="$lua_cpu" -v e="$ours_mb" \
        -v f="$py_mb" -v m="$lua_mb" 'function ratio(x, y) { return y > 0 ? sprintf("%7.2f", x / y) : sprintf("%7s", "-") }
        function value(x, w) { return x > 0 ? sprintf("%" w ".3f", x) : sprintf("%" w "s", "-") }
        BEGIN {
            printf "%-18s %8.3f %8.3f %s %s %s   %s   %7.1f %7.1f %s %s %s\n", s, c, d, value(l, 8), ratio(c, d),
                ratio(c, l), ratio(a, b), e, f, (m > 0 ? sprintf("%7.1f", m) : sprintf("%7s", "-")), ratio(e, f),
                ratio(e, m)
        }'
    # ratios against python3 (wall, cpu, memory), then against lua (cpu, memory) where a port ran
    awk -v a="$ours" -v b="$py" -v c="$ours_cpu" -v d="$py_cpu" -v e="$ours_mb" -v f="$py_mb" -v l="$lua_cpu" \
        -v m="$lua_mb" 'BEGIN { if (b > 0 && d > 0 && f > 0) print a / b, c / d, e / f, (l > 0 ? c / l : 0), (m > 0 ? e / m : 0) }' \
        >>"$work/ratios"
done
awk '{ n++; w += log($1); c += log($2); m += log($3); if ($4 > 0) { k++; lc += log($4); lm += log($5) } } END {
    if (n) printf "%-18s %8s %8s %8s %7.2f %7s   %7.2f   %7s %7s %7s %7.2f %7s\n", "geometric mean", "", "", "",
        exp(c / n), (k ? sprintf("%7.2f", exp(lc / k)) : "-"), exp(w / n), "", "", "", exp(m / n),
        (k ? sprintf("%7.2f", exp(lm / k)) : "-")
}' "$work/ratios"

# The tool's start: "print(1)" alone.
echo 'print(1)' >"$work/start.py"
echo 'print(1)' >"$work/start.lua"
if perf stat -x, -e page-faults true >/dev/null 2>&1; then
    fault_counter="perf stat page-faults"
else
    fault_counter="/usr/bin/time minor+major faults"
fi
# Appends "faults cpu" of one run of the command to the file.
faults() {
    local file=$1
    shift
    if [ "$fault_counter" = "perf stat page-faults" ]; then
        # The program's own processor time is perf's task clock (milliseconds).
        perf stat -x, -o "$file.perf" -e page-faults,task-clock "$@" >/dev/null 2>&1
        awk -F, '$3 == "page-faults" { f = $1 } $3 == "task-clock" { c = $1 / 1000 }
            END { printf "%d %.4f\n", f, c }' "$file.perf" >>"$file"
    else
        /usr/bin/time -o "$file.raw" -f '%R %F %U %S' "$@" >/dev/null 2>&1
        awk '{ printf "%d %.3f\n", $1 + $2, $3 + $4 }' "$file.raw" >>"$file"
    fi
}
: >"$work/start_ours"
: >"$work/start_python"
: >"$work/start_lua"
start_runs=$((runs > 21 ? runs : 21))
for ((i = 0; i < start_runs; i++)); do
    faults "$work/start_ours" "$tool" run "$work/start.py"
    faults "$work/start_python" "$python" "$work/start.py"
    if [ -n "$lua" ]; then faults "$work/start_lua" "$lua" "$work/start.lua"; fi
done
echo
echo "The tool's start, print(1): median of $start_runs runs each, page faults by $fault_counter"
printf '%-18s %8s %8s %8s %7s %7s   %8s %8s %8s\n' start ours_pf py_pf lua_pf vs_py vs_lua ours_cpu py_cpu lua_cpu
awk -v a="$(median 1 <"$work/start_ours")" -v b="$(median 1 <"$work/start_python")" \
    -v c="$( [ -s "$work/start_lua" ] && median 1 <"$work/start_lua" || echo 0)" \
    -v d="$(median 2 <"$work/start_ours")" -v e="$(median 2 <"$work/start_python")" \
    -v f="$( [ -s "$work/start_lua" ] && median 2 <"$work/start_lua" || echo 0)" 'BEGIN {
    printf "%-18s %8d %8d %8s %7.2f %7s   %8.4f %8.4f %8s\n", "print(1)", a, b, (c > 0 ? sprintf("%8d", c) : "-"),
        a / b, (c > 0 ? sprintf("%7.2f", a / c) : "-"), d, e, (c > 0 ? sprintf("%8.4f", f) : "-")
}'

if [ "${INSTRUCTIONS:-0}" = 1 ]; then
    # Instructions of one run under cachegrind (its count, not its cache simulation).
    instructions() {
        valgrind --tool=cachegrind --cache-sim=no --cachegrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
            awk '/I *refs:/ { gsub(",", "", $NF); print $NF }'
    }
    echo
    echo "Instructions (valgrind cachegrind, one run each)"
    printf '%-18s %14s %14s %14s %7s %7s\n' script ours python3 lua vs_py vs_lua
    for script in *.py "$work/start.py"; do
        port=${script%.py}.lua
        ours=$(instructions "$tool" run "$script")
        py=$(instructions "$python" "$script")
        l=0
        if [ -n "$lua" ] && [ -f "$port" ]; then l=$(instructions "$lua" "$port"); fi
        awk -v s="$(basename "$script")" -v a="$ours" -v b="$py" -v c="$l" 'BEGIN {
            printf "%-18s %14.0f %14.0f %14s %7.2f %7s\n", s, a, b, (c > 0 ? sprintf("%14.0f", c) : "-"), a / b,
                (c > 0 ? sprintf("%7.2f", a / c) : "-")
        }'
    done
fi
