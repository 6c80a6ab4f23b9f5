#!/usr/bin/env bash
# Runs the built game under Xvfb (in a 1024 x 768 screen, with a fresh per-user folder) through the start-up
# flow with the test-input script tests/app/flow.input, and copies the screenshots it takes into a folder:
# the logo, the loading screen, the players dialog over the main menu, the main menu with the new player
# "X", level 1_1 as it starts (its first dialog still open), and the question the window's close button
# asks there.
#
#   scripts/screenshot.sh [output folder] [build folder]
#
# The output folder is "screenshots" by default; the build folder is build/test (what scripts/test.sh
# builds) unless one is given. The input script is a test seam: only a build configured with the tests
# (HARROWIND_TESTS=ON) reads it, so the game scripts/play.sh builds cannot be played by it. A quicker build
# of the game alone with the seams: cmake -S . -B build/shots -G Ninja -DCMAKE_BUILD_TYPE=Release
# -DHARROWIND_TESTS=ON && cmake --build build/shots --target harrowind game_rfa
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-screenshots}
build=${2:-build/test}
grep -q '^HARROWIND_TESTS:BOOL=ON$' "$build/CMakeCache.txt" 2> /dev/null ||
  { echo "$build is not a build with the tests: run scripts/test.sh first, or name such a build folder" >&2; exit 1; }
program=$build/run/harrowind
[ -x "$program" ] && [ -f "$build/run/game.rfa" ] || { echo "build $program first (cmake --build $build --target harrowind game_rfa)" >&2; exit 1; }
command -v xvfb-run > /dev/null || { echo "xvfb-run is missing: scripts/install-deps.sh installs it" >&2; exit 1; }
# The system's X11, GL and D-Bus libraries keep allocations until exit; a sanitizer build reports them.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/fixtures/render/lsan-gl.supp:print_suppressions=0}
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
echo "playing $program under Xvfb (20 seconds to a minute)..."
SDL_VIDEODRIVER=x11 xvfb-run -a -s "-screen 0 1024x768x24" \
  tests/app/run_flow.sh "$PWD/$program" "$PWD/tests/app/flow.input" "$home/run"
mkdir -p "$out"
cp "$home"/run/xdg/Harrowind/_screenshots/*.png "$out"/
ls "$out"
