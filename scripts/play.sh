#!/usr/bin/env bash
# Installs what the project needs, builds the game and its data (nothing else) in release mode and starts
# it. The arguments go to the game ("-opengl" picks the OpenGL back end). HARROWIND_JOBS caps the build's
# parallel jobs (all cores by default); HARROWIND_PLAY_BUILD names another build folder.
#
# The first run builds for minutes; later ones only check the build. The built game starts without CMake
# too: build/release/run/harrowind. It needs a display: under Xvfb, xvfb-run -a ./scripts/play.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

# The compiler cache keys on paths relative to the checkout, so another clone of the project hits it too.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(pwd)}
build=${HARROWIND_PLAY_BUILD:-build/release}
jobs=${HARROWIND_JOBS:-$(nproc)}
# Written once the packages are in and the build folder is configured.
ready=$build/play-ready.stamp

prepare() {
  ./scripts/install-deps.sh
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DHARROWIND_TESTS=OFF
  touch "$ready"
}

# A later start goes straight to the build's check: the packages were installed and the folder configured
# by the run before (the build itself configures again when a CMake file changed). The list of packages
# changed since, or a build that fails so, takes the whole way again.
if [ -f "$build/build.ninja" ] && [ "$ready" -nt scripts/install-deps.sh ]; then
  if ! cmake --build "$build" -j "$jobs" --target harrowind game_rfa; then
    echo "The build failed: checking the packages and configuring it again." >&2
    prepare
    cmake --build "$build" -j "$jobs" --target harrowind game_rfa
  fi
else
  prepare
  cmake --build "$build" -j "$jobs" --target harrowind game_rfa
fi

# The game runs from its run folder, beside game.rfa.
exec "$build/run/harrowind" "$@"
