#!/usr/bin/env bash
# Builds the script compiler's libFuzzer target with clang in its own build folder and runs it for a
# short while (FUZZ_SECONDS, default 60), starting from the benchmark scripts. A crash, leak, undefined
# behaviour, compiled code the verifier refuses, or an input that takes longer than 10 s stops it with a
# non-zero status and leaves the input that caused it in the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${HARROWIND_FUZZ_BUILD:-build/fuzz-script}
seconds=${FUZZ_SECONDS:-60}

cmake -S . -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link" \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" \
  -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
  -DCMAKE_C_FLAGS_DEBUG="-g -O1" \
  -DHARROWIND_SANITIZE=ON \
  -DHARROWIND_TESTS=ON \
  -DHARROWIND_FUZZ=ON
cmake --build "$build" --target script_compile_fuzz -j "${FUZZ_JOBS:-3}"

corpus="$build/script-corpus"
mkdir -p "$corpus"
cp bench/scripts/*.py "$corpus/"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
"$build/tests/script/lib/fuzz/script_compile_fuzz" \
  -max_total_time="$seconds" -max_len=16384 -timeout=10 -rss_limit_mb=2048 \
  -dict=tests/script/lib/fuzz/script.dict \
  -artifact_prefix="$build/" "$corpus"
