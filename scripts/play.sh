#!/usr/bin/env bash
# Installs what the project needs, builds the game in release mode and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

build=${HARROWIND_PLAY_BUILD:-build/release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DHARROWIND_TESTS=OFF
cmake --build "$build" -j "$(nproc)"

# The game runs from its run folder, beside game.rfa.
exec "$build/run/harrowind" "$@"
