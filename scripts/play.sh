#!/usr/bin/env bash
# Installs what the project needs, builds the game in release mode and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

build=${HARROWIND_PLAY_BUILD:-build/release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DHARROWIND_TESTS=OFF
cmake --build "$build" -j "$(nproc)"

if [ ! -x "$build/app/harrowind" ]; then
  echo "The game itself is not built yet: only its libraries and tools exist so far." >&2
  exit 1
fi
exec "$build/app/harrowind" "$@"
