#!/usr/bin/env bash
# Plays the sample episode by a person's input only (episode.input): a new player wins level 1_1, the
# level choice's Play starts level 1_2, which is played with the mouse through its cave (a save there
# and its load, the lantern taken) and back up to its win, the outro and the episode's end; then level 1_2
# is played again and saved, level 1_1 started and saved in its place, and the window's close button ends
# the program in level 1_1 started anew. Before the run, every line of the
# input must be a person's input (by_hand_only: no developer key, no item named). The run must end with
# status 0, no sanitizer report and a log without faults; the log lines of each step must come in order,
# among them the story pages turned by the player only, a click on the place of a building's "Cancel"
# after the building finished under its menu that reaches nothing, the farm refused before the well with its reason,
# the workers' dial's view of the headquarters, the close question answered in a level, 1_1 won, 1_2
# started from Play (its start dialog closed with Return), our side of the rival's panel moving with the
# chest's gold, the refusals with their reasons drawn on the screen, the repairs' rows open with their price,
# the quarry placed by the granite and built, the cave entered, saved and loaded (the interface after each
# load the one before its save, same_hud_after_load), the lantern taken by a click from its chest (which
# opens without the coin that stands for gold) and lit, the way back up,
# the house repaired, 1_2 won, the outro and the episode's end, the pause menu's "Quit" that asks first, a
# building's "Cancel" that asks first and says what comes back (in the question's own text), the questions
# before the player's one saved game is set aside (Play on the saved level, a save in another level), the
# arrow shown over the raider from his portrait and the night's cloud pointing at the headquarters.
# The screenshots land in the screenshot folder.
#
#   run_episode.sh <program> <input folder> <home> <screenshot folder> [headless|xvfb] [en|ru]
# "xvfb" runs under xvfb-run in a 1024 x 768 window and answers 77 (skipped) without xvfb-run. "ru" plays
# in the second language, chosen in the settings a player's earlier run left (every button stands where
# it does in English, and every text must fit its box there too).
set -euo pipefail
program=$1
inputs=$2
home=$3
shots=$4
mode=${5:-headless}
language=${6:-en}
source "$(dirname "$0")/play_run.sh"
source "$(dirname "$0")/strand_check.sh"
source "$(dirname "$0")/menu_check.sh"

by_hand_only "$inputs/episode.input" "$(dirname "$0")/../../data/res/xml/campaign"
case $language in
  en) ;;
  ru)
    mkdir -p "$data"
    printf '<Properties>\n\t<Integer id="LanguageId">1</Integer>\n</Properties>\n' > "$data/settings.xml"
    ;;
  *) fail "no language $language" ;;
esac
run episode
log=$home/episode.log
# Level 1_1, from a new player to its win: the dial and the close question in the middle of it.
in_order "$log" ">>> TitleScreenIsFinished COMPLETE <<<" "Open level: 1-1" "StartLoadedGame <<" \
  "Popup menu row: repair open:" "Popup menu: bridge1 repair" "Repair paid: bridge1" "Work done: repair bridge1" \
  "Chest opened: chest" "Task complete: gold" "Shop row refused: farm1 UI_SHOP_ROW_NEEDS_WATER" \
  "Shop tip: farm1" "Shop row clicked: sawmill1" "switch_to_build_mode - sawmill1" "Building placed: well" \
  "Work done: build well" "MoveToHQ: hq" "Close question" "Building placed: farm1" \
  "Work done: build farm1" "Task complete: build_farm" "Level complete: 1_1"
# The shop, as its screenshot with the farm's tip showed it (the interface record the screenshot wrote): the
# farm's row said why it is refused where its price would stand, and the tip under the pointer named the farm,
# both where the player sees them (inside the shop's box and its clips, on the screen, not covered).
shop=$(screen_after "$log" "Shop tip: farm1")
needs=$(ui_string "$language" UI_SHOP_ROW_NEEDS_WATER)
farm_row=$(grep "^dialog [^ ]* text price_farm " <<<"$shop" || true)
grep "^dialog [^ ]* text price_farm seen " <<<"$farm_row" | grep -F -- "$needs" > /dev/null ||
  fail "the shop's farm row did not show \"$needs\" on the screen: ${farm_row:-no farm row}"
farm=$(ui_string "$language" ITEM_FARM1)
grep "^dialog [^ ]* tip seen " <<<"$shop" | grep -F -- "$farm" > /dev/null ||
  fail "the shop showed no tip naming the farm (\"$farm\") under the pointer: $(grep "^dialog [^ ]* tip " <<<"$shop" | head -n 3)"
# A click on the farm's greyed row said why, as its row and its tip do: the red tip the shop drew, as the
# screenshot after the click saw it.
in_order "$log" "Shop tip: farm1" "Shop row click refused: farm1 UI_SHOP_ROW_NEEDS_WATER"
said=$(screen_after "$log" "Shop row click refused: farm1" | grep "^dialog [^ ]* tip seen " || true)
grep -q -F -- "$(ui_string "$language" UI_SHOP_NEEDS_WATER)" <<<"$said" ||
  fail "the click on the farm's greyed row did not say why on the screen: ${said:-no tip seen}"
# Each popup menu opened beside its item, leaving the item (and the tutorial's arrow on it) in sight.
over=$(grep -F "Popup menu at" "$log" | grep -F " over its item: " | head -n 1 || true)
[ -z "$over" ] || fail "a popup menu stood over its item: $over"
in_order "$log" "beside its item: hq1" "beside its item: bridge1" "beside its item: house1" "beside its item: farm1"
# The farm's greyed row took no click before the well stood: no build mode for it, nothing set aside.
well_placed=$(grep -n -F "Building placed: well" "$log" | head -n 1 | cut -d: -f1)
for taken in "switch_to_build_mode - farm1" "Price reserved: farm1"; do
  at=$(grep -n -F "$taken" "$log" | head -n 1 | cut -d: -f1 || true)
  [ "${at:-999999}" -gt "$well_placed" ] || fail "the farm's greyed row was taken before the well stood ($taken)"
done
# The tutorial led the way the level can be played and followed the player: the bridge, then the well
# (the chest opened meanwhile passes the gold's step over), and the farm only once the well stood.
in_order "$log" "Tutorial: TUT_REPAIR_BRIDGE" "Work done: repair bridge1" "Tutorial step done: TUT_REPAIR_BRIDGE" \
  "Tutorial: TUT_BUILD_WELL" "Work done: build well" "Tutorial step done: TUT_BUILD_WELL" "Tutorial: TUT_BUILD_FARM" \
  "Task complete: build_farm" "Tutorial step done: TUT_BUILD_FARM" "Level complete: 1_1"
farm_step=$(grep -n -F "Tutorial: TUT_BUILD_FARM" "$log" | head -n 1 | cut -d: -f1)
well_done=$(grep -n -F "Work done: build well" "$log" | head -n 1 | cut -d: -f1)
[ "$farm_step" -gt "$well_done" ] || fail "the tutorial asked for the farm (line $farm_step) before the well stood"
grep -q "Tutorial: TUT_GATHER_GOLD" "$log" && fail "the tutorial asked for the gold the chest had already given"
# Each step's arrow stood where the player acts: over the bridge, whose own menu repairs it, and over the
# shop's button only for the buildings bought there; the chest's cloud named what it gave (no hourglass
# in a level without a clock).
in_order "$log" "Tutorial: TUT_REPAIR_BRIDGE" "Tutorial arrow: bridge" "Tutorial step done: TUT_REPAIR_BRIDGE" \
  "Tutorial: TUT_BUILD_WELL" "Tutorial arrow: idBuildings" "Tutorial: TUT_BUILD_FARM" "Tutorial arrow: idBuildings"
shop_arrow=$(grep -n -F "Tutorial arrow: idBuildings" "$log" | head -n 1 | cut -d: -f1)
well_step=$(grep -n -F "Tutorial: TUT_BUILD_WELL" "$log" | head -n 1 | cut -d: -f1)
[ "${shop_arrow:-0}" -gt "${well_step:-999999}" ] || fail "the shop's arrow stood (line $shop_arrow) before a step done there"
first_chest=$(grep -o "Chest text: [A-Z_]*" "$log" | head -n 1 || true)
[ "$first_chest" = "Chest text: TIP_CHEST_GOLD" ] || fail "1_1's chest, in a level without a clock, said: $first_chest"
# Every button of the general's panel said what it does under the pointer before the shop was opened.
in_order "$log" "Open level: 1-1" "General tip: help_button" "General tip: menu_button" "General tip: shop_button" \
  "HUD button: idBuildings"
# Level 1_2 from the level choice's Play (the relaxed mode's tip seen there): the chest's gold moves our
# side of the race, the bonus panel's and a counter's tips, a sawmill, the lantern post refused with its
# reason, build mode showing the quarry's places, the quarry refused with its reason and then placed, the
# cave door's tip, the cave, its save and load, the lantern, the way back up, the post lit with it (not
# before), the house's repair and the win, the outro, the episode's end; 1_2 again, where a well and a
# farm are built and the farm's menu row upgrades it, and the close question, answered "Yes", ends the
# program.
in_order "$log" "Level complete: 1_1" "Mode tip shown" "Level chosen: level_1_2" "Comics: hollow1" \
  "Comics finished: hollow1" "Open level: 1-2" "StartLoadedGame <<" \
  "Our progress: 0%" "Chest opened: chest" "Chest text: TIP_CHEST_GOLD_HOURGLASS" "Time bonus: the clock stops" \
  "Comet arrived: gold_arrived" "Our progress: 13%" \
  "Panel tip: bonus_1" "Panel tip: res_food" "Raider pointed out" "Panel tip: enemy_bar" \
  "Building placed: sawmill1" "Click refused: lantern_post1" "Refusal shown: TIP_NEED_LANTERN" \
  "switch_to_build_mode - quarry1" "Quarry places shown: " "Build place refusal drawn: NO_GRANITE_IN_REACH" \
  "Building placed: quarry1" \
  "Workers sent: 1 to quarry1" "Work done: build quarry1" "Task complete: build_quarry" \
  "Start sublevel fade (subindex = 1)" "=== Save completed (1, 2) ===" \
  "=== Load completed ===" "StartLoadedGame <<" "Chest opened: lantern_chest emptied" "Quest item: lantern" "Lantern taken" \
  "Door tip: TIP_CAVE_EXIT" "Start sublevel fade (subindex = 0)" "Lantern post: lantern_found" "Lantern lit" \
  "Face gone: enemy_bar" "Task complete: light_lantern" \
  "Modifier finished: item_is_hidden raider1" "Popup menu row: repair open:" "Popup menu: house1 repair" \
  "Repair paid: house1" "Work done: repair house1" \
  "Task complete: gold" "Our progress: 100%" "Level complete: 1_2" "Comics: outro1" "Comics finished: outro1" \
  "Episode complete: end_1" "Level chosen: level_1_2" "StartLoadedGame <<" "Work done: build well" \
  "Work done: build farm1" "Fields sown: farm1 2" "Popup menu row: upgrade open:" "Popup menu: farm1 upgrade" \
  "Upgraded: farm1" "Close question"
# Level 1_2 played once more: the farm's menu opened while it was built stood on when the farm finished,
# without its Cancel and with no row in its place, and the click on that place only closed it.
finished_under_menu "$log" farm1 "Episode complete: end_1"
# Level 1_2 played once more: a second well before any sawmill, which would leave no silver for one, was
# refused with its reason in the shop's tip.
strand_refused "$log" "$language" "Building cancelled: well" "Upgraded: farm1" well
# Level 1_1 started anew at the end: a third well bought before any sawmill, which would leave no silver for
# one, was refused with its reason.
strand_refused "$log" "$language" "Play anew question: level_1_1" "Close question" well
# The raider's portrait under the pointer showed the arrow over him: the drawer logs a picture group it
# showed on an item right before the script's line (a group the raider lacks, or none shown, logs nothing).
pointed=$(awk 'index($0, "Raider pointed out") { print before; exit } { before = $0 }' "$log")
[[ $pointed == *"Images shown: arrow" ]] ||
  fail "the raider's portrait pointed him out without an arrow over him on the map (the line before: ${pointed:-none})"
# Every refusal the run met showed its reason on the screen: the farm's greyed row before the well in its
# row and its tip, build mode's red tip drawn (not only logged) for the quarry off the granite, and the
# repairs' rows (the bridge
# and the house once the raider has gone) were offered open, not grey, with their price (20 boards each)
# under the name, which the repair then took from the stock.
# The farm's upgrade row showed its price (30 boards and 10 bricks) as the repairs' rows do.
grep -q -E "Popup menu row: upgrade open: .*[^0-9]30[^0-9].*[^0-9]10([^0-9].*)?\$" "$log" ||
  fail "the farm's upgrade row did not show its price: $(grep "Popup menu row: upgrade" "$log" | head -n 3)"
# Each farm built sowed the two fields its preview showed (the level lets farms grow to their second level).
[ "$(grep -c -F "Fields sown: farm1 2" "$log")" -eq "$(grep -c -F "Work done: build farm1" "$log")" ] ||
  fail "a farm did not sow the fields its preview showed: $(grep "Fields sown" "$log" | head -n 3)"
[ "$(grep -c -E "Popup menu row: repair open: .*[^0-9]20([^0-9].*)?\$" "$log")" -ge 2 ] ||
  fail "a repair's row did not show its price: $(grep "Popup menu row: repair" "$log" | head -n 3)"
grep -q "Popup menu row: repair grey" "$log" && fail "a repair's row was grey although the repair works"
# The level choice after the save in the cave said so in the level's row, and Continue's tip named the
# saved game's level and place.
in_order "$log" "=== Save completed (1, 2) ===" "Level row saved: level_1_2 UI_LEVEL_SAVED_BELOW" \
  "Button tip: BtnContinue" "=== Load completed ==="
# Level 1_2's start box said where its cave and granite lie, both out of its first view.
in_order "$log" "Open level: 1-2" "Level start lead: UI_LEVEL_START_1_2" "Tasks: the start dialog is closed" \
  "Start sublevel fade (subindex = 1)"
# The shop opened while the raider camped by the house said that he keeps the builders off it, not that the
# house (in plain view) is out of reach.
in_order "$log" "Level chosen: level_1_2" "Shop hint: UI_SHOP_REPAIR_RAIDER" "Lantern lit"
# The night's cloud, which speaks of the weary foreman and the cold chimneys, pointed at his office (the
# headquarters) as it came, not at whatever stood below the script's corner (the rival's panel): the HUD
# logs the item a cloud's tail was put on, the script only what it asked for.
in_order "$log" "Level chosen: level_1_2" "Cloud TIP_NIGHT_SHOP points at its item: hq" "Night told: hq"
# The cave door said where it leads before its click (the pointer first passes it on the way to the quarry).
in_order "$log" "Level chosen: level_1_2" "Door tip: TIP_CAVE_DOOR" "Start sublevel fade (subindex = 1)"
# Build mode showed the quarry where it may stand (the cells by the granite on open ground), not nowhere.
grep -q "Quarry places shown: 0\$" "$log" && fail "build mode showed the quarry no place to stand"
# So it did for 1_2's sawmill: the cells with trees in its reach, where it was then placed.
in_order "$log" "Level chosen: level_1_2" "switch_to_build_mode - sawmill1" "Sawmill places shown: " \
  "Building placed: sawmill1"
# Read without a pipe: a reader that stops at its first match would break the writer's pipe on a long log.
sawmill_places=$(awk '/Level chosen: level_1_2/ { on = 1 }
  on && match($0, /Sawmill places shown: [0-9]+/) { print substr($0, RSTART, RLENGTH); exit }' "$log")
[ "${sawmill_places##* }" -gt 0 ] || fail "build mode showed the sawmill no place to stand: $sawmill_places"
# The interface after each load (in the cave, then above ground once the raider has fled) is the one
# before its save.
in_order "$log" "Start sublevel fade (subindex = 0)" "=== Save completed (1, 2) ===" "=== Load completed ===" \
  "Popup menu: house1 repair"
same_hud_after_load "$log" "$log" 1 1
same_hud_after_load "$log" "$log" 2 2
# Folded in the cave, the rival's panel still names the rival beside our name and share (three texts: its
# own share moves with the clock and is left out of the record), not only our half.
rival=$(hud_view "$log" "before save" 1 | grep "^hud competitor_slide seen .* half" || true)
[ "$(grep -o ' text="' <<<"$rival" | wc -l)" -ge 3 ] || fail "the folded rival's panel lost the rival's row: $rival"
# Above ground the letters bar says what it holds beside its count of unread letters (and that all are
# read once none is new), never a bare number or an empty bar.
letters=$(hud_view "$log" "before save" 2 | grep "^hud news_bar seen " || true)
grep -q ' text="[^"0-9][^"]*"' <<<"$letters" || fail "the letters bar says nothing of what it holds: $letters"
# Each load gave back the time the level's clock showed at its save; the clock ran at both saves (the
# hourglass had run out in the cave), so a load that lost or gained time shows.
for n in 1 2; do
  same_clock_after_load "$log" "$log" $n $n
done
in_order "$log" "Time bonus over" "=== Save completed (1, 2) ==="
[ "$(clock_at "$log" "before save" 1)" -lt 1200000 ] || fail "the clock did not run before the save in the cave"
# The story pages waited for their reader: each was turned by the player's "Next" (never by itself), the
# intro's first one after 6 s and more, long after its 3 s; the outro's too.
in_order "$log" "Comics: intro1" "Comics page: COMICS_INTRO_1" "Comics page turned: COMICS_INTRO_1 after " \
  "Comics page: COMICS_INTRO_2" "Comics page turned: COMICS_INTRO_2 after " "Comics finished: intro1" "Open level: 1-1"
in_order "$log" "Comics: hollow1" "Comics page: COMICS_HOLLOW_1 (1 / 2)" "Comics page turned: COMICS_HOLLOW_1 after " \
  "Comics page: COMICS_HOLLOW_2 (2 / 2)" "Comics page turned: COMICS_HOLLOW_2 after " "Comics finished: hollow1" \
  "Open level: 1-2"
# The episode's ending is three pages, counted on the bar, the last one saying the episode is complete.
in_order "$log" "Comics: outro1" "Comics page: COMICS_OUTRO_1 (1 / 3)" "Comics page turned: COMICS_OUTRO_1 after " \
  "Comics page: COMICS_OUTRO_2 (2 / 3)" "Comics page turned: COMICS_OUTRO_2 after " \
  "Comics page: COMICS_OUTRO_3 (3 / 3)" "Comics page turned: COMICS_OUTRO_3 after " "Comics finished: outro1" \
  "Episode complete: end_1"
# Each level's story was told the first time only: not when the level was played once more.
[ "$(grep -c "Comics: hollow1" "$log")" -eq 1 ] || fail "1_2's story was not told exactly once"
[ "$(grep -c "Comics: intro1" "$log")" -eq 1 ] || fail "1_1's story was not told exactly once"
seconds=$(sed -n -E "s/.*Comics page turned: COMICS_INTRO_1 after ([0-9]+) s.*/\1/p" "$log" | head -n 1)
[ "${seconds:-0}" -ge 6 ] || fail "the intro's first page was turned after ${seconds:-no} s, not after the reader's 7 s"
# The pause menu's "Quit" asked first; "No" kept the level, which the close question then ended.
in_order "$log" "Episode complete: end_1" "StartLoadedGame <<" "Tasks: the start dialog is closed" "Quit question" \
  "Close question"
grep -q "Level left unsaved" "$log" && fail "the level was left unsaved although the question was answered \"No\""
# The question stood on the screen over the pause menu, as its screenshot's record showed it: its box, its
# text and its two answers, each where the player sees it (inside the box and its clips, on the screen).
quit=$(screen_after "$log" "Episode complete: end_1" "Quit question")
for shown in "dialog ConfirmQuitDlg text question seen \"$(ui_string "$language" UI_CONFIRM_QUIT_LEVEL)\"" \
  "dialog ConfirmQuitDlg button ID_YES seen \"$(ui_string "$language" UI_YES)\"" \
  "dialog ConfirmQuitDlg button ID_NO seen \"$(ui_string "$language" UI_NO)\""; do
  grep -q -x -F -- "$shown" <<<"$quit" || fail "the pause menu's Quit did not ask on the screen: no '$shown' in: $(grep "^dialog ConfirmQuitDlg" <<<"$quit" || true)"
done
grep -q "^dialog IngameMenu seen " <<<"$quit" || fail "the Quit question did not stand over the pause menu"
# Nothing was given up without a question. The well's "Cancel" while it was built said what comes back to
# the stock; "No" kept the well, "Yes" cancelled it and gave back what the question said.
in_order "$log" "Episode complete: end_1" "Building placed: well" "Cancel question: well" "Cancel declined:" \
  "Cancel question: well" "Cancel confirmed:" "Building cancelled: well" "Building placed: well" "Work done: build well"
asked=$(grep -m 1 -o "Cancel question: well[^']*" "$log" || true)
cancelled=$(grep -m 1 -o "Building cancelled: well[^']*" "$log" || true)
[[ $asked =~ \ [a-z]+\ [0-9]+$ ]] || fail "the cancel question did not say what comes back: $asked"
[ "${asked#Cancel question: }" = "${cancelled#Building cancelled: }" ] ||
  fail "the cancel gave back another amount than its question said: $asked / $cancelled"
# So did the question's own text (its text ids and numbers): after its word on what comes back, the amounts
# the cancel gave back.
said=$(grep -m 1 -o "Cancel question text: [^']*" "$log" || true)
[[ $said == *" UI_CANCEL_REFUND "* ]] || fail "the cancel question's text did not say what comes back: ${said:-no text}"
said_back=$(grep -o "[0-9]\+" <<<"${said##* UI_CANCEL_REFUND }" | xargs || true)
given_back=$(grep -o "[0-9]\+" <<<"${cancelled#Building cancelled: }" | xargs || true)
[ -n "$given_back" ] && [ "$said_back" = "$given_back" ] ||
  fail "the cancel question's text named other amounts than came back: $said / $cancelled"
second_question=$(grep -n -F "Cancel question: well" "$log" | sed -n 2p | cut -d: -f1 || true)
first_cancel=$(grep -n -F "Building cancelled: well" "$log" | head -n 1 | cut -d: -f1 || true)
[ "${first_cancel:-0}" -gt "${second_question:-999999}" ] || fail "the well was cancelled although the answer was \"No\""
# The player keeps one saved game, and nothing set it aside without a question: Play on the saved level
# asked ("No" stayed in the level choice), a save in another level asked ("No" saved nothing, "Yes" saved in
# its place), and Play on the newly saved level asked again ("Yes" started it anew).
in_order "$log" "Upgraded: farm1" "=== Save completed (1, 2) ===" "Play anew question: level_1_2" \
  "Play anew declined: level_1_2" "Level chosen: level_1_1" "Replace save question: level_1_2" \
  "Saved game kept: level_1_2" "Replace save question: level_1_2" "=== Save completed (1, 1) ===" \
  "Play anew question: level_1_1" "Level chosen: level_1_1" "Close question"
declined=$(grep -n -F "Play anew declined: level_1_2" "$log" | head -n 1 | cut -d: -f1)
awk -v from="$declined" 'NR > from && index($0, "Level chosen: level_1_2") { found = 1 } END { exit !found }' \
  "$log" && fail "the saved level 1_2 started anew although the question was answered \"No\""
kept=$(grep -n -F "Saved game kept: level_1_2" "$log" | head -n 1 | cut -d: -f1)
asked_again=$(grep -n -F "Replace save question: level_1_2" "$log" | sed -n 2p | cut -d: -f1 || true)
awk -v from="$kept" -v to="${asked_again:-999999999}" \
  'NR >= from && NR <= to && index($0, "=== Save completed") { found = 1 } END { exit !found }' "$log" && fail "the saved game of 1_2 was replaced although the question was answered \"No\""
# The saved game the player is left with is the one of 1_1 that "Yes" saved (episode 1, level 1 in its header).
[ "$(od -A n -t d4 -j 4 -N 8 "$data/save_TESTER.dat" | tr -s ' ')" = " 1 1" ] ||
  fail "the saved game left is not 1_1's: $(od -A n -t d4 -N 16 "$data/save_TESTER.dat")"
# Each win left the player a moment to see what won it (the last task ticked off, the coins landing)
# before the end dialog came, and no cloud of the level stayed over that dialog. The panels stood as they
# were through that moment (the task cards and the help button left only under the dialog).
for level in 1_1 1_2; do
  in_order "$log" "Open level: ${level/_/-}" "Level won: the end dialog follows in 2000 ms" \
    "Clouds hidden for the end dialog: " "HUD put away for the end dialog" "Level complete: $level"
done
# The help button showed the level's advice for the one task left (the farm, the well standing) without
# moving the view.
in_order "$log" "MoveToHQ: hq" "HUD button: idHelp" "Help shown: TIP_HELP_FARM" "Close question"
help=$(grep -n -F "HUD button: idHelp" "$log" | head -n 1 | cut -d: -f1)
next=$(grep -n -F "Close question" "$log" | awk -F: -v after="$help" '$1 > after { print $1; exit }')
# Both ends first: a span sed cannot read would leave the grep below nothing to find, and pass.
[ -n "$help" ] && [ -n "$next" ] || fail "no close question after the help button's click (lines ${help:-none}, ${next:-none})"
moved=$(sed -n "${help},${next}p" "$log" | grep -E "MoveToUID|MoveToHQ|MoveCameraTogeneral|Camera.MoveTo" || true)
[ -z "$moved" ] || fail "the help button moved the view: $moved"
# The hourglass's tip stood clear of the general's panel's buttons (the shop, "?" and the menu, at the
# screen's foot), which the player may want while reading it.
tip=$(sed -n -E 's/.*Panel tip: bonus_1 at ([0-9]+),([0-9]+),([0-9]+),([0-9]+).*/\1 \2 \3 \4/p' "$log" | head -n 1)
[ -n "$tip" ] || fail "no place of the hourglass's tip in the log"
read -r tx ty tw th <<<"$tip"
for button in "306 666 48 44" "355 666 48 44" "306 714 92 32"; do
  read -r bx by bw bh <<<"$button"
  if [ "$tx" -lt $((bx + bw)) ] && [ "$bx" -lt $((tx + tw)) ] && [ "$ty" -lt $((by + bh)) ] && [ "$by" -lt $((ty + th)) ]; then
    fail "the hourglass's tip ($tip) covered the button at $button"
  fi
done
# Each won level's dialog showed as many gem pictures as its count of the level's gems.
awk '/Gem pictures:/ { sub(/.*Gem pictures:/, ""); shown = split($0, pictures, " ") }
  /Gems: [0-9]+ in the level/ { sub(/.*Gems: /, ""); if ($1 + 0 != shown) bad = bad " " $1 "/" shown; wins++ }
  END { if (wins < 2 || bad != "") { print "count/pictures:" bad; exit 1 } }' "$log" ||
  fail "a won level's gem pictures did not match its count of gems"
# Level 1_1 has no clock: its win gave no blue gem for time to spare.
grep -m 1 "Gem pictures:" "$log" | grep -q "IMG_GEMS,2" && fail "level 1_1, without a clock, gave a gem for time to spare"
# The sawmill felled a tree into boards before the house's repair.
in_order "$log" "Building placed: sawmill1" "Tree felled by" "Floating number: +5 boards" "Popup menu: house1 repair"
# Its woodcutters planted where it had felled, from the felled trees a saved game gave back: its first
# planting came after a load with no tree felled between them (planting takes a tree from that list only).
planted=$(grep -n -F "Tree planted by " "$log" | head -n 1 | cut -d: -f1 || true)
[ -n "$planted" ] || fail "the sawmill planted no tree where it had felled"
loaded=$(awk -v to="$planted" 'NR < to && index($0, "=== Load completed ===") { at = NR } END { print at + 0 }' "$log")
[ "$loaded" -gt 0 ] || fail "the sawmill planted (line $planted) before any load: its felled trees were not read back"
between=$(awk -v from="$loaded" -v to="$planted" 'NR > from && NR < to && index($0, "Tree felled by ")' "$log")
[ -z "$between" ] || fail "the sawmill felled again before its first planting after the load (line $loaded): $between"
in_order "$log" "Tree felled by " "=== Save completed (1, 2) ===" "=== Load completed ===" "Tree planted by "
# The close question came twice, each time in a level.
[ "$(grep -c "TP: 'Close question'" "$log")" -eq 2 ] || fail "the close question did not come twice"
for level in done_1_1 done_1_2; do
  grep -q "$level" "$data/profile_TESTER.dat" || fail "the won level $level is not in the profile"
done
if [ "$language" = ru ]; then
  grep -q 'Level chosen' "$log" && grep -q '<Integer id="LanguageId">1</Integer>' "$data/settings.xml" ||
    fail "the episode was not played in the second language"
fi
echo "episode passed: $(ls "$shots" | wc -l) screenshots in $shots"
