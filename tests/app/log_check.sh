# Sourced by the whole-program runs (run_*.sh). check_log LOG NAME fails when a line of the game's log
# reports a fault ("ERROR", "BAD_ERROR", "Warning" or "WARNING") that log-allowed.txt does not name; it
# prints those lines. In debug mode, which the runs switch on, a text drawn outside its box logs such a line
# (Sexy::TextBoxCheck); so does, in any mode, a character drawn with a font's replacement glyph (KTextFace)
# and a picture that lacks the geometry drawing code asks of it (Sexy::GetGlobalImageNumber). LOG_ALLOWED may
# name another allow-list (the check's own test does).
check_log() {
  local log=$1 name=$2 list=${LOG_ALLOWED:-$(dirname "${BASH_SOURCE[0]}")/log-allowed.txt} line patterns faults
  patterns=$(mktemp)
  while IFS= read -r line || [ -n "$line" ]; do
    case $line in '' | '#'*) continue ;; esac
    if [[ $line != ?*' -- '?* ]]; then
      echo "FAIL: $list: \"$line\" has no \"text -- reason\" form" >&2
      rm -f "$patterns"
      return 1
    fi
    printf '%s\n' "${line%% -- *}" >> "$patterns"
  done < "$list"
  # grep -v with no pattern at all keeps every line.
  faults=$(grep -E "ERROR|Warning|WARNING| parse error: " "$log" | grep -v -F -f "$patterns" || true)
  rm -f "$patterns"
  if [ -n "$faults" ]; then
    echo "FAIL: $name: the log reports $(wc -l <<< "$faults") fault(s) that $(basename "$list") does not allow:" >&2
    head -n 20 <<< "$faults" >&2
    return 1
  fi
}
