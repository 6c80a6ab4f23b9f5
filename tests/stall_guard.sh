#!/usr/bin/env bash
# Runs a test program and ends it when it hangs, with no limit that guesses at the machine's speed. A busy
# machine gives a running program less of the processor, never none: it makes a test slower, and nothing
# here stops it for that.
# - A program that spends no processor time at all for HARROWIND_STALL_SECONDS (300) of the wall clock is
#   waiting for what does not come (a lock, a read, a child, an event): it is stopped as hung, with a line
#   naming it, and fails.
# - A program that spins where it should end is stopped by the kernel after HARROWIND_CPU_SECONDS (3600) of
#   processor time (ulimit -t; the signal SIGXCPU), far more than any test program takes whole under the
#   sanitizers, however long the wall clock runs meanwhile.
#   stall_guard.sh <program> [arguments...]
set -u
stall=${HARROWIND_STALL_SECONDS:-300}
step=10
ulimit -S -t "${HARROWIND_CPU_SECONDS:-3600}"
"$@" &
pid=$!
trap 'kill -TERM "$pid" 2> /dev/null' TERM INT

# The program's processor time in clock ticks, all its threads and the children it has waited for
# together (a death test's).
cpu() {
  local stat
  stat=$(cat "/proc/$pid/stat" 2> /dev/null) || return 1
  # The fields after the program's name: state is the first, user and system time the 12th and 13th,
  # the waited-for children's the 14th and 15th.
  set -- ${stat##*) }
  echo $((${12} + ${13} + ${14} + ${15}))
}

last=-1
idle=0
while :; do
  sleep "$step" &
  sleeper=$!
  ended=
  wait -n -p ended "$pid" "$sleeper"
  status=$?
  if [ "$ended" = "$pid" ]; then
    kill "$sleeper" 2> /dev/null
    # 128 + SIGXCPU: the processor time ran out.
    [ "$status" -ne 152 ] || echo "stall_guard: $* spent its ${HARROWIND_CPU_SECONDS:-3600} s of processor time: stopped" >&2
    exit "$status"
  fi
  if [ -z "$ended" ]; then
    # A signal came (the trap passed it on): the program's own status, once it ends.
    kill "$sleeper" 2> /dev/null
    wait "$pid"
    exit $?
  fi
  now=$(cpu) || {
    wait "$pid"
    exit $?
  }
  if [ "$now" = "$last" ]; then idle=$((idle + step)); else idle=0; fi
  last=$now
  if [ "$idle" -ge "$stall" ]; then
    echo "stall_guard: $* spent no processor time for $idle s: stopped as hung" >&2
    kill -ABRT "$pid" 2> /dev/null
    sleep 5
    kill -KILL "$pid" 2> /dev/null
    wait "$pid"
    exit 1
  fi
done
