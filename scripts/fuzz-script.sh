#!/usr/bin/env bash
# Builds the script compiler's libFuzzer target with clang in its own build folder and runs it for a
# short while (FUZZ_SECONDS, default 60), starting from the benchmark scripts. A crash, leak, undefined
# behaviour, compiled code the verifier refuses, or an input that takes longer than 10 s stops it with a
# non-zero status and leaves the input that caused it in the build folder.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/fuzz-common.sh"
cd "$root"

build=${HARROWIND_FUZZ_BUILD:-build/fuzz-script}
seconds=${FUZZ_SECONDS:-60}
fuzz_debug_build "$build" script_compile_fuzz

corpus="$build/script-corpus"
mkdir -p "$corpus"
cp bench/scripts/*.py "$corpus/"
"$build/tests/script/lib/fuzz/script_compile_fuzz" \
  -max_total_time="$seconds" -max_len=16384 -timeout=10 -rss_limit_mb=2048 \
  -dict=tests/script/lib/fuzz/script.dict \
  -artifact_prefix="$build/" "$corpus"
