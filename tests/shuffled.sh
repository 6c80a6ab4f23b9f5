#!/usr/bin/env bash
# Runs a GoogleTest program's tests in a shuffled order and prints only what fails, after a line that
# names the order's seed: the output of a failed run starts with what failed, and the seed replays its
# order (HARROWIND_SHUFFLE_SEED=<seed>, or --gtest_shuffle --gtest_random_seed=<seed>).
#   shuffled.sh <program> [arguments...]
seed=${HARROWIND_SHUFFLE_SEED:-$((RANDOM + 1))}
echo "Tests shuffled with --gtest_random_seed=$seed"
exec "$@" --gtest_shuffle --gtest_random_seed="$seed" --gtest_brief=1
