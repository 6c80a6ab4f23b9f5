# Sourced by the played runs of the whole episode: the checks of a building's menu that its building
# finished under, read from the log and from the interface record the screenshots wrote (screen_record.sh).
#   finished_under_menu LOG BUILDING AFTER...  after the lines AFTER, the menu of BUILDING opened while it was
#       built (its "Cancel" offered) stood on when it finished, with its first row where it stood and no row
#       where Cancel had been (the screenshot after the finish); the click on Cancel's place only closed it:
#       the view stood where it was, and no menu, question or dialog opened, and nothing was bought or
#       cancelled, until the next screenshot, which shows no menu and no dialog.

finished_under_menu() {
  local log=$1 building=$2 start=$3 shown gone cancel finished click next before after between
  shift 3
  # The lines of the log from the first AFTER line on.
  start=$(awk -v first="$start" 'index($0, first) { print NR; exit }' "$log")
  [ -n "$start" ] || fail "no \"$start\" in the log before $building's menu"
  cancel=$(awk -v from="$start" -v b="$building" 'NR > from && index($0, "Building placed: " b) { on = 1 }
    on && index($0, "Popup menu row: cancel open:") { print NR; exit }' "$log")
  finished=$(awk -v from="${cancel:-0}" -v b="$building" 'NR > from && index($0, "Work done: build " b) { print NR; exit }' "$log")
  [ -n "$cancel" ] && [ -n "$finished" ] ||
    fail "$building's menu was not opened with its Cancel while it was built (lines ${cancel:-none}, ${finished:-none})"
  # No other menu opened between, and the menu did not close when the building finished.
  between=$(sed -n "$((cancel + 1)),${finished}p" "$log" | grep -E "Popup menu (closed|row:)" || true)
  [ -z "$between" ] || fail "$building's menu changed before it finished: $between"
  shown=$(awk -v from="$finished" 'NR > from && index($0, "=== HUD view (screenshot) >>") { on = 1; next }
    on && index($0, "<< HUD view ===") { exit } on { sub(/^[0-9:.]*: /, ""); print }' "$log" | grep "^hud popup_menu " || true)
  [[ $shown == "hud popup_menu seen "*" item=$building rows=info" ]] ||
    fail "$building's menu did not stay with About alone where it stood once the building finished: ${shown:-no record}"
  click=$(awk -v from="$finished" 'NR > from && /Popup menu (closed|just changed) by the click at / { print NR; exit }' "$log")
  [ -n "$click" ] || fail "the click on Cancel's place after $building finished did not only close its menu"
  next=$(awk -v from="$click" 'NR > from && index($0, "=== HUD view (screenshot) >>") { print NR; exit }' "$log")
  [ -n "$next" ] || fail "no screenshot after the click on Cancel's place of $building's menu"
  between=$(sed -n "${click},${next}p" "$log" |
    grep -E "Camera.MoveTo|MoveToUID|MoveToHQ|Popup menu row:|Popup menu: |Cancel question|Upgraded: |Building cancelled: |DialogsMgr message" || true)
  [ -z "$between" ] || fail "the click on Cancel's place of $building's finished menu reached the map or a row: $between"
  before=$(awk -v from="$finished" -v to="$click" 'NR > from && NR < to && /Level view \(screenshot\): / { sub(/^.*: /, ""); v = $0 } END { print v }' "$log")
  after=$(awk -v from="$click" 'NR > from && /Level view \(screenshot\): / { sub(/^.*: /, ""); print; exit }' "$log")
  [ -n "$before" ] && [ "$before" = "$after" ] ||
    fail "the view moved with the click on Cancel's place of $building's finished menu: ${before:-none} -> ${after:-none}"
  gone=$(awk -v from="$next" 'NR > from && index($0, "<< HUD view ===") { exit } NR > from { sub(/^[0-9:.]*: /, ""); print }' "$log")
  grep -q -x "hud popup_menu unseen" <<<"$gone" || fail "a menu stood after the click on Cancel's place: $(grep "^hud popup_menu" <<<"$gone")"
  ! grep -q "^dialog " <<<"$gone" || fail "a dialog opened with the click on Cancel's place: $(grep "^dialog " <<<"$gone" | head -n 2)"
}
