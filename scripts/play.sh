#!/usr/bin/env bash
# Installs what the project needs, builds the game and its data (nothing else) in release mode and starts
# it. The arguments go to the game ("-opengl" picks the OpenGL back end). HARROWIND_JOBS caps the build's
# parallel jobs (all cores by default); HARROWIND_PLAY_BUILD names another build folder.
#
# The first run builds for minutes; later ones only check the build. The built game starts without CMake
# too: build/release/run/harrowind. It needs a display: under Xvfb, xvfb-run -a ./scripts/play.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

# The compiler cache keys on paths relative to the checkout, so another clone of the project hits it too.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(pwd)}
build=${HARROWIND_PLAY_BUILD:-build/release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DHARROWIND_TESTS=OFF
cmake --build "$build" -j "${HARROWIND_JOBS:-$(nproc)}" --target harrowind game_rfa

# The game runs from its run folder, beside game.rfa.
exec "$build/run/harrowind" "$@"
