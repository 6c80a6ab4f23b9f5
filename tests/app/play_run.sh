# Sourced by the played runs (run_play.sh, run_play_russian.sh), which set program, inputs, home, shots
# and mode from their arguments first. In mode "xvfb" it starts the calling script again under xvfb-run in
# a 1024 x 768 window, or answers 77 (skipped) without xvfb-run. It empties the run's home and screenshot
# folders and gives the runs their environment, and defines:
#   fail TEXT          ends the script with the text (so does a command that fails where no check expects
#                      it, a grep finding nothing in a pipeline: the run names its file, line and command)
#   in_order LOG LINE...  fails unless the lines come in the log file, each after the one before it
#   run NAME           plays NAME.input of the input folder with the program; the run must end with status 0,
#                      no sanitizer report, the input script not stopped and a log without faults
#                      (log_check.sh); its log, call report and screenshots (NAME-image*.png) are kept
#   run_until_signal NAME SIGNAL LINE...   the same, the program sent the signal once its log holds the lines
if [ "$mode" = xvfb ] && [ -z "${HARROWIND_IN_XVFB:-}" ]; then
  command -v xvfb-run > /dev/null || { echo "xvfb-run is missing: skipped"; exit 77; }
  export HARROWIND_IN_XVFB=1 SDL_VIDEODRIVER=x11
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi
rm -rf "$home" "$shots"
mkdir -p "$home" "$shots"
export XDG_DATA_HOME=$home/xdg HOME=$home SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen} SDL_AUDIODRIVER=dummy
# Frames drawn by the software renderer are most of a run's processor time: the game draws 20 a second
# (its updates keep their 10 ms step).
export HARROWIND_REFRESH_RATE=${HARROWIND_REFRESH_RATE:-20}
data=$XDG_DATA_HOME/Harrowind
fail() { echo "FAIL: $*" >&2; exit 1; }
# Under pipefail a grep that finds nothing fails its pipeline, and "set -e" ends the run there: in the
# calling script, in a function of this file or in a command substitution alike (errtrace), the run says
# where and what, never ending with a bare status. A check that lets a missing line pass or gives its own
# failure message ends its pipeline with "|| true".
set -o errtrace
# The message comes once, from the shell that ends, not again from the substitution whose pipeline failed.
trap '[ "$BASH_SUBSHELL" -gt 0 ] || echo "FAIL: ${BASH_SOURCE[0]##*/}:$LINENO ended the run: $BASH_COMMAND" >&2' ERR
source "$(dirname "${BASH_SOURCE[0]}")/log_check.sh"

# The lines, each after the one before it, in the log file.
in_order() {
  local log=$1 last=0 at
  shift
  for line in "$@"; do
    # A line missing from the whole log must reach the failure below, not end the script silently. The
    # input's own report of a log line that did not come names that line: it is no sign of it.
    at=$(grep -n -F -- "$line" "$log" | grep -v -F "Test input script stopped: " |
      awk -F: -v after="$last" '$1 > after { print $1; exit }' || true)
    [ -n "$at" ] || fail "no log line \"$line\" after line $last of $(basename "$log")"
    last=$at
  done
}

run() {
  local name=$1 status=0 start
  start=$(date +%s)
  # A run's limit is its input's work: a log line that does not come in its updates, lines left when the
  # program ends, or a program running on after the input's end stop the input and end the program with
  # a failure status, however slowly a busy machine plays it. The wall clock is a last resort against a
  # program that stops turning at all (its SIGTERM ends the program as a shutdown, and a kill follows when
  # it does not end; timeout's status 124 fails the run all the same).
  HARROWIND_INPUT_SCRIPT=$inputs/$name.input timeout -k 10 "${HARROWIND_RUN_TIMEOUT:-1200}" "$program" \
    2> "$home/$name.stderr" || status=$?
  ran "$name" "$status" "$start"
}

# Plays NAME.input as run does, and sends the program the signal (TERM, INT, HUP) as soon as its log holds
# the lines, each after the one before it: the input waits for the last of them last, and then only lets
# updates pass, so that the signal comes where the input stands.
run_until_signal() {
  local name=$1 signal=$2 status=0 start pid
  shift 2
  start=$(date +%s)
  rm -f "$data/log.txt"
  HARROWIND_INPUT_SCRIPT=$inputs/$name.input "$program" 2> "$home/$name.stderr" &
  pid=$!
  # Waits for the lines, however slowly the machine plays; a program that ends first (its input stopped)
  # fails below on its status. The input's own lines (a stopped wait names its line) are no sign of them.
  until awk -v wanted="$(printf '%s\n' "$@")" 'BEGIN { n = split(wanted, lines, "\n"); at = 1 }
    index($0, "Test input script") { next }
    at <= n && index($0, lines[at]) { at++ }
    END { exit at <= n }' "$data/log.txt" 2> /dev/null; do
    kill -0 "$pid" 2> /dev/null || break
    sleep 0.2
  done
  kill -"$signal" "$pid" 2> /dev/null || true
  wait "$pid" || status=$?
  ran "$name" "$status" "$start"
}

# What every run checks once the program has ended with the status: exit status 0, no sanitizer report, the
# input not stopped, a log without faults; it keeps the log, call report and screenshots.
ran() {
  local name=$1 status=$2 start=$3
  echo "$name: status $status in $(($(date +%s) - start)) s"
  cp "$data/log.txt" "$home/$name.log" 2> /dev/null || fail "$name: no log"
  # Each run's call report (debug mode writes it at the end) for the call report test.
  mv "$data/script_calls.txt" "$home/$name.script_calls.txt" 2> /dev/null || true
  for shot in "$data"/_screenshots/*.png; do
    [ -f "$shot" ] && mv "$shot" "$shots/$name-$(basename "$shot")"
  done
  if grep -E -q "(ERROR|WARNING): (Address|Leak|Thread)Sanitizer|runtime error:" "$home/$name.stderr"; then
    cat "$home/$name.stderr" >&2
    fail "$name: sanitizer report"
  fi
  grep -q "Test input script stopped" "$home/$name.log" && fail "$name: $(grep "Test input script stopped" "$home/$name.log")"
  check_log "$home/$name.log" "$name" || exit 1
  [ "$status" -eq 0 ] || fail "$name: exit status $status"
}

# Fails unless the input file plays as a person does: each line a wait, a wait for a log line or for what
# the screen shows, the mouse
# at a screen position, a key or text, or the window's close button. No key or typed text is a developer
# key (the level's cheat keys and the debug keys, as the program lists them, other than the screenshot key
# F11; Control+D, which switches debug mode on for the screenshots, is no developer key), the typed text
# never holds the cheat sequence that switches the cheat keys on, and no line but a wait names an item
# of the levels in LEVELS (a folder of level files) by its uid or template name.
by_hand_only() {
  local file=$1 levels=$2 typed="" acts="" number=0 line command rest names listed dev=" "
  names=$(grep -h -o -E '(uid|name)="[^"]+"' "$levels"/level[0-9]*.xml | sed -E 's/^[a-z]+="(.*)"$/\1/' | sort -u)
  [ -n "$names" ] || fail "no item names in the level files of $levels"
  listed=$("$program" --developer-keys) || fail "the program does not list its developer keys"
  while read -r line; do
    [[ $line =~ ^(level|debug)\ ([^ #]+)$ ]] || fail "the program lists a developer key without a name: \"$line\""
    [ "${BASH_REMATCH[2]}" = F11 ] || dev+="${BASH_REMATCH[2]^^} "
  done <<< "$listed"
  [ "$dev" != " " ] || fail "the program lists no developer keys"
  while IFS= read -r line || [ -n "$line" ]; do
    number=$((number + 1))
    case $line in '' | '#'*) continue ;; esac
    command=${line%% *}
    rest=${line#"$command"}
    rest=${rest# }
    case $command in
      log | screen) continue ;;
      wait) [[ $rest =~ ^[0-9]+$ ]] ;;
      move | press | release | click) [[ $rest =~ ^[0-9]+\ [0-9]+$ ]] ;;
      key | keydown | keyup)
        [ "$command" = key ] && rest=${rest#ctrl+}
        [[ -n $rest && $dev != *" ${rest^^} "* ]] ;;
      type) typed+=$rest; [[ -n $rest && $dev != *" ${rest^^} "* ]] ;;
      close) [ -z "$rest" ] ;;
      *) false ;;
    esac || fail "$(basename "$file"):$number: \"$line\" is not a person's input"
    acts+="$number: $line"$'\n'
  done < "$file"
  line=$(grep -w -F -f <(echo "$names") <<< "$acts" | head -n 1 || true)
  [ -z "$line" ] || fail "$(basename "$file"):${line%%: *}: \"${line#*: }\" names an item of the levels"
  [[ $typed == *KrtwP* ]] && fail "$(basename "$file") types the cheat sequence"
  return 0
}

# The interface the player saw before a save must be the one its load brought back: the records debug
# mode writes (LevelStateDump.h: each panel seen or not, where its picture stands and what it shows, once
# the loaded panels stand still). The Nth record before a save in the first log is compared with the Mth
# after a load in the second (1 and 1 by default); the logs may be one file.
same_hud_after_load() {
  local before after saved=${3:-1} loaded=${4:-1}
  before=$(hud_view "$1" "before save" "$saved")
  after=$(hud_view "$2" "after load" "$loaded")
  [ -n "$before" ] || fail "no interface record $saved before a save in $(basename "$1")"
  [ -n "$after" ] || fail "no interface record $loaded after a load in $(basename "$2")"
  if [ "$before" != "$after" ]; then
    diff <(echo "$before") <(echo "$after") >&2 || true
    fail "the loaded level's interface differs from the one saved ($(basename "$1") $saved -> $(basename "$2") $loaded)"
  fi
}

# The level's clock (ms left) in the Nth level state record of that title in the log.
clock_at() {
  awk -v head="=== Level state ($2) >>" -v n="$3" 'index($0, head) && ++seen == n { on = 1; next }
    on && index($0, "<< Level state ===") { exit } on && index($0, "stat clock_left=") { sub(/^.*=/, ""); print }' "$1"
}

# The load (the Nth record after a load in the second log) gave back the time the level's clock showed at
# its save (the Nth before a save in the first log): a clock that ran at the save stands where it stood.
same_clock_after_load() {
  local saved loaded
  saved=$(clock_at "$1" "before save" "$3")
  loaded=$(clock_at "$2" "after load" "$4")
  [ -n "$saved" ] && [ "$saved" = "$loaded" ] ||
    fail "load $4 of $(basename "$2") gave the level's clock ${loaded:-no} ms left, its save had ${saved:-no} ms"
}

# The Nth interface record of that title in the log, its panels' lines without the times (the dialogs open
# at a save are not those a load shows: the pause menu saves). The amounts
# of the stock's counters are left out: the level plays on between the load and the record taken once
# its panels stand still, and a worker may deliver in that time; whether a counter shows, where and with
# which picture is still compared.
hud_view() {
  awk -v head="=== HUD view ($2) >>" -v n="$3" 'index($0, head) && ++seen == n { on = 1; next }
    on && index($0, "<< HUD view ===") { exit }
    on && /^[0-9:.]*: hud / { sub(/^[0-9:.]*: /, ""); if ($0 ~ /^hud res_[a-z_0-9]+ seen /) gsub(/text="[0-9]+"/, "text=#"); print }' "$1"
}

# screen_after and ui_string: what a screenshot's interface record showed, and the sample's language strings.
source "$(dirname "${BASH_SOURCE[0]}")/screen_record.sh"
