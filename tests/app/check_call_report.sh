#!/usr/bin/env bash
# Reads the call reports that the whole-program runs leave in their test folders (debug mode writes the
# calls of each native method of the script classes and modules into "script_calls.txt" at the end of a
# run; run_play.sh keeps each run's report as "<run>.script_calls.txt") and prints, for each class the list
# file checks, how many of its methods some run called. It fails on a method of an enforced class that no
# run called and the list does not allow, on a method the list allows that some run calls (a stale excuse
# hides the next method that stops being called), on a name the list allows that the class does not have,
# and on a checked class that no report holds.
#
#   check_call_report.sh <list file> <run folder>... [--optional <run folder>...]
#
# Every run folder before --optional must hold at least one report; those after it may hold none (a run
# that was skipped). The list file's lines (# starts a comment):
#   check <class>                    print the class's coverage
#   enforce <class>                  and fail on its methods that no run called
#   allow <class> <method> <reason>  a method no run needs to call, with the reason why
set -euo pipefail
list=$1
shift
reports=()
optional=0
for folder in "$@"; do
  if [ "$folder" = --optional ]; then
    optional=1
    continue
  fi
  found=0
  if [ -d "$folder" ]; then
    while IFS= read -r -d '' report; do
      reports+=("$report")
      found=1
    done < <(find "$folder" -name '*script_calls.txt' -print0 | sort -z)
  fi
  if [ "$found" -eq 0 ] && [ "$optional" -eq 0 ]; then
    echo "FAIL: no call report in $folder" >&2
    exit 1
  fi
done
[ "${#reports[@]}" -gt 0 ] || { echo "FAIL: no call report" >&2; exit 1; }
echo "call reports: ${reports[*]}"

# The list file first (marked by its name), then the reports.
awk -v listfile="$list" '
  function fail(text) { print "FAIL: " text; failed = 1 }
  FILENAME == listfile {
    sub(/#.*/, "")
    if (NF == 0) next
    if ($1 == "check" && NF == 2) { checked[$2] = 1; order[++classes] = $2; next }
    if ($1 == "enforce" && NF == 2) {
      if (!($2 in checked)) order[++classes] = $2
      checked[$2] = 1; enforced[$2] = 1; next
    }
    if ($1 == "allow" && NF >= 4) {
      reason = $0
      sub(/^[ \t]*allow[ \t]+[^ \t]+[ \t]+[^ \t]+[ \t]+/, "", reason)
      allowed[$2 " " $3] = reason; next
    }
    fail("list line " FNR " is not \"check CLASS\", \"enforce CLASS\" or \"allow CLASS METHOD REASON\": " $0)
    next
  }
  /^#/ || NF == 0 { next }
  NF != 3 || $3 !~ /^[0-9]+$/ { fail(FILENAME ": a line that is not \"CLASS METHOD CALLS\": " $0); next }
  {
    key = $1 " " $2
    if (!(key in calls)) { calls[key] = 0; methods[$1] = methods[$1] " " $2 }
    calls[key] += $3
  }
  END {
    for (i = 1; i <= classes; i++) {
      cls = order[i]
      if (!(cls in methods)) { fail(cls ": no report lists its methods"); continue }
      n = split(substr(methods[cls], 2), names, " ")
      called = 0; missing = ""; excused = ""; stillCalled = ""
      for (j = 1; j <= n; j++) {
        key = cls " " names[j]
        if (calls[key] > 0) {
          called++
          if (key in allowed) stillCalled = stillCalled " " names[j]
        } else if (key in allowed) {
          excused = excused " " names[j]
        } else {
          missing = missing " " names[j]
        }
      }
      printf "%s: %d/%d methods called (%.0f%%)%s\n", cls, called, n, n ? 100 * called / n : 0,
             (cls in enforced) ? ", enforced" : ", not enforced yet"
      if (excused != "") print "  allowed uncalled:" excused
      if (stillCalled != "") fail(cls ": allowed but called (the list must drop them):" stillCalled)
      if (missing != "") {
        print "  not called:" missing
        if (cls in enforced) fail(cls ": methods no run called:" missing)
      }
    }
    for (key in allowed) {
      split(key, part, " ")
      if (!(part[1] in checked)) fail("the list allows " key ", but does not check " part[1])
      else if ((part[1] in methods) && !(key in calls)) fail("the list allows " key ", which the class does not have")
    }
    exit failed
  }
' "$list" "${reports[@]}"
