#!/usr/bin/env bash
# Builds the effect-file loader's libFuzzer target with clang (AddressSanitizer and UndefinedBehaviorSanitizer
# on, the library instrumented for coverage) in a build folder of its own and runs it, starting from the
# sample effects in data/res/fx.
#
#   scripts/fuzz-effects.sh          about 60 seconds
#   FUZZ_SECONDS=600 scripts/fuzz-effects.sh
#
# Environment: FUZZ_SECONDS (default 60), FUZZ_BUILD_DIR (default build-fuzz-pyro in the checkout),
# FUZZ_JOBS (parallel compile jobs, default 3). Exits non-zero when the target finds a crash, a leak,
# undefined behaviour or a time-out; the input is left in the work folder under the build folder.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/fuzz-common.sh"

build="${FUZZ_BUILD_DIR:-$root/build-fuzz-pyro}"
seconds="${FUZZ_SECONDS:-60}"

fuzz_configure "$build" RelWithDebInfo >/dev/null
fuzz_build "$build" fuzz_pyro

corpus="$build/fuzz-corpus/fuzz_pyro"
work="$build/fuzz-work/fuzz_pyro"
mkdir -p "$corpus" "$work"
cp "$root"/data/res/fx/*.pyro "$corpus"/
if (cd "$work" && "$build/tests/platform/particles/fuzz/fuzz_pyro" -max_total_time="$seconds" -timeout=10 \
      -rss_limit_mb=2560 -max_len=4096 -print_final_stats=1 "$corpus" >"$work/log.txt" 2>&1); then
  grep -E "^stat::number_of_executed_units|^Done" "$work/log.txt" | tr '\n' ' '
  echo
  echo "fuzz-pyro: ran clean"
else
  tail -n 40 "$work/log.txt"
  echo "fuzz-pyro: failure (input and log under $work)"
  exit 1
fi
