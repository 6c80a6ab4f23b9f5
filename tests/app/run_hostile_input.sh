#!/usr/bin/env bash
# Plays the game program headless on damaged outside input, one fresh run per case, and checks that
# each case is refused with its log line and nothing else: the run ends with status 0, no sanitizer
# report, no fatal box, no picture missing, and the player's files as they were. A case that must stop
# the program names its failure status instead; its fatal box is then expected.
#
#   run_hostile_input.sh saves <program> <savetool> <input folder> <home> <played folder>
#       Damaged copies of the saved game that the played run (run_play.sh) left in <played folder>,
#       continued from the level choice (among them a record bound to another object's native id, an
#       object bound to another's script handle, a save of the first stream layout, the interface and
#       three managers saved without their script objects, the headquarters' record keyed as a unit's); a
#       save on a full disk, and one whose player's statistics cannot be written; the statistics far too
#       long beside the saved game (set aside, the game continued); the level's settings file cut short,
#       with the save continued (the main menu names the file) and with the level opened anew; the
#       played statistics with values the game cannot take (kept aside, said once, read mended), with a
#       level's gem total only (carried into the next level), and damaged beside a hundred damaged copies
#       (said on screen, not written over); the saved game won while the statistics cannot be written
#       (the end-of-level dialog says so, and the saved game stays); the view saved billions of pixels off
#       the map (it comes back to the map); the header naming an episode no level has, or a level past the
#       episode's (refused as damaged, the main menu says so).
#   run_hostile_input.sh files <program> <input folder> <home>
#       Damaged player files and settings at start-up: a player name holding a bar, zero-filled and
#       overlong player lists, the list as a named pipe, settings.xml as a folder, a named pipe or cut
#       short; the current player's statistics unreadable or far too long; a new player typed on a full
#       disk; the damaged player list, statistics and settings met beside earlier damaged copies (kept
#       under the next name); a new player refused beside a damaged list and a hundred copies of it, the
#       players dialog saying why; the options saved on a full disk; the globals file cut short (the program
#       stops with a failure status); the statistics with a key given twice (damage: the win stays, said in
#       a box), or with a byte-order mark, a spaced key, Windows line ends with the relaxed mode, values in
#       another form than the game writes (no damage: read as they are, the level choice shows the win).
#   run_hostile_input.sh archive <program> <input folder> <home>
#       The game's archive damaged in a dozen ways, alone beside the program: each start-up stops with
#       the archive named in the fatal box and a failure status.
#   run_hostile_input.sh members <program> <input folder> <home>
#       One member of a copy of the game's archive damaged in place, its directory and every other member
#       whole: a member's stored bytes flipped in the middle, or one member's name in the directory. A
#       piece of music the game goes on without, its damage said once in the log; a picture, a script,
#       the dialogs or the texts (the English strings, the list of languages) stop the program, the archive and the member named in the fatal box, with a failure
#       status; the first level's story (skipped, a box naming its file), its settings (the main menu
#       names them) and the Russian strings (the list of languages says that language cannot be loaded).
#
# The cases run two at a time.
set -euo pipefail
mode=$1
shift
if [ "$mode" = saves ]; then
  program=$1 savetool=$2 inputs=$3 home=$4 played=$5
else
  program=$1 inputs=$2 home=$3
fi
program=$(realpath "$program")
inputs=$(realpath "$inputs")
home=$(realpath -m "$home")
rm -rf "$home"
mkdir -p "$home"
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen} SDL_AUDIODRIVER=dummy
# Frames drawn by the software renderer are most of a run's processor time: the game draws 20 a second
# (its updates keep their 10 ms step).
export HARROWIND_REFRESH_RATE=${HARROWIND_REFRESH_RATE:-20}
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
source "$(dirname "${BASH_SOURCE[0]}")/screen_record.sh"

# A program folder of its own beside the case folders, with the run folder's plain data (no archive)
# as links, so that one file of it can be replaced by a changed copy: program_with <name> <file> <command...>
# writes the copy with the command, which reads the original on its standard input.
program_with() {
  local folder=$home/programs/$1 file=$2
  shift 2
  mkdir -p "$folder"
  ln -f "$program" "$folder/harrowind" 2> /dev/null || cp "$program" "$folder/harrowind"
  cp -rs "$(dirname "$program")/res" "$folder/res"
  rm "$folder/res/$file"
  "$@" < "$(dirname "$program")/res/$file" > "$folder/res/$file"
  echo "$folder/harrowind"
}

# The same with the file cut short: plain_program <name> <file> <bytes>.
plain_program() {
  program_with "$1" "$2" head -c "$3"
}

# The checksums of the player's files in a data folder (the log, screenshots, settings and the debug mode's
# count of script calls aside). The
# scripts write a player's statistics back in their dictionary's order: those are compared line by line.
player_files() {
  local file
  (cd "$1" && find . -type f ! -name log.txt ! -name settings.xml ! -name script_calls.txt ! -path "./_screenshots/*" | sort |
    while read -r file; do
      case $file in
        ./profile_*) echo "$(sort "$file" | sha256sum | cut -d' ' -f1)  $file (lines)" ;;
        *) sha256sum "$file" ;;
      esac
    done)
}

# run_case <name> <program> <input> <expected log line> [unchanged] [status]: runs the program with the
# case's data folder ($home/<name>/xdg/Harrowind, prepared by the caller); with "unchanged" the player's
# files must be as before; the run must end with the status given (0 when none is).
run_case() {
  local name=$1 binary=$2 input=$3 expected=$4 check=${5:-} wanted=${6:-0} status=0 start
  local case_home=$home/$name data=$home/$name/xdg/Harrowind
  mkdir -p "$data"
  [ "$check" = unchanged ] && player_files "$data" > "$case_home/files.before"
  start=$(date +%s)
  # The program takes SIGTERM as a close request: a kill follows when it does not end.
  XDG_DATA_HOME=$case_home/xdg HOME=$case_home HARROWIND_INPUT_SCRIPT=$inputs/$input \
    timeout -k 10 "${CASE_TIMEOUT:-1200}" "$binary" > "$case_home/stdout.txt" 2> "$case_home/stderr.txt" || status=$?
  echo "$name: status $status in $(($(date +%s) - start)) s"
  local log=$data/log.txt
  [ -f "$log" ] || fail "$name: no log"
  if grep -E -q "ERROR: (Address|Leak|Thread)Sanitizer|runtime error:" "$case_home/stderr.txt"; then
    grep -E -A 30 "ERROR: (Address|Leak|Thread)Sanitizer|runtime error:" "$case_home/stderr.txt" | head -60 >&2
    fail "$name: sanitizer report"
  fi
  [ "$status" -eq "$wanted" ] || fail "$name: exit status $status, $wanted expected"
  grep -q -F -- "$expected" "$log" || fail "$name: no log line \"$expected\""
  if [ "$wanted" -eq 0 ] &&
    grep -E -q "Image resource not found|Exception was thrown in a script|STATUS_FATAL_APP_EXIT" "$log"; then
    grep -E "Image resource not found|Exception was thrown in a script|FATAL" "$log" | head -5 >&2
    fail "$name: a fatal box or a missing picture"
  fi
  grep -q "Test input script stopped" "$log" && fail "$name: $(grep "Test input script stopped" "$log")"
  if [ "$check" = unchanged ]; then
    player_files "$data" | diff "$case_home/files.before" - >&2 || fail "$name: the player's files changed"
  fi
  echo "$name: passed"
}

# Runs the queued cases ("name|program|input|expected|check"), two at a time; fails when one fails.
cases=()
run_all() {
  local pids=() names=() failed=0 i
  for entry in "${cases[@]}"; do
    IFS='|' read -r name binary input expected check wanted <<< "$entry"
    run_case "$name" "$binary" "$input" "$expected" "$check" "$wanted" > "$home/$name.out" 2>&1 &
    pids+=($!)
    names+=("$name")
    if [ ${#pids[@]} -ge 2 ]; then
      wait "${pids[0]}" || failed=1
      cat "$home/${names[0]}.out"
      pids=("${pids[@]:1}")
      names=("${names[@]:1}")
    fi
  done
  for i in "${!pids[@]}"; do
    wait "${pids[$i]}" || failed=1
    cat "$home/${names[$i]}.out"
  done
  [ "$failed" -eq 0 ] || fail "a case failed"
}

# The lost level stood still behind its box: the two screenshots taken some seconds apart over the box show
# the same interface (every counter, the rival's panel, the task cards) and the same time the level has run;
# the box's title and text tell one loss (the clock ran out long before the rival's bar could).
# (The rival's win, its title and text, is the level rules' contract test's.)
lost_checks() {
  local log=$home/level_lost/xdg/Harrowind/log.txt first second times
  first=$(screen_after "$log" "Level failed: 1_2")
  second=$(awk '/Level failed: 1_2/ { on = 1 } on && /=== HUD view \(screenshot\) >>/ { n++ }
    n == 2 && !/HUD view/ && !/Test input script/ { sub(/^[0-9:.]*: /, ""); print } n == 2 && /<< HUD view ===/ { exit }' "$log")
  [ -n "$first" ] && [ "$first" = "$second" ] ||
    fail "level_lost: the interface moved behind the lost box: $(diff <(echo "$first") <(echo "$second") | head -n 6)"
  times=$(awk '/Level failed: 1_2/ { on = 1 } on && /Level time \(screenshot\): / { sub(/^.*: /, ""); print }' "$log" |
    head -n 2 | xargs)
  [[ $times =~ ^([0-9]+)\ ms\ ([0-9]+)\ ms$ ]] && [ "${BASH_REMATCH[1]}" = "${BASH_REMATCH[2]}" ] ||
    fail "level_lost: the level ran on behind the lost box (its time at the two screenshots: ${times:-none})"
  grep -q -F "dialog LevelFailedDlg text title seen \"$(ui_string en UI_LEVEL_FAILED)\"" <<<"$first" &&
    grep -q -F "dialog LevelFailedDlg text reason seen \"$(ui_string en UI_LEVEL_FAILED_BODY)\"" <<<"$first" ||
    fail "level_lost: the box's title and text did not tell the day's end: $(grep "^dialog LevelFailedDlg" <<<"$first")"
}

# The saves cases' own checks after their runs: a refused save's reason reached the main menu as the id
# of its text in the player's language (an older save, a damaged one, a level whose files cannot be read),
# a save that could not write the statistics was not completed and left the saved game as it was, and the
# statistics set aside are kept whole, said once, while the saved game was continued.
saves_checks() {
  local data entry
  for entry in older_layout:UI_SAVE_REFUSED_OLDER board_body_garbled:UI_SAVE_REFUSED_DAMAGED \
    settings_cut_continued:UI_SAVE_REFUSED_LEVEL header_episode_far:UI_SAVE_REFUSED_DAMAGED \
    header_level_past:UI_SAVE_REFUSED_DAMAGED; do
    grep -q -F "Main menu: ${entry#*:}" "$home/${entry%%:*}/xdg/Harrowind/log.txt" ||
      fail "${entry%%:*}: the main menu did not say ${entry#*:}"
  done
  # A header naming no level of the saved game: the main menu's line said the saved game is damaged, as the
  # screenshot's record read it.
  for entry in header_episode_far header_level_past; do
    screen_after "$home/$entry/xdg/Harrowind/log.txt" ">>> TitleScreenIsFinished COMPLETE <<<" |
      grep -q -F "dialog MainMenu text welcome seen \"$(ui_string en UI_SAVE_REFUSED_DAMAGED)\"" ||
      fail "$entry: the main menu did not show that the saved game is damaged"
  done
  data=$home/profile_folder_at_save/xdg/Harrowind
  grep -q -F "=== Save completed" "$data/log.txt" && fail "profile_folder_at_save: the save said it completed"
  cmp -s "$played/save_TESTER.dat" "$data/save_TESTER.dat" || fail "profile_folder_at_save: the saved game changed"
  data=$home/profile_oversized_continued/xdg/Harrowind
  [ "$(grep -c "Message box: Message: The player's progress file profile_TESTER.dat was too large" "$data/log.txt")" \
    -eq 1 ] ||
    fail "profile_oversized_continued: the set-aside statistics were not said once"
  [ "$(wc -c < "$data/profile_TESTER.dat.damaged")" -gt 1048576 ] ||
    fail "profile_oversized_continued: the statistics were not kept as profile_TESTER.dat.damaged"
  # The view saved far off the map came back to the map, within the level's own margins (level 1_1's map
  # is 1536 by 1152 pixels, the screen 1024 by 768): the screenshots in the level, after the load and after
  # the arrow keys held toward the saved view, logged where the view stood, each after the margins the
  # level's panels asked for ("Camera margins: left top right bottom"), and the view showed some of the map.
  local log views view margins left top right bottom x y
  log=$home/view_far_off_the_map/xdg/Harrowind/log.txt
  views=$(grep -o "Level view ([^)]*): -\?[0-9]*,-\?[0-9]*" "$log" | sed 's/.*: //')
  [ "$(echo "$views" | wc -w)" -eq 2 ] || fail "view_far_off_the_map: not two views logged in the level: $views"
  margins=$(grep -o "Camera margins: [0-9 ]*" "$log" | tail -n 1 | sed 's/Camera margins: //')
  read -r left top right bottom <<< "${margins:-0 0 0 0}"
  [ -n "$margins" ] && [ "$left" -lt 1024 ] && [ "$top" -lt 768 ] && [ "$right" -lt 1024 ] &&
    [ "$bottom" -lt 768 ] || fail "view_far_off_the_map: the level's margins reach a screen past the map: $margins"
  for view in $views; do
    x=${view%,*} y=${view#*,}
    [ "$x" -ge "-$left" ] && [ "$x" -le $((1536 - 1024 + right)) ] && [ "$y" -ge "-$top" ] &&
      [ "$y" -le $((1152 - 768 + bottom)) ] ||
      fail "view_far_off_the_map: the view stands at $view, past the level's margins ($margins)"
  done
}

# The profile cases' own checks: the damaged statistics were said once in a box and kept whole beside the
# file, whose mended text holds the win and the key after the zero byte; the old gem total was no damage;
# beside a hundred copies the box said the progress is not recorded, and the file stayed as it was; the
# win that could not be written left the saved game, and the statistics, as they were.
profile_checks() {
  local data
  data=$home/profile_values_damaged/xdg/Harrowind
  [ "$(grep -c -F "Message box: Message: The player's progress file profile_TESTER.dat was damaged. It was kept as profile_TESTER.dat.damaged" "$data/log.txt")" -eq 1 ] ||
    fail "profile_values_damaged: the damage was not said once on screen"
  cmp -s "$home/profile_values_damaged.bytes" "$data/profile_TESTER.dat.damaged" ||
    fail "profile_values_damaged: the damaged statistics were not kept as profile_TESTER.dat.damaged"
  for line in done_1_1=1 tutorial_seen=1 gems_1_1=999 gem_red_1_1=0; do
    grep -q -x -F "$line" "$data/profile_TESTER.dat" || fail "profile_values_damaged: the profile lost $line"
  done
  data=$home/profile_old_gems/xdg/Harrowind
  ! grep -q "Message box: Message: The player's progress" "$data/log.txt" ||
    fail "profile_old_gems: an old gem record was taken as damage"
  [ ! -e "$data/profile_TESTER.dat.damaged" ] || fail "profile_old_gems: an old gem record was kept as damage"
  data=$home/profile_values_not_kept/xdg/Harrowind
  [ "$(grep -c -F "Message box: Message: The player's progress file profile_TESTER.dat is damaged and no more damaged copies can be kept: what is won from now on is not recorded." "$data/log.txt")" -eq 1 ] ||
    fail "profile_values_not_kept: the player was not told that the progress is not recorded"
  cmp -s "$home/profile_values_not_kept.bytes" "$data/profile_TESTER.dat" ||
    fail "profile_values_not_kept: the damaged statistics were written over"
  [ ! -e "$data/profile_TESTER.dat.damaged.101" ] || fail "profile_values_not_kept: a 101st copy was kept"
  data=$home/win_unwritten/xdg/Harrowind
  cmp -s "$played/save_TESTER.dat" "$data/save_TESTER.dat" || fail "win_unwritten: the saved game was lost"
  cmp -s "$home/win_unwritten.bytes" "$data/profile_TESTER.dat" || fail "win_unwritten: the statistics changed"
  local shots=("$data"/_screenshots/*)
  [ -f "${shots[0]}" ] || fail "win_unwritten: no screenshot of the end-of-level dialog"
  # The end-of-level dialog on screen said the progress was not written, as the screenshot's record read it:
  # where the player sees it.
  screen_after "$data/log.txt" "Work done: build farm1" |
    grep -q -F "dialog LevelCompleteDlg text stats seen \"" ||
    fail "win_unwritten: no end-of-level text on screen"
  screen_after "$data/log.txt" "Work done: build farm1" | grep -F "dialog LevelCompleteDlg text stats seen \"" |
    grep -q -F "$(ui_string en UI_PROGRESS_NOT_WRITTEN)" ||
    fail "win_unwritten: the end-of-level dialog did not say the progress was not written"
  # The refused level's file was named on the main menu too.
  grep -q -F "Main menu: UI_SAVE_REFUSED_LEVEL res/xml/campaign/level_settings1_1.xml" \
    "$home/settings_cut_continued/xdg/Harrowind/log.txt" ||
    fail "settings_cut_continued: the main menu did not name the level's file"
}

if [ "$mode" = saves ]; then
  [ -f "$played/save_TESTER.dat" ] || fail "no saved game in $played (the played run makes it)"
  read -r save_mode episode level < <("$savetool" unpack "$played/save_TESTER.dat" "$home/stream.bin")
  mkdir -p "$home/streams"
  # The damaged streams: the three blocks of a stream are each a little-endian length and its bytes; the
  # object table holds the bodies, each after an 11-byte record head (id at 2, length at 7), the
  # board's (id 1) among them.
  python3 - "$home/stream.bin" "$home/streams" << 'PY'
import re, struct, sys
stream = bytearray(open(sys.argv[1], 'rb').read())
out = sys.argv[2]
blocks, at = [], 0
for i in range(3):
    length = struct.unpack_from('<I', stream, at)[0]
    blocks.append((at + 4, length))
    at += 4 + length
table_start, table_length = blocks[0]
table = stream[table_start:table_start + table_length]
record = 4
board_body = None
while record < len(table):
    ident = struct.unpack_from('<i', table, record + 2)[0]
    length = struct.unpack_from('<I', table, record + 7)[0]
    if ident == 1:
        board_body = table_start + record + 11
    record += 11 + length
assert board_body is not None, 'no board body in the object table'

def write(name, data):
    open(out + '/' + name + '.bin', 'wb').write(data)

# The board's body garbled at its first record: the load fails before the board's resource group is read.
garbled = bytearray(stream)
garbled[board_body] = 0x63
write('board_body_garbled', garbled)
# The level's resource group renamed after another group of the same length: the main menu's.
renamed = stream.replace(b'LEVEL_1_1', b'MAIN_MENU')
assert renamed != stream, 'the saved game names no LEVEL_1_1'
write('main_menu_group', renamed)
# A mebibyte of zeros after the main stream's last record.
main_start, main_length = blocks[2]
trailing = bytearray(stream[:main_start - 4]) + struct.pack('<I', main_length + (1 << 20)) + \
    stream[main_start:main_start + main_length] + bytes(1 << 20)
write('trailing_zeros', trailing)
# A fogged cell's fog (255 after a float's record, its shade 255 and an unset flag) at -2^31.
cell = bytes([3, 0xFF, 0, 0, 0, 3, 0xFF, 0, 0, 0, 2])
at = stream.find(cell)
assert at >= 0, 'no fogged cell'
fog = bytearray(stream)
struct.pack_into('<I', fog, at + 1, 0x80000000)
write('fog_at_the_integer_limit', fog)
# The script stream's object records: 0x0F 0x03, handle, native id, the class key (0x05, length, bytes),
# the body's length and the body.
script_start, script_length = blocks[1]
script = stream[script_start:script_start + script_length]
records = []
for found in re.finditer(rb'\x0f\x03(.{4})(.{4})\x05(.{4})', script, re.S):
    handle, ident, key_length = struct.unpack('<iiI', found.group(1) + found.group(2) + found.group(3))
    if 0 < key_length < 64 and ident > 0:
        key = script[found.end():found.end() + key_length]
        if re.fullmatch(rb'[A-Za-z_][A-Za-z0-9_]*', key):
            records.append((found.start(), handle, ident, key.decode()))
assert records, 'no object records in the script stream'
# A record given the native id of another object of its class: a building's record, another building's id.
first = next(r for r in records if r[3] == 'building')
other = next(r for r in records if r[3] == 'building' and r[2] != first[2])
crossed = bytearray(stream)
struct.pack_into('<i', crossed, script_start + first[0] + 6, other[2])
write('record_of_another_object', crossed)
# A native object's script handle changed to another object's (0x0F 0x03 and the handle, in the main
# stream).
handles = {r[1] for r in records}
main = stream[main_start:main_start + main_length]
main_refs = [(m.start(), struct.unpack('<i', m.group(1))[0])
             for m in re.finditer(rb'\x0f\x03(.{4})', main, re.S)]
main_refs = [(at, h) for at, h in main_refs if h in handles]
assert len(main_refs) >= 2, 'no script handles in the main stream'
at, handle = main_refs[0]
taken = next(h for _, h in main_refs if h != handle)
rebound = bytearray(stream)
struct.pack_into('<i', rebound, main_start + at + 2, taken)
write('handle_of_another_object', rebound)
# A save of the first layout: no layout byte after the board record's class name.
board = script.find(b'board')
assert board > 0 and script[board + 5] == 2, 'no layout byte after the board record'
older = bytearray(stream[:script_start - 4]) + struct.pack('<I', script_length - 1) + \
    script[:board + 5] + script[board + 6:] + stream[script_start + script_length:]
write('older_layout', older)
# The objects that cannot be without their script object, each saved without it (its handle in the main
# stream 0), and the headquarters' record keyed as a unit's; the record layout as above.
(table_start, table_length), (script_start, script_length), (main_start, main_length) = blocks
script = stream[script_start:script_start + script_length]
main = stream[main_start:main_start + main_length]
records = {}
for found in re.finditer(rb'\x0f\x03(.{4})(.{4})\x05(.{4})', script, re.S):
    handle, ident, key_length = struct.unpack('<iiI', found.group(1) + found.group(2) + found.group(3))
    key = script[found.end():found.end() + key_length]
    if 0 < key_length < 64 and ident > 0 and re.fullmatch(rb'[a-z_]+', key):
        records.setdefault(key.decode(), []).append((found.start(), handle, ident))

for key in ('hud', 'events_mgr', 'units_mgr', 'buildings_mgr'):
    assert len(records.get(key, [])) == 1, 'no single %s record' % key
    handle = records[key][0][1]
    refs = [m.start() for m in re.finditer(re.escape(b'\x0f\x03' + struct.pack('<i', handle)), main)]
    assert len(refs) == 1, 'the %s handle is referred to %d times in the main stream' % (key, len(refs))
    unbound = bytearray(stream)
    struct.pack_into('<i', unbound, main_start + refs[0] + 2, 0)
    write(key + '_without_script_object', unbound)
# The headquarters: the building whose body in the object table names the subtype "hq".
table = stream[table_start:table_start + table_length]
bodies, record = {}, 4
while record < len(table):
    ident = struct.unpack_from('<i', table, record + 2)[0]
    length = struct.unpack_from('<I', table, record + 7)[0]
    bodies[ident] = table[record + 11:record + 11 + length]
    record += 11 + length
hq = [r for r in records['building'] if b'\x05\x02\x00\x00\x00hq' in bodies.get(r[2], b'')]
assert len(hq) == 1, 'no single headquarters record'
at = hq[0][0] + 10
assert script[at:at + 13] == b'\x05\x08\x00\x00\x00building'
rekeyed = script[:at] + b'\x05\x04\x00\x00\x00unit' + script[at + 13:]
write('headquarters_keyed_unit', stream[:script_start - 4] + struct.pack('<I', len(rekeyed)) + rekeyed +
      stream[script_start + script_length:])
# The view billions of pixels off the map: the map's body in the object table holds its camera's position
# (a point of two floats), then its location (an integer), two flags, its pass type (an integer) and the
# view it last drew (a point), then that view's zoom (a float).
views = list(re.finditer(rb'\x09(.{8})\x03.{4}[\x01\x02]{2}\x03.{4}\x09.{8}\x06', table, re.S))
assert len(views) == 1, 'no single map record with its camera in the object table'
far = bytearray(stream)
struct.pack_into('<ff', far, table_start + views[0].start() + 1, 4.0e9, -3.0e9)
write('view_far_off_the_map', far)
PY
  # Each damaged stream as a saved game in a copy of the played player's folder.
  prepare() {
    mkdir -p "$home/$1/xdg"
    cp -a "$played" "$home/$1/xdg/Harrowind"
    [ -z "${2:-}" ] || "$savetool" pack "$2" "$home/$1/xdg/Harrowind/save_TESTER.dat" "$save_mode" "$episode" "$level"
  }
  prepare board_body_garbled "$home/streams/board_body_garbled.bin"
  prepare main_menu_group "$home/streams/main_menu_group.bin"
  prepare trailing_zeros "$home/streams/trailing_zeros.bin"
  prepare fog_at_the_integer_limit "$home/streams/fog_at_the_integer_limit.bin"
  prepare record_of_another_object "$home/streams/record_of_another_object.bin"
  prepare handle_of_another_object "$home/streams/handle_of_another_object.bin"
  prepare older_layout "$home/streams/older_layout.bin"
  prepare settings_cut_continued
  prepare settings_cut_opened
  # A full disk: the saved game's temporary file is /dev/full.
  prepare save_full_disk
  ln -s /dev/full "$home/save_full_disk/xdg/Harrowind/save_TESTER.dat.tmp"
  for name in hud events_mgr units_mgr buildings_mgr; do
    prepare "${name}_without_script_object" "$home/streams/${name}_without_script_object.bin"
  done
  prepare headquarters_keyed_unit "$home/streams/headquarters_keyed_unit.bin"
  prepare view_far_off_the_map "$home/streams/view_far_off_the_map.bin"
  # The saved game's header naming an episode no level can have (a flipped high byte), and a level past the
  # episode's: the stream as it was saved.
  prepare header_episode_far
  "$savetool" pack "$home/stream.bin" "$home/header_episode_far/xdg/Harrowind/save_TESTER.dat" "$save_mode" \
    2130706433 "$level"
  prepare header_level_past
  "$savetool" pack "$home/stream.bin" "$home/header_level_past/xdg/Harrowind/save_TESTER.dat" "$save_mode" \
    "$episode" 9
  # The player's statistics far too long beside the saved game: set aside, and the saved game continued.
  prepare profile_oversized_continued
  python3 -c "
import sys
sys.stdout.write(''.join('key%d=%d\n' % (i, i) for i in range(200000)))" \
    > "$home/profile_oversized_continued/xdg/Harrowind/profile_TESTER.dat"
  # The statistics cannot be written when the game is saved (their temporary file is a folder).
  prepare profile_folder_at_save
  mkdir "$home/profile_folder_at_save/xdg/Harrowind/profile_TESTER.dat.tmp"
  # The player's statistics made from the played run's own, its saved game taken away (the level choice's
  # Play starts level 1_2, level 1_1 won): values the game cannot take (a win of forty digits, a gem total
  # past its range, a negative count, a count "nan", a zero byte in a value with a key after it); a profile
  # from before the per-colour gem records (a level's total only); the damaged values beside a hundred
  # damaged copies kept already.
  profile_case() {
    prepare "$1"
    rm "$home/$1/xdg/Harrowind/save_TESTER.dat"
    python3 - "$home/$1/xdg/Harrowind/profile_TESTER.dat" "$2" << 'PY'
import sys
path, case = sys.argv[1], sys.argv[2]
lines = [line for line in open(path, 'rb').read().split(b'\n')
         if line and not line.startswith((b'done_', b'gem', b'tutorial_seen'))]
played = b'\n'.join(lines) + b'\n'
if case == 'old_gems':
    extra = b'done_1_1=1\ngems_1_1=2\n'
else:
    extra = (b'done_1_1=' + b'0' * 39 + b'1\ngems_1_1=2147483647\ngem_red_1_1=-5\ngem_green_1_1=nan\n'
             b'gem_blue_1_1=1\x00garbage\ntutorial_seen=1\n')
open(path, 'wb').write(played + extra)
PY
    cp "$home/$1/xdg/Harrowind/profile_TESTER.dat" "$home/$1.bytes"
  }
  profile_case profile_values_damaged values
  profile_case profile_old_gems old_gems
  profile_case profile_values_not_kept values
  for number in $(seq 1 100); do
    suffix=.damaged.$number
    [ "$number" -eq 1 ] && suffix=.damaged
    echo "an earlier damaged copy $number" > "$home/profile_values_not_kept/xdg/Harrowind/profile_TESTER.dat$suffix"
  done
  # The saved game continued and won while the statistics cannot be written (their temporary file is a
  # folder that holds a file: every write fails, and nothing removes it).
  prepare win_unwritten
  mkdir -p "$home/win_unwritten/xdg/Harrowind/profile_TESTER.dat.tmp/full"
  cp "$home/win_unwritten/xdg/Harrowind/profile_TESTER.dat" "$home/win_unwritten.bytes"
  settings=$(wc -c < "$(dirname "$program")/res/xml/campaign/level_settings1_1.xml")
  cut=$(plain_program settings_cut xml/campaign/level_settings1_1.xml $((settings / 2)))
  # Level 1_2 with 25 s on its clock, to be lost.
  prepare level_lost
  short=$(program_with short_clock xml/campaign/level_settings1_2.xml \
    sed -e 's/<a name="time" value="[0-9]*"\/>/<a name="time" value="25"\/>/')
  grep -q '<a name="time" value="25"/>' "$home/programs/short_clock/res/xml/campaign/level_settings1_2.xml" ||
    fail "level_lost: the level settings' clock was not cut short"
  cases=(
    "profile_values_damaged|$program|hostile_level_closed.input|Gems brought: gem_red 0 gem_green 0 gem_blue 1|"
    "profile_old_gems|$program|hostile_level_closed.input|Gems brought: gem_red 0 gem_green 1 gem_blue 1|"
    "profile_values_not_kept|$program|hostile_menu.input|profile_TESTER.dat is damaged and no copy of it can be kept (100 kept already)|"
    "win_unwritten|$program|hostile_win_unwritten.input|=== HUD view (screenshot) >>|"
    "board_body_garbled|$program|hostile_continue.input|=== Load failed: |unchanged"
    "main_menu_group|$program|hostile_continue.input|the saved resource group 'MAIN_MENU' is not 'LEVEL_1_1'|unchanged"
    "trailing_zeros|$program|hostile_continue.input|Serialized main stream has 1048576 bytes after its last record|unchanged"
    "fog_at_the_integer_limit|$program|hostile_continue.input|fog -2147483648 or shade 255 is outside 0 to 255|unchanged"
    "record_of_another_object|$program|hostile_continue.input|LevelBoard: the script object of handle |unchanged"
    "handle_of_another_object|$program|hostile_continue.input|LevelBoard: the script object of handle |unchanged"
    "older_layout|$program|hostile_continue.input|the saved game is from an older version of the game|unchanged"
    "settings_cut_continued|$cut|hostile_continue.input|the settings of the saved level 1_1 cannot be read|unchanged"
    "settings_cut_opened|$cut|hostile_open.input|Game::PreStart: the level file|"
    "save_full_disk|$program|hostile_save_full.input|could not write $home/save_full_disk/xdg/Harrowind/save_TESTER.dat (no room left on the disk)|"
    "hud_without_script_object|$program|hostile_continue.input|LevelBoard: an object that needs its script object was saved without one|unchanged"
    "events_mgr_without_script_object|$program|hostile_continue.input|LevelBoard: an object that needs its script object was saved without one|unchanged"
    "units_mgr_without_script_object|$program|hostile_continue.input|LevelBoard: an object that needs its script object was saved without one|unchanged"
    "buildings_mgr_without_script_object|$program|hostile_continue.input|LevelBoard: an object that needs its script object was saved without one|unchanged"
    "headquarters_keyed_unit|$program|hostile_continue.input|BaseElement: a script object of the Unit class cannot stand for the Building '|unchanged"
    "profile_oversized_continued|$program|hostile_continue_loads.input|=== Load completed ===|"
    "profile_folder_at_save|$program|hostile_save_refused.input|=== Save failed: the player's statistics could not be written|"
    "view_far_off_the_map|$program|hostile_view_far_off.input|=== Load completed ===|"
    "header_episode_far|$program|hostile_continue_refused.input|OnThreadStart: refused, the saved game names no level of the game (2130706433_$level)|unchanged"
    "header_level_past|$program|hostile_continue_refused.input|=== Load failed: the saved game's header names level ${episode}_9, its board level ${episode}_$level|unchanged"
    "level_lost|$short|hostile_level_lost.input|Level failed: 1_2|"
  )
  run_all
  saves_checks
  lost_checks
  profile_checks
  # The saved game stayed as it was, and the in-game menu said why.
  cmp -s "$played/save_TESTER.dat" "$home/save_full_disk/xdg/Harrowind/save_TESTER.dat" ||
    fail "save_full_disk: the saved game changed"
  shots=("$home"/save_full_disk/xdg/Harrowind/_screenshots/*)
  [ -f "${shots[0]}" ] || fail "save_full_disk: no screenshot of the in-game menu"
  echo "hostile saves passed"
  exit 0
fi

if [ "$mode" = archive ]; then
  archive=$(dirname "$program")/game.rfa
  [ -f "$archive" ] || fail "no archive $archive"
  # Each damaged archive alone beside a link of the program: no plain data folder stands in for it.
  python3 - "$archive" "$home/archives" << 'PY'
import os, random, struct, sys, zipfile
original = open(sys.argv[1], 'rb').read()
out = sys.argv[2]
os.makedirs(out)
end = original.rfind(b'PK\x05\x06')
assert end > 0, 'no end record'
entries, directory_size, directory = struct.unpack_from('<HII', original, end + 10)
rng = random.Random(69)


def put(data, at, fmt, *values):
    data = bytearray(data)
    struct.pack_into(fmt, data, at, *values)
    return bytes(data)


def flips(data, start, stop, count):
    data = bytearray(data)
    for _ in range(count):
        at = rng.randrange(start, stop)
        data[at] ^= 1 << rng.randrange(8)
    return bytes(data)


# Every fifth central record's name and extra lengths at 65535.
long_names = bytearray(original)
at, index = directory, 0
while at < end:
    assert long_names[at:at + 4] == b'PK\x01\x02'
    name, extra, comment = struct.unpack_from('<HHH', original, at + 28)
    if index % 5 == 4:
        struct.pack_into('<HH', long_names, at + 28, 65535, 65535)
    at += 46 + name + extra + comment
    index += 1
# The resource list's bytes flipped: the directory reads whole, that member does not.
with zipfile.ZipFile(sys.argv[1]) as z:
    info = z.getinfo('res/xml/resources.xml')
local = info.header_offset
name, extra = struct.unpack_from('<HH', original, local + 26)
data_start = local + 30 + name + extra
cases = {
    'empty': b'',
    'cut_at_100': original[:100],
    'cut_in_half': original[:len(original) // 2],
    'cut_in_the_directory': original[:directory + directory_size // 2],
    'cut_in_the_end_record': original[:end + 12],
    'end_record_zeroed': original[:end] + bytes(len(original) - end),
    'directory_offset_near_2_32': put(original, end + 16, '<I', 0xFFFFFFF0),
    'directory_size_near_2_32': put(original, end + 12, '<I', 0xFFFFFFF0),
    'directory_bits_flipped': flips(original, directory, end, 40),
    'member_bits_flipped': flips(original, data_start, data_start + min(info.compress_size, 200), 8),
    'random_bytes': bytes(rng.randrange(256) for _ in range(len(original))),
    'names_of_65535': bytes(long_names),
}
for name, data in cases.items():
    os.makedirs(out + '/' + name)
    open(out + '/' + name + '/game.rfa', 'wb').write(data)
PY
  cases=()
  for folder in "$home"/archives/*; do
    name=$(basename "$folder")
    ln -f "$program" "$folder/harrowind" 2> /dev/null || cp "$program" "$folder/harrowind"
    cases+=("archive_$name|$folder/harrowind|hostile_menu.input|The game's archive \"game.rfa\" is damaged and cannot be read||1")
  done
  run_all
  echo "hostile archive passed"
  exit 0
fi

# The damaged files met beside an earlier damaged copy: the earlier copy is as it was, the new one is
# kept whole beside it under the next name.
damaged_copies_checks() {
  local name file folder
  for name in users profile settings; do
    folder=$home/${name}_damaged_again/xdg/Harrowind
    case $name in
      users) file=users.dat ;;
      profile) file=profile_ANNA.dat ;;
      settings) file=settings.xml ;;
    esac
    cmp -s "$home/${name}_damaged_again.earlier" "$folder/$file.damaged" ||
      fail "${name}_damaged_again: the earlier damaged copy was replaced"
    cmp -s "$home/${name}_damaged_again.bytes" "$folder/$file.damaged.2" ||
      fail "${name}_damaged_again: the damaged file was not kept as $file.damaged.2"
    [ ! -e "$folder/$file.damaged.3" ] || fail "${name}_damaged_again: the damaged file was kept twice"
  done
  local shots=("$home"/settings_full_disk/xdg/Harrowind/_screenshots/*)
  [ -f "${shots[0]}" ] || fail "settings_full_disk: no screenshot of the Options dialog"
}

# The stored player's statistics that show level 1_1 won: the level choice showed level 1_2 open, as the
# screenshot's record read it; a key given twice was said once in a box and kept whole beside the file,
# whose win stays; what the game reads as written was no damage: no box, no copy, the file as it was; the
# relaxed mode stayed the player's (the timed level's row says its limit is off).
profile_text_checks() {
  local name data
  for name in profile_key_twice profile_byte_order_mark profile_spaced_key profile_line_ends_relax \
    profile_read_as_written; do
    data=$home/$name/xdg/Harrowind
    screen_after "$data/log.txt" ">>> TitleScreenIsFinished COMPLETE <<<" > "$home/$name.record"
    grep -E "^dialog LevelChoiceDlg list levels [0-9]+ seen " "$home/$name.record" |
      grep -q -F "$(ui_string en LVL_1_2)" || fail "$name: no level row of 1_2 seen on the screen"
    ! grep -F "dialog LevelChoiceDlg list levels" "$home/$name.record" | grep -q -F "$(ui_string en UI_LEVEL_LOCKED)" ||
      fail "$name: the level choice shows a level locked: the win was lost"
    if [ "$name" = profile_key_twice ]; then
      [ "$(grep -c -F "Message box: Message: The player's progress file profile_ANNA.dat was damaged. It was kept as profile_ANNA.dat.damaged" "$data/log.txt")" -eq 1 ] ||
        fail "$name: the damage was not said once in a box"
      cmp -s "$home/$name.bytes" "$data/profile_ANNA.dat.damaged" || fail "$name: the statistics were not kept aside"
      grep -q -x -F "done_1_1=1" "$data/profile_ANNA.dat" || fail "$name: the profile lost the win"
      ! grep -q -F "done_1_1=0" "$data/profile_ANNA.dat" || fail "$name: the profile keeps the win unset"
    else
      ! grep -q -F "Message box: Message: The player's progress" "$data/log.txt" || fail "$name: taken as damage"
      [ ! -e "$data/profile_ANNA.dat.damaged" ] || fail "$name: kept as damage"
    fi
  done
  grep -q -F "$(ui_string en UI_RELAX_SHORT)" "$home/profile_line_ends_relax.record" ||
    fail "profile_line_ends_relax: the relaxed mode was lost"
}

if [ "$mode" = members ]; then
  archive=$(dirname "$program")/game.rfa
  [ -f "$archive" ] || fail "no archive $archive"
  # Each damaged archive alone beside a link of the program, in a folder named after the case.
  python3 - "$archive" "$home/members" << 'PY'
import os, struct, sys, zipfile
original = open(sys.argv[1], 'rb').read()
out = sys.argv[2]
archive = zipfile.ZipFile(sys.argv[1])


def write(case, data):
    os.makedirs(out + '/' + case)
    open(out + '/' + case + '/game.rfa', 'wb').write(data)


def member(name):
    try:
        return archive.getinfo(name)
    except KeyError:
        sys.exit('the archive has no member ' + name)


# A member's stored bytes flipped in the middle: its local header and the directory stay whole.
flipped = {
    'game_music': 'res/music/game01.ogg',
    'menu_music': 'res/music/menu.ogg',
    'cave_music': 'res/music/cave.ogg',
    'comics_picture': 'res/images/comics/comics_bg.png',
    'level_script': 'res/scripts/level_board.tpc',
    'dialogs': 'res/xml/dialogs.xml',
    'level_picture': 'res/images/levels/bg_1_1.jpg',
    'cave_picture': 'res/images/levels/bg_1_2_1.jpg',
    'strings_en': 'res/xml/strings_en.xml',
    'languages': 'res/xml/languages.xml',
    'story': 'res/xml/comics/intro1.xml',
    'level_settings': 'res/xml/campaign/level_settings1_1.xml',
    'strings_ru': 'res/xml/strings_ru.xml',
}
for case, name in flipped.items():
    info = member(name)
    name_length, extra_length = struct.unpack_from('<HH', original, info.header_offset + 26)
    middle = info.header_offset + 30 + name_length + extra_length + info.compress_size // 2
    data = bytearray(original)
    for at in range(middle, middle + 8):
        data[at] ^= 0x5A
    write(case, bytes(data))
# Eight bits flipped in the music's name in the directory: the member is no longer found by its name.
info = member('res/music/game01.ogg')
end = original.rfind(b'PK\x05\x06')
directory = struct.unpack_from('<I', original, end + 16)[0]
record = directory
while struct.unpack_from('<I', original, record + 42)[0] != info.header_offset:
    name_length, extra_length, comment_length = struct.unpack_from('<HHH', original, record + 28)
    record += 46 + name_length + extra_length + comment_length
    assert record < end, 'no directory record of res/music/game01.ogg'
data = bytearray(original)
for at in range(record + 46 + 10, record + 46 + 18):
    data[at] ^= 0x01
write('game_music_name', bytes(data))
PY
  # A stored player ANNA, whose level choice starts level 1_1 (with no progress) or 1_2 (1_1 won).
  stored_anna() {
    local folder=$home/$1/xdg/Harrowind
    mkdir -p "$folder"
    printf '\x04\x00ANNA' > "$folder/users.dat"
    printf '<?xml version="1.0" encoding="utf-8"?>\n<Properties>\n  <String id="UserName">ANNA</String>\n</Properties>\n' \
      > "$folder/settings.xml"
    [ -z "${2:-}" ] || printf '%s=1\n' "$2" > "$folder/profile_ANNA.dat"
  }
  stored_anna level_picture
  stored_anna cave_picture done_1_1
  stored_anna story
  stored_anna level_settings
  damaged() { echo "The game's archive \"game.rfa\" is damaged and cannot be read ('$1' is unreadable ("; }
  unreadable() { echo "Resource: '$1' in archive 'game.rfa' is unreadable ("; }
  for folder in "$home"/members/*; do
    ln -f "$program" "$folder/harrowind" 2> /dev/null || cp "$program" "$folder/harrowind"
  done
  cases=(
    "game_music|$home/members/game_music/harrowind|hostile_menu.input|$(unreadable res/music/game01.ogg)|"
    "game_music_name|$home/members/game_music_name/harrowind|hostile_menu.input|$(unreadable res/music/game01.ogg)|"
    "menu_music|$home/members/menu_music/harrowind|hostile_menu.input|$(unreadable res/music/menu.ogg)|"
    "cave_music|$home/members/cave_music/harrowind|hostile_menu.input|$(unreadable res/music/cave.ogg)|"
    "comics_picture|$home/members/comics_picture/harrowind|hostile_menu.input|$(damaged res/images/comics/comics_bg.png)||1"
    "level_script|$home/members/level_script/harrowind|hostile_menu.input|$(damaged res/scripts/level_board.tpc)||1"
    "dialogs|$home/members/dialogs/harrowind|hostile_menu.input|$(damaged res/xml/dialogs.xml)||1"
    "strings_en|$home/members/strings_en/harrowind|hostile_menu.input|$(damaged res/xml/strings_en.xml)||1"
    "languages|$home/members/languages/harrowind|hostile_menu.input|$(damaged res/xml/languages.xml)||1"
    "level_picture|$home/members/level_picture/harrowind|hostile_level.input|$(damaged res/images/levels/bg_1_1.jpg)||1"
    "cave_picture|$home/members/cave_picture/harrowind|hostile_level.input|$(damaged res/images/levels/bg_1_2_1.jpg)||1"
    "story|$home/members/story/harrowind|hostile_level_closed.input|comics: the story file 'res/xml/comics/intro1.xml' could not be read; the story is skipped|"
    "level_settings|$home/members/level_settings/harrowind|hostile_level_refused.input|Game::PreStart: the level file 'res/xml/campaign/level_settings1_1.xml' of location 0 could not be read|"
    "strings_ru|$home/members/strings_ru/harrowind|hostile_language.input|Language not loaded: ru|"
  )
  run_all
  # The music's damage is said once, and that the game goes on without it; nothing asks for the missing
  # music again, and nothing stopped the game: no fatal box, and the title came.
  for name in game_music game_music_name menu_music cave_music; do
    log=$home/$name/xdg/Harrowind/log.txt
    grep -q -F ">>> TitleScreenIsFinished COMPLETE <<<" "$log" || fail "$name: the title never came"
    for line in "in archive 'game.rfa' is unreadable (" "; the game goes on without it"; do
      [ "$(grep -c -F "$line" "$log")" -eq 1 ] || fail "$name: not said once: $(grep -F "$line" "$log" | head -3)"
    done
    ! grep -q "No sound instance" "$log" ||
      fail "$name: the missing music asked for $(grep -c "No sound instance" "$log") times"
    ! grep -q "FATAL ERROR" "$log" || fail "$name: a fatal box: $(grep -A1 "FATAL ERROR" "$log" | head -3)"
  done
  # The story was skipped with a box naming its file, said once, and the level came; the level whose settings
  # cannot be read named them on the main menu's line; the language that cannot be loaded was said in the
  # list of languages, which stayed in the language in use. Each as the screen showed it.
  [ "$(grep -c -F "Message box: Message: $(ui_string en UI_STORY_SKIPPED) intro1.xml" \
    "$home/story/xdg/Harrowind/log.txt")" -eq 1 ] || fail "story: the skipped story was not said once in a box"
  screen_after "$home/level_settings/xdg/Harrowind/log.txt" ">>> TitleScreenIsFinished COMPLETE <<<" |
    grep -q -F "dialog MainMenu text welcome seen \"$(ui_string en UI_SAVE_REFUSED_FILE) level_settings1_1.xml\"" ||
    fail "level_settings: the main menu did not name the level's settings file"
  screen_after "$home/strings_ru/xdg/Harrowind/log.txt" ">>> TitleScreenIsFinished COMPLETE <<<" > "$home/strings_ru.record"
  grep -q -F "dialog LanguageDlg text current seen \"$(ui_string en UI_LANGUAGE_NOT_LOADED)\"" "$home/strings_ru.record" ||
    fail "strings_ru: the list of languages did not say that the language could not be loaded"
  python3 "$inputs/language_text.py" old "$inputs/../../data/res/xml" ru en < "$home/strings_ru.record" > /dev/null ||
    fail "strings_ru: a Russian text on the screen"
  echo "hostile members passed"
  exit 0
fi

# ---- files ----
# The bytes of a player list of the names given.
users() { python3 -c "
import struct, sys
sys.stdout.buffer.write(b''.join(struct.pack('<H', len(n.encode())) + n.encode() for n in sys.argv[1:]))" "$@"; }
data() { mkdir -p "$home/$1/xdg/Harrowind" && echo "$home/$1/xdg/Harrowind"; }

# No case stores a current player: the players dialog opens over the menu and reads the list.
# A name holding a bar.
folder=$(data bar_in_a_name)
users Anna "AL|CE" > "$folder/users.dat"
# Zero-filled lists, and lists of 10,003 and 100,003 names.
for size in 20 200; do
  folder=$(data "zeros_${size}k")
  head -c $((size * 1024)) /dev/zero > "$folder/users.dat"
done
for count in 10003 100003; do
  folder=$(data "names_$count")
  python3 -c "
import struct, sys
sys.stdout.buffer.write(b''.join(struct.pack('<H', len(n)) + n for n in (('P%d' % i).encode() for i in range($count))))" \
    > "$folder/users.dat"
done
# The player list as a named pipe, the settings as a folder.
folder=$(data users_pipe)
mkfifo "$folder/users.dat"
folder=$(data settings_folder)
mkdir "$folder/settings.xml"
# A stored current player ANNA whose statistics file is a named pipe (unreadable: mode 000 keeps nothing
# from the superuser the tests may run as), or 2 MiB long.
stored_player() {
  local folder
  folder=$(data "$1")
  users ANNA > "$folder/users.dat"
  printf '<?xml version="1.0" encoding="utf-8"?>\n<Properties>\n  <String id="UserName">ANNA</String>\n</Properties>\n' \
    > "$folder/settings.xml"
  echo "$folder"
}
folder=$(stored_player profile_pipe)
mkfifo "$folder/profile_ANNA.dat"
folder=$(stored_player profile_oversized)
python3 -c "
import sys
sys.stdout.write(''.join('key%d=%d\n' % (i, i) for i in range(200000)))" > "$folder/profile_ANNA.dat"
cp "$folder/profile_ANNA.dat" "$home/profile_oversized.bytes"
# The settings as a named pipe, and cut short.
folder=$(data settings_pipe)
mkfifo "$folder/settings.xml"
folder=$(data settings_cut)
printf '<?xml version="1.0" encoding="utf-8"?>\n<Properties>\n  <Integer id="MusicVol' > "$folder/settings.xml"
# A full disk: the player list's temporary file is /dev/full.
folder=$(data new_player_full_disk)
ln -s /dev/full "$folder/users.dat.tmp"
# Damaged files beside an earlier damaged copy of each, which must stay as it is; and the settings
# written on a full disk (their temporary file is /dev/full).
for name in users profile settings; do
  folder=$(data "${name}_damaged_again")
  case $name in
    users)
      head -c 20480 /dev/zero > "$folder/users.dat"
      file=users.dat
      ;;
    profile)
      folder=$(stored_player profile_damaged_again)
      python3 -c "
import sys
sys.stdout.write(''.join('key%d=%d\n' % (i, i) for i in range(200000)))" > "$folder/profile_ANNA.dat"
      file=profile_ANNA.dat
      ;;
    settings)
      printf '<?xml version="1.0" encoding="utf-8"?>\n<Properties>\n  <Integer id="MusicVol' > "$folder/settings.xml"
      file=settings.xml
      ;;
  esac
  echo "an earlier damaged $file" > "$folder/$file.damaged"
  cp "$folder/$file.damaged" "$home/${name}_damaged_again.earlier"
  cp "$folder/$file" "$home/${name}_damaged_again.bytes"
done
# A damaged player list beside a hundred damaged copies of it: a new player is refused, and the dialog says
# why.
folder=$(data users_not_kept)
head -c 20480 /dev/zero > "$folder/users.dat"
cp "$folder/users.dat" "$home/users_not_kept.bytes"
for number in $(seq 1 100); do
  suffix=.damaged.$number
  [ "$number" -eq 1 ] && suffix=.damaged
  echo "an earlier damaged list $number" > "$folder/users.dat$suffix"
done
folder=$(stored_player settings_full_disk)
ln -s /dev/full "$folder/settings.xml.tmp"
# The stored player's statistics as an editor or another system may leave them, each showing level 1_1
# won: the win given again as not won further down; a byte-order mark before the first line; a space before
# a key's '='; Windows line ends with the relaxed mode; values the game reads as written (leading zeros, a
# plus sign, spaces and a carriage return).
profile_text() {
  folder=$(stored_player "$1")
  printf "$2" > "$folder/profile_ANNA.dat"
  cp "$folder/profile_ANNA.dat" "$home/$1.bytes"
}
profile_text profile_key_twice 'done_1_1=1\ntutorial_seen=1\ndone_1_1=0\n'
profile_text profile_byte_order_mark '\xef\xbb\xbfdone_1_1=1\ntutorial_seen=1\n'
profile_text profile_spaced_key 'tutorial_seen=1\ndone_1_1 =1\n'
profile_text profile_line_ends_relax 'game_mode=relax\r\ndone_1_1=1\r\ntutorial_seen=1\r\n'
profile_text profile_read_as_written 'done_1_1=01\ntutorial_seen=+1\ngem_green_1_1= 1 \ngem_blue_1_1=007\r\n'
globals=$(wc -c < "$(dirname "$program")/res/xml/globals.xml")
cut=$(plain_program globals_cut xml/globals.xml $((globals / 2)))
cases=(
  "bar_in_a_name|$program|hostile_menu.input|>>> TitleScreenIsFinished COMPLETE <<<|unchanged"
  "zeros_20k|$program|hostile_menu.input|the damaged users.dat was kept as|"
  "zeros_200k|$program|hostile_menu.input|the damaged users.dat was kept as|"
  "names_10003|$program|hostile_menu.input|users.dat holds more than 1000 players|"
  "names_100003|$program|hostile_menu.input|users.dat holds more than 1000 players|"
  "users_pipe|$program|hostile_menu.input|users.dat' is not a regular file; it is not read|"
  "settings_folder|$program|hostile_menu.input|>>> TitleScreenIsFinished COMPLETE <<<|"
  "profile_pipe|$program|hostile_menu.input|profile_ANNA.dat could not be read; it is kept as it is and not written over|"
  "profile_oversized|$program|hostile_menu.input|profile_ANNA.dat holds more than 1048576 bytes; it is not read|"
  "settings_pipe|$program|hostile_menu.input|settings.xml\" cannot be read; it is not written over|"
  "settings_cut|$program|hostile_menu.input|the damaged settings file was kept as|"
  "new_player_full_disk|$program|hostile_new_player.input|users.dat (no room left on the disk)|"
  "globals_cut|$cut|hostile_menu.input|The game's globals file \"res/xml/globals.xml\" cannot be read||1"
  "users_damaged_again|$program|hostile_menu.input|the damaged users.dat was kept as $home/users_damaged_again/xdg/Harrowind/users.dat.damaged.2|"
  "profile_damaged_again|$program|hostile_menu.input|the damaged $home/profile_damaged_again/xdg/Harrowind/profile_ANNA.dat was kept as $home/profile_damaged_again/xdg/Harrowind/profile_ANNA.dat.damaged.2|"
  "settings_damaged_again|$program|hostile_menu.input|the damaged settings file was kept as \"$home/settings_damaged_again/xdg/Harrowind/settings.xml.damaged.2\"|"
  # The players dialog is at the menus, where no screenshot writes the interface record (a level's does):
  # its note is read from the line the dialog writes as it sets the note's text.
  "users_not_kept|$program|hostile_new_player_refused.input|Players dialog note: UI_PLAYER_LIST_NOT_KEPT|"
  "settings_full_disk|$program|hostile_options_full.input|settings.xml\" could not be written (no room left on the disk); the options changed are not kept.|"
  "profile_key_twice|$program|hostile_level_choice.input|profile_ANNA.dat holds a damaged value: 'done_1_1' read as 1 (the key is given twice)|"
  "profile_byte_order_mark|$program|hostile_level_choice.input|>>> TitleScreenIsFinished COMPLETE <<<|"
  "profile_spaced_key|$program|hostile_level_choice.input|>>> TitleScreenIsFinished COMPLETE <<<|"
  "profile_line_ends_relax|$program|hostile_level_choice.input|>>> TitleScreenIsFinished COMPLETE <<<|"
  "profile_read_as_written|$program|hostile_level_choice.input|>>> TitleScreenIsFinished COMPLETE <<<|"
)
run_all
damaged_copies_checks
profile_text_checks
# The unreadable files are where they were, as they were; the oversized statistics kept aside whole.
for name in profile_pipe settings_pipe; do
  find "$home/$name/xdg/Harrowind" -type p | grep -q . || fail "$name: the named pipe was written over"
done
cmp -s "$home/profile_oversized.bytes" "$home/profile_oversized/xdg/Harrowind/profile_ANNA.dat.damaged" ||
  fail "profile_oversized: the statistics were not kept as profile_ANNA.dat.damaged"
[ ! -e "$home/new_player_full_disk/xdg/Harrowind/users.dat" ] || fail "new_player_full_disk: users.dat was written"
cmp -s "$home/users_not_kept.bytes" "$home/users_not_kept/xdg/Harrowind/users.dat" ||
  fail "users_not_kept: the damaged list was written over"
shots=("$home"/users_not_kept/xdg/Harrowind/_screenshots/*)
[ -f "${shots[0]}" ] || fail "users_not_kept: no screenshot of the players dialog"
shots=("$home"/new_player_full_disk/xdg/Harrowind/_screenshots/*)
[ -f "${shots[0]}" ] || fail "new_player_full_disk: no screenshot of the players dialog"
# The damaged lists were kept as they were read, and left as they were.
for name in zeros_20k zeros_200k names_10003 names_100003; do
  cmp -s "$home/$name/xdg/Harrowind/users.dat" "$home/$name/xdg/Harrowind/users.dat.damaged" ||
    fail "$name: the damaged list was not kept as it was"
done
echo "hostile files passed"
