# Sourced by the played runs (through play_run.sh) and the hostile-input runs: the checks of what the screen
# showed, read from the interface record a screenshot in debug mode writes (LevelStateDump.h): in a level
# the panels' and the dialogs' lines, at the menus the dialogs' lines.
#   screen_after LOG LINE...  the record of the first screenshot after the lines
#   ui_string LANGUAGE ID     the sample's text of the id

# What the screen showed at the first screenshot (F11) after the log lines, each after the one before it: the
# interface record the screenshot wrote (LevelStateDump.h), the panels' lines (in a level) and the open dialogs'
# (a dialog's line: "dialog <name> <kind> <control> <seen> "<text>"", where <seen> is "seen" only for a text the
# player sees: inside its box and its clips, on the screen, not covered; DialogsView.h), without the times. Empty
# when no screenshot followed.
screen_after() {
  local log=$1
  shift
  awk -v wanted="$(printf '%s\n' "$@")" 'BEGIN { n = split(wanted, lines, "\n"); at = 1 }
    index($0, "Test input script") { next }
    at <= n && index($0, lines[at]) { at++; next }
    at > n && (index($0, "=== HUD view (screenshot) >>") || index($0, "=== Menus view (screenshot) >>")) { on = 1; next }
    on && (index($0, "<< HUD view ===") || index($0, "<< Menus view ===")) { exit }
    on { sub(/^[0-9:.]*: /, ""); print }' "$log"
}

# The language string of the id in the sample's strings of the language (en, ru), its line breaks written
# as backslash and "n" as the record writes them.
ui_string() {
  python3 "$(dirname "${BASH_SOURCE[0]}")/language_text.py" string "$(dirname "${BASH_SOURCE[0]}")/../../data/res/xml" "$1" "$2"
}
