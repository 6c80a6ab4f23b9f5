# Sourced by the played runs of the episode after play_run.sh. Defines
#   strand_refused LOG LANGUAGE FROM TO WHAT
# which fails unless, between the first log line FROM and the first line TO after it, the shop showed the
# player a tip refusing a purchase that would strand the level's tasks: a screenshot's interface record
# (LevelStateDump.h) there holds the tip as the shop drew it, where the player sees it, in the run's language,
# saying that the tasks could no longer be done, what the purchase takes and what they would lack; and that no
# build mode for the refused building WHAT followed it there.
strand_refused() {
  local log=$1 language=$2 from=$3 to=$4 what=$5 strings keep short start end tip
  strings=$(dirname "${BASH_SOURCE[0]}")/../../data/res/xml/strings_$language.xml
  keep=$(sed -n 's:.*id="UI_SHOP_KEEP_FOR_TASKS">\(.*\)</String>.*:\1:p' "$strings")
  short=$(sed -n 's:.*id="UI_SHOP_KEEP_SHORT">\(.*\)</String>.*:\1:p' "$strings")
  [ -n "$keep" ] && [ -n "$short" ] || fail "no refusal text in $(basename "$strings")"
  start=$(grep -n -F -- "$from" "$log" | head -n 1 | cut -d: -f1 || true)
  [ -n "$start" ] || fail "no log line \"$from\" before the refusal that keeps the tasks"
  end=$(awk -v from="$start" -v line="$to" 'NR > from && index($0, line) { print NR; exit }' "$log")
  [ -n "$end" ] || fail "no log line \"$to\" after \"$from\""
  # The tip as a screenshot's record read it, seen: the refusal's words, then what it takes, then what the
  # tasks would lack.
  tip=$(awk -v from="$start" -v to="$end" -v keep="$keep" -v short="$short" '
    NR <= from || NR >= to { next }
    index($0, "=== HUD view (screenshot) >>") { on = 1; next }
    on && index($0, "<< HUD view ===") { on = 0; next }
    on {
      line = $0
      sub(/^[0-9:.]*: /, "", line)
      at = index(line, keep)
      if (line ~ /^dialog [^ ]* tip seen "/ && at && index(line, short) > at + length(keep) + 1) { print NR; exit }
    }' "$log")
  [ -n "$tip" ] || fail "no tip the player saw said why the shop kept the tasks' stock between \"$from\" and \"$to\": $(sed -n "${start},${end}p" "$log" | grep "^[0-9:.]*: dialog [^ ]* tip " | head -n 3 || true)"
  awk -v from="$tip" -v to="$end" -v line="switch_to_build_mode - $what" 'NR > from && NR < to && index($0, line) { found = 1 } END { exit found }' "$log" ||
    fail "the shop took the $what it refused (line $tip of $(basename "$log"))"
}
