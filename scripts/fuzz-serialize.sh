#!/usr/bin/env bash
# Builds the saved-game reader's libFuzzer target with clang in its own build folder and runs it for a
# short while (FUZZ_SECONDS, default 45). A crash, leak or undefined behaviour stops it with a non-zero
# status and leaves the input that caused it in the build folder.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/fuzz-common.sh"
cd "$root"

build=${HARROWIND_FUZZ_BUILD:-build/fuzz-serialize}
seconds=${FUZZ_SECONDS:-45}
fuzz_debug_build "$build" serialize_fuzz

corpus="$build/serialize-corpus"
mkdir -p "$corpus"
export HARROWIND_FUZZ_SEED_DIR="$corpus"
"$build/tests/serialize/fuzz/serialize_fuzz" \
  -max_total_time="$seconds" -max_len=8192 -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$build/" "$corpus"
