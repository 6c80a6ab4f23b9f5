#!/usr/bin/env bash
# Builds the media decoders' libFuzzer targets with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer on, every library instrumented for coverage) in a build folder of their
# own, writes a small starting corpus of valid files, and runs each target for a while.
#
#   scripts/fuzz-media.sh                 every target, about 20 seconds each
#   FUZZ_SECONDS=120 scripts/fuzz-media.sh fuzz_gif fuzz_video
#
# Environment: FUZZ_SECONDS (run time per target, default 20), FUZZ_BUILD_DIR (default
# build-fuzz-media in the checkout), FUZZ_JOBS (parallel compile jobs, default 3).
# Exits non-zero when a target finds a crash, a leak, undefined behaviour or a time-out; the input
# that caused it is left in the target's folder under the build folder.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/fuzz-common.sh"

build="${FUZZ_BUILD_DIR:-$root/build-fuzz-media}"
seconds="${FUZZ_SECONDS:-20}"

all_targets=(fuzz_bmp fuzz_tga fuzz_gif fuzz_dds fuzz_png fuzz_jpg fuzz_pgf fuzz_wav fuzz_ogg_sample fuzz_ogg_stream
             fuzz_video)
if [ "$#" -gt 0 ]; then
  targets=("$@")
else
  targets=("${all_targets[@]}")
fi

fuzz_configure "$build" RelWithDebInfo >/dev/null
fuzz_build "$build" "${targets[@]}" fuzz_seeds

bin="$build/tests/engine/fuzz"
corpus="$build/fuzz-corpus"
"$bin/fuzz_seeds" "$corpus"

# No test or fuzz run may reach a real sound device or display.
export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=offscreen
failed=()
for target in "${targets[@]}"; do
  work="$build/fuzz-work/$target"
  mkdir -p "$work" "$corpus/$target"
  echo "=== $target (${seconds}s)"
  if ! (cd "$work" && "$bin/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 \
          -print_final_stats=1 "$corpus/$target" >"$work/log.txt" 2>&1); then
    failed+=("$target")
    tail -n 40 "$work/log.txt"
  else
    grep -E "^stat::number_of_executed_units|^Done" "$work/log.txt" | tr '\n' ' '
    echo
  fi
done

if [ "${#failed[@]}" -gt 0 ]; then
  echo "fuzz-media: failures in: ${failed[*]} (inputs and logs under $build/fuzz-work)"
  exit 1
fi
echo "fuzz-media: ${#targets[@]} targets ran clean"
