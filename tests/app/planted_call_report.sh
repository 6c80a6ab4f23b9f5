#!/usr/bin/env bash
# check_call_report.sh on small planted reports: the coverage it prints, summed over the runs' reports,
# and each fault it must fail on.
#
#   planted_call_report.sh <check_call_report.sh> <scratch folder>
set -euo pipefail
check=$1
scratch=$(realpath -m "$2")
rm -rf "$scratch"
mkdir -p "$scratch/run1/xdg" "$scratch/run2" "$scratch/empty"
fail() { echo "FAIL: $*" >&2; exit 1; }

# Two runs: Ui.Show is called by the first only, Ui.Hide by the second only, Ui.Debug by neither;
# Board.Move by none.
printf '# comment\nUi Show 3\nUi Hide 0\nUi Debug 0\nBoard Move 0\nBoard Stay 2\n' > "$scratch/run1/xdg/script_calls.txt"
printf 'Ui Show 0\nUi Hide 1\nUi Debug 0\nBoard Move 0\nBoard Stay 0\n' > "$scratch/run2/play.script_calls.txt"

# expect <status> <text the output must hold> <list file lines> [-- <folders>]
expect() {
  local status=$1 text=$2 lines=$3 got=0 output
  shift 3
  local folders=("$scratch/run1" "$scratch/run2")
  [ "${1:-}" = -- ] && { shift; folders=("$@"); }
  printf '%b' "$lines" > "$scratch/list.txt"
  output=$("$check" "$scratch/list.txt" "${folders[@]}" 2>&1) || got=$?
  [ "$got" -eq "$status" ] || fail "status $got, not $status, for the list \"$lines\": $output"
  grep -q -F -- "$text" <<< "$output" || fail "no \"$text\" for the list \"$lines\": $output"
}

# The coverage is summed over both runs' reports.
expect 0 "Ui: 2/3 methods called (67%), not enforced yet" 'check Ui\n'
expect 0 "  not called: Debug" 'check Ui\n'
# An enforced class passes once its uncalled methods are allowed, and fails while one is not.
expect 0 "  allowed uncalled: Debug" 'enforce Ui\nallow Ui Debug a debugging aid\n'
expect 1 "FAIL: Ui: methods no run called: Debug" 'enforce Ui\n'
expect 1 "FAIL: Board: methods no run called: Move" 'enforce Ui\nenforce Board\nallow Ui Debug a debugging aid\n'
# An allowed method that some run calls (in either run's report) fails the test, as one the class lacks does.
expect 1 "FAIL: Ui: allowed but called (the list must drop them): Show" 'check Ui\nallow Ui Show shown anyway\n'
expect 1 "FAIL: Ui: allowed but called (the list must drop them): Hide" 'enforce Ui\nallow Ui Hide hidden anyway\nallow Ui Debug a debugging aid\n'
expect 1 "FAIL: the list allows Ui Gone, which the class does not have" 'check Ui\nallow Ui Gone no longer there\n'
expect 1 "FAIL: the list allows Map Draw, but does not check Map" 'check Ui\nallow Map Draw a reason\n'
# A checked class that no report lists, a list line of another form, a run without its report.
expect 1 "FAIL: Hud: no report lists its methods" 'check Hud\n'
expect 1 "FAIL: list line 1 is not" 'allow Ui Debug\n'
expect 1 "FAIL: no call report in $scratch/empty" 'check Ui\n' -- "$scratch/run1" "$scratch/empty"
expect 0 "Ui: 1/3 methods called" 'check Ui\n' -- "$scratch/run1" --optional "$scratch/empty"
printf 'Ui Show many\n' > "$scratch/run2/play.script_calls.txt"
expect 1 "a line that is not \"CLASS METHOD CALLS\": Ui Show many" 'check Ui\n'
echo "planted call reports: every case as expected"
