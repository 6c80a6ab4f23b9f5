#!/usr/bin/env bash
# Builds the game program and the test programs of the threaded parts with ThreadSanitizer in a build
# folder of its own, runs their threaded tests (the Direct3D 9 device's storage thread, with its second
# OpenGL context, among them), each filter several times over (a race shows only when the threads meet,
# so one clean pass proves little), and then plays the game itself through
# tests/app/play.input and resume.input as tests/app/run_play.sh does: the loading threads, the level
# loader, the sound thread and the window's threads all run there as they do for a player.
# Reports from inside Mesa's OpenGL libraries are suppressed (tests/fixtures/render/tsan-mesa.supp); any
# other report, in the project's code or in code called from SDL's or X11's threads, fails the run.
#
#   scripts/tsan.sh
#
# Environment: TSAN_BUILD_DIR (default build-tsan in the checkout), TSAN_JOBS (parallel compile jobs,
# default 3), TSAN_CMAKE_ARGS (extra arguments for the cmake configure line, split on spaces),
# TSAN_REPEAT (how many times each quick filter runs, default 10; the slow ones run a third as often),
# TSAN_PLAY (0 leaves the played run out).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TSAN_BUILD_DIR:-$root/build-tsan}"
jobs="${TSAN_JOBS:-3}"
repeat="${TSAN_REPEAT:-10}"
slow_repeat=$(((repeat + 2) / 3))
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}

# program (path under the build folder), the GoogleTest filter of its threaded tests, and whether the
# filter is slow (it loads levels and saved games, or starts OpenGL contexts) and runs fewer times
runs=(
  "tests/framework/framework_tests|LoadingThreadsTest.*:LoadingTest.LoadingThreadsStepGroupsWhileTheMainThreadLooksUp:LoadingTest.*Upload*:LoadingTest.*DecodeAhead*:LoadingTest.*Decoded*:LoadingTest.*Glyphs*:EventDispatchTest.*Thread*|quick"
  "tests/framework/widgets/framework_widgets_tests|SexyFontTest.*Thread*:ImageManagerTest.FirstRequestsFromTwoThreadsLoadOnce|quick"
  "tests/engine/resource/engine_resource_tests|ResourceTest.*|quick"
  "tests/engine/text/engine_text_tests|TrueTypeTest.*Thread*|quick"
  "tests/engine/sound/engine_sound_tests|SoundTest.*Thread*|quick"
  "tests/engine/render/engine_render_tests|Tiling.TwoThreads*|quick"
  "tests/engine/render/d3d/engine_render_d3d_tests|D3DRegistry/*|quick"
  "tests/platform/d3d9/platform_d3d9_tests|TexturePool.*|slow"
  "tests/engine/render/d3d9/engine_render_d3d9_tests|D3D9BackEnd.*Ahead*:D3D9BackEnd.*Storage*|slow"
  "tests/game/world/game_world_tests|TemplatesReader.*:LevelMapTest.*|quick"
  "tests/game/draw/game_draw_tests|LayerTables.*|quick"
  "tests/app/app_tests|LevelFlowTest.*:SavedGameTest.*|slow"
)

cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DCMAKE_C_FLAGS_DEBUG="-g -O1" \
  -DHARROWIND_TSAN=ON -DHARROWIND_TESTS=ON ${TSAN_CMAKE_ARGS:-} >/dev/null
targets=(harrowind)
for run in "${runs[@]}"; do
  program="${run%%|*}"
  targets+=("$(basename "$program")")
done
# The level tests and the game read the sample data the build assembles.
cmake --build "$build" -j "$jobs" --target "${targets[@]}" sample_run

export TSAN_OPTIONS="suppressions=$root/tests/fixtures/render/tsan-mesa.supp:halt_on_error=1:second_deadlock_stack=1"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
failed=0
for run in "${runs[@]}"; do
  program="$build/${run%%|*}"
  rest="${run#*|}"
  filter="${rest%%|*}"
  times=$repeat
  [ "${rest##*|}" = slow ] && times=$slow_repeat
  name="$(basename "$program")"
  home="$build/tsan-home/$name"
  rm -rf "$home"
  mkdir -p "$home/xdg"
  if (cd "$home" && HOME="$home" XDG_DATA_HOME="$home/xdg" "$program" --gtest_filter="$filter" \
    --gtest_repeat="$times" >"$home/log.txt" 2>&1); then
    echo "tsan: $name ($filter, $times runs): clean"
  else
    tail -n 60 "$home/log.txt"
    echo "tsan: $name ($filter): FAILED (log in $home/log.txt)"
    failed=1
  fi
done

if [ "${TSAN_PLAY:-1}" != 0 ]; then
  # The instrumented program runs several times slower than the sanitizer build the test command plays.
  home="$build/tsan-home/play"
  if HARROWIND_RUN_TIMEOUT=900 "$root/tests/app/run_play.sh" "$build/run/harrowind" "$root/tests/app" "$home" \
    "$build/tsan-home/play-screenshots" headless >"$build/tsan-home/play.txt" 2>&1; then
    echo "tsan: harrowind (play.input, resume.input): clean"
  else
    tail -n 80 "$build/tsan-home/play.txt"
    echo "tsan: harrowind (play.input, resume.input): FAILED (log in $build/tsan-home/play.txt, runs in $home)"
    failed=1
  fi
fi
exit "$failed"
