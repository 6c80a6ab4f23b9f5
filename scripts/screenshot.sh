#!/usr/bin/env bash
# Runs the built game under Xvfb through the start-up flow (logo, loading screen, players dialog, a new
# player, main menu) with the test-input script and copies the screenshots it takes into a folder.
#
#   scripts/screenshot.sh [output folder] [build folder]    (defaults: screenshots, build/test)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-screenshots}
build=${2:-build/test}
program=$build/run/harrowind
[ -x "$program" ] || { echo "build $program first (cmake --build $build --target harrowind game_rfa)" >&2; exit 1; }
command -v xvfb-run > /dev/null || { echo "xvfb-run is missing: scripts/install-deps.sh installs it" >&2; exit 1; }
# The system's X11, GL and D-Bus libraries keep allocations until exit; a sanitizer build reports them.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/fixtures/render/lsan-gl.supp:print_suppressions=0}
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
SDL_VIDEODRIVER=x11 xvfb-run -a -s "-screen 0 1024x768x24" \
  tests/app/run_flow.sh "$PWD/$program" "$PWD/tests/app/flow.input" "$home/run"
mkdir -p "$out"
cp "$home"/run/xdg/Harrowind/_screenshots/*.png "$out"/
ls "$out"
