# Sourced by the fuzz scripts: the checkout's root, and the steps they share to configure and build a
# folder of libFuzzer targets with clang (AddressSanitizer and UndefinedBehaviorSanitizer on, every library
# instrumented for coverage).
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# fuzz_configure <build folder> <build type> [more CMake arguments...]
fuzz_configure() {
  local build=$1 type=$2
  shift 2
  cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE="$type" \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link" -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" \
    -DHARROWIND_SANITIZE=ON -DHARROWIND_FUZZ=ON -DHARROWIND_TESTS=ON "$@"
}

# fuzz_build <build folder> <target>...: builds the targets with FUZZ_JOBS parallel jobs (default 3).
fuzz_build() {
  local build=$1
  shift
  cmake --build "$build" --target "$@" -j "${FUZZ_JOBS:-3}"
}

# fuzz_debug_build <build folder> <target>...: a debug build at -O1 (quick to build, full stacks), then
# the targets; leaks are reported and undefined behaviour stops the run unless the caller's
# ASAN_OPTIONS or UBSAN_OPTIONS say otherwise.
fuzz_debug_build() {
  local build=$1
  fuzz_configure "$build" Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DCMAKE_C_FLAGS_DEBUG="-g -O1"
  fuzz_build "$@"
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
}
