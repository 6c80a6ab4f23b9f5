#!/usr/bin/env bash
# The whole-program runs' log check passes a clean log and one whose fault the allow-list names with a
# reason, and fails on a planted fault of each kind (the debug check's text outside its box among them),
# naming the line, and on an allow-list entry without a reason.
set -euo pipefail
project=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$project/tests/app/log_check.sh"
export LOG_ALLOWED=$work/allowed.txt
printf '# header\n\nknown noise -- the test says so\n' > "$LOG_ALLOWED"
printf '10:00: start\n10:01: done\n10:02: ERROR: known noise here\n' > "$work/clean.txt"
check_log "$work/clean.txt" clean 2> "$work/out.txt" || { echo "a clean log failed"; cat "$work/out.txt"; exit 1; }

for fault in "ERROR: offmap item" "BAD_ERROR:   1234" "X :Warning: something" "Y: WARNING : other" \
  "Sexy::TextBoxCheck : WARNING : text outside its box: \"Menu\" of hud/menu drawn at (1, 2) 3 x 4"; do
  printf '10:00: start\n10:01: %s\n' "$fault" > "$work/bad.txt"
  if check_log "$work/bad.txt" planted 2> "$work/out.txt"; then
    echo "planted \"$fault\" passed the log check"; exit 1
  fi
  grep -q -F -- "$fault" "$work/out.txt" || { echo "the report does not name \"$fault\""; cat "$work/out.txt"; exit 1; }
done

printf 'known noise\n' > "$LOG_ALLOWED"
if check_log "$work/clean.txt" clean 2> "$work/out.txt"; then echo "an entry without a reason passed"; exit 1; fi
echo "log check: planted faults found"
