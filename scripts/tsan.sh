#!/usr/bin/env bash
# Builds the test programs of the threaded parts (loading threads, the resource manager and layer, the
# image and font managers, templates and levels, a level and a saved game opened on the dialog manager's
# loading thread) with ThreadSanitizer in a build folder of its own, and runs their threaded tests.
# Reports from inside Mesa's OpenGL libraries are suppressed (tests/fixtures/render/tsan-mesa.supp); any
# other report fails the run.
#
#   scripts/tsan.sh
#
# Environment: TSAN_BUILD_DIR (default build-tsan in the checkout), TSAN_JOBS (parallel compile jobs,
# default 3), TSAN_CMAKE_ARGS (extra arguments for the cmake configure line, split on spaces).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TSAN_BUILD_DIR:-$root/build-tsan}"
jobs="${TSAN_JOBS:-3}"
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}

# program (path under the build folder) and the GoogleTest filter of its threaded tests
runs=(
  "tests/framework/framework_tests|LoadingThreadsTest.*:LoadingTest.LoadingThreadsStepGroupsWhileTheMainThreadLooksUp"
  "tests/framework/widgets/framework_widgets_tests|SexyFontTest.*Thread*:ImageManagerTest.FirstRequestsFromTwoThreadsLoadOnce"
  "tests/engine/resource/engine_resource_tests|ResourceTest.*"
  "tests/game/world/game_world_tests|TemplatesReader.*:LevelMapTest.*"
  "tests/game/draw/game_draw_tests|LayerTables.*"
  "tests/app/app_tests|LevelFlowTest.*:SavedGameTest.*"
)

cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DCMAKE_C_FLAGS_DEBUG="-g -O1" \
  -DHARROWIND_TSAN=ON -DHARROWIND_TESTS=ON ${TSAN_CMAKE_ARGS:-} >/dev/null
targets=()
for run in "${runs[@]}"; do targets+=("$(basename "${run%%|*}")"); done
# The level tests read the sample data the build assembles.
cmake --build "$build" -j "$jobs" --target "${targets[@]}" sample_run

export TSAN_OPTIONS="suppressions=$root/tests/fixtures/render/tsan-mesa.supp:halt_on_error=1:second_deadlock_stack=1"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
failed=0
for run in "${runs[@]}"; do
  program="$build/${run%%|*}"
  filter="${run#*|}"
  name="$(basename "$program")"
  home="$build/tsan-home/$name"
  mkdir -p "$home/xdg"
  if (cd "$home" && HOME="$home" XDG_DATA_HOME="$home/xdg" "$program" --gtest_filter="$filter" >"$home/log.txt" 2>&1); then
    echo "tsan: $name ($filter): clean"
  else
    tail -n 60 "$home/log.txt"
    echo "tsan: $name ($filter): FAILED (log in $home/log.txt)"
    failed=1
  fi
done
exit "$failed"
