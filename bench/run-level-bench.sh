#!/bin/bash
# Runs level_game_bench (the sample's levels: 1_1 and the cave switch of 1_2) in turn on the Direct3D 9 back
# end, on the OpenGL back end, and on the Direct3D 9 back end of an older build (the code to compare with,
# e.g. the one before a change), round after round, so that load on the machine hits all three alike; then
# prints each figure beside its peer, medians over the rounds:
#   - the peak resident memory in the main menu and in level 1_1 (after its running frames), Direct3D 9
#     against OpenGL (at most 1.0x wanted) and against the older build;
#   - the first open of 1_1: the main thread's processor time from the click to the first frame, Direct3D 9
#     against the older build (at most 0.5x wanted), and the whole process's processor time meanwhile (at
#     most the older build's wanted: work moved to other threads still counts);
#   - the switch into 1_2's cave: the longest frame of the fade against the running frames' median, each run
#     apart (at most 2x in at least 9 runs of 10 wanted), for the Direct3D 9 back end and the older build.
#
# usage: bench/run-level-bench.sh [rounds] [frames]      (default 10 rounds of 300 running frames)
#        BUILD=<folder> the Release build to measure (default build/release in the checkout; configured and
#          built as Release when its level_game_bench is missing or older than the sources, unless NO_BUILD=1)
#        MENU_DRAWN=1 the first open's click waits for the main menu's first drawn frame in every build (all
#          three must know -menu-drawn); otherwise it comes before that frame, which the first open then counts
#        OLD_BUILD=<folder> the older Release build (its run/level_game_bench); without it that column is left
#          out. Measure it as a player runs it: reading its archive game.rfa (built by the game_rfa target; without
#          it the run reads the loose files), with the scripts' trace off as the game ships now (TP_LOG in its
#          res/xml/globals.xml, which the code before 2bfaa8a2 shipped on). For the code before the storage thread:
#            git worktree add /tmp/old f120756d && cd /tmp/old && \
#              sed -i 's|"TP_LOG" value="1"|"TP_LOG" value="0"|' data/res/xml/globals.xml && \
#              cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DHARROWIND_TESTS=OFF && \
#              cmake --build build/release --target level_game_bench game_rfa
# Headless (SDL_VIDEODRIVER=offscreen, SDL_AUDIODRIVER=dummy), as the benchmark itself asks. Each build reads
# its archive: this one builds game_rfa with the bench.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${BUILD:-"$root/build/release"}
rounds=${1:-10}
frames=${2:-300}
old=${OLD_BUILD:-}
menu_drawn=$([ "${MENU_DRAWN:-0}" = 1 ] && echo -menu-drawn || true)

if [ "${NO_BUILD:-0}" != 1 ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DHARROWIND_TESTS=OFF >/dev/null
    cmake --build "$build" --target level_game_bench game_rfa -j3 >/dev/null
fi
bench="$build/run/level_game_bench"
[ -x "$bench" ] || { echo "no $bench" >&2; exit 1; }
if [ -n "$old" ] && [ ! -x "$old/run/level_game_bench" ]; then
    echo "no $old/run/level_game_bench" >&2
    exit 1
fi
for folder in "$build" $old; do
    [ -f "$folder/run/game.rfa" ] || echo "note: no $folder/run/game.rfa: that build reads loose files" >&2
done
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One run of a level_game_bench binary; appends "menu level open process running longest" to the figures
# file. The fields are those the benchmark prints for a single run: the peaks in MiB, the first open's
# main-thread and whole-process processor time from the click in ms, the cave's running frame and the
# switch's longest frame in ms.
measure() {
    local binary=$1 figures=$2
    shift 2
    local out="$work/out"
    if ! (cd "$(dirname "$binary")" && "$binary" 1 "$frames" -sample $menu_drawn "$@") >"$out" 2>"$work/err"; then
        echo "$binary $*: failed" >&2
        tail -n 20 "$work/err" >&2
        return 1
    fi
    awk '
        /peak resident memory: main menu/ { menu = $6; level = $12 }
        /open, first of a process:/ { first = 1; next }
        first && /click to first frame/ { open = $NF; process = $(NF - 3); sub(",", "", process); first = 0 }
        /switch.s longest frame/ { running = $3; longest = $7 }
        END { printf "%s %s %s %s %s %s\n", menu, level, open, process, running, longest }
    ' "$out" >>"$figures"
}

: >"$work/d3d9"
: >"$work/opengl"
: >"$work/old"
# The machine's load (1-minute average) at the start and after each round, printed with the figures.
loads=$(cut -d' ' -f1 /proc/loadavg)
for ((i = 1; i <= rounds; i++)); do
    # The order turns each round, so that no build always runs first or last.
    case $((i % 3)) in
    0) order="d3d9 opengl old" ;;
    1) order="opengl old d3d9" ;;
    2) order="old d3d9 opengl" ;;
    esac
    for which in $order; do
        case $which in
        d3d9) measure "$bench" "$work/d3d9" ;;
        opengl) measure "$bench" "$work/opengl" -opengl ;;
        old) [ -z "$old" ] || measure "$old/run/level_game_bench" "$work/old" ;;
        esac
    done
    load=$(cut -d' ' -f1 /proc/loadavg)
    loads="$loads $load"
    echo "round $i of $rounds done (load $load)" >&2
done

# Median of column $2 of file $1.
median() {
    awk -v col="$2" '{ print $col }' "$1" | sort -n |
        awk '{ v[NR] = $1 } END { if (NR == 0) print "nan"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b + 0 == 0) print "-"; else printf "%.2fx", a / b }'; }
# Runs whose longest switch frame is at most twice their running frame, of all runs, and the median ratio.
cave() {
    local ok n m
    awk '{ printf "%.4f\n", $6 / $5 }' "$1" | sort -n >"$work/ratios"
    n=$(wc -l <"$work/ratios")
    ok=$(awk '$1 <= 2' "$work/ratios" | wc -l)
    m=$(awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }' \
        "$work/ratios")
    printf '%d of %d runs at most 2x (median %.2fx; each run: %s)' "$ok" "$n" "$m" "$(tr '\n' ' ' <"$work/ratios")"
}

echo "level_game_bench -sample $menu_drawn, $rounds rounds in turn, $frames running frames; medians"
echo "  Direct3D 9: $bench"
echo "  OpenGL:     $bench -opengl"
[ -z "$old" ] || echo "  older:      $old/run/level_game_bench"
echo "  load (1-minute average) at the start and after each round:$(printf ' %s' $loads)"
echo
printf '%-40s %10s %10s %10s %12s %12s\n' figure d3d9 opengl older d3d9/opengl d3d9/older
row() {
    local name=$1 col=$2 unit=$3
    local a b c
    a=$(median "$work/d3d9" "$col")
    b=$(median "$work/opengl" "$col")
    c=$([ -n "$old" ] && median "$work/old" "$col" || echo "-")
    printf '%-40s %10s %10s %10s %12s %12s\n' "$name ($unit)" "$a" "$b" "$c" "$(ratio "$a" "$b")" \
        "$([ -n "$old" ] && ratio "$a" "$c" || echo -)"
}
row "main menu peak memory" 1 MiB
row "level 1_1 peak memory" 2 MiB
row "first open, main thread's time" 3 ms
row "first open, whole process's time" 4 ms
row "cave: running frame" 5 ms
row "cave: switch's longest frame" 6 ms
echo
echo "goals: menu and level peak at most the OpenGL back end's (d3d9/opengl <= 1.00x); first open's main thread"
echo "at most half the older build's (d3d9/older <= 0.50x) and its whole process at most the older build's"
echo "(<= 1.00x); the cave switch's longest frame at most twice the running frame in at least 9 of 10 runs"
echo "cave switch, Direct3D 9: $(cave "$work/d3d9")"
echo "cave switch, OpenGL:     $(cave "$work/opengl")"
[ -z "$old" ] || echo "cave switch, older:      $(cave "$work/old")"
