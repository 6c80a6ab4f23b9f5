#!/usr/bin/env bash
# Installs what the project needs, checks the formatting and the layer order, builds every target with
# AddressSanitizer and UndefinedBehaviorSanitizer, and runs all tests through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh
./scripts/check-format.sh
./scripts/check-layers.py

# The compiler cache keys on paths relative to the checkout, so another clone of the project hits it too.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(pwd)}

build=${HARROWIND_TEST_BUILD:-build/test}
jobs=${HARROWIND_JOBS:-$(nproc)}

# Line tables (-g1) are all the sanitizers' reports need, at about two thirds of the compile time and
# half the object size of full debug information.
cmake -S . -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" \
  -DCMAKE_C_FLAGS_DEBUG="-g1 -O1" \
  -DHARROWIND_SANITIZE=ON \
  -DHARROWIND_TESTS=ON
cmake --build "$build" -j "$jobs"

# The leak checker keeps its own record of the threads' dynamic TLS blocks (through __tls_get_addr); at the
# exit of a run whose level load failed, that record held a stale block for the main thread (a length of
# gigabytes at a near-null address), and the checker's tracer crashed reading it, depending only on the
# length of the run's paths. Without that record the checker still scans every thread's stack and static
# TLS.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd "$build"
# No test has a time limit that guesses at the machine's speed: a test program that hangs is ended by its
# guard (tests/stall_guard.sh), and a played run by its input's own count of updates (README).
ctest --output-on-failure -j "$jobs"
