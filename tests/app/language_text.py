#!/usr/bin/env python3
"""The sample's language strings for the played runs' checks of what the screen shows.

  language_text.py string <xml folder> <language> <id>
      prints the string of the id in strings_<language>.xml, its line breaks as backslash and "n" (as the
      language file and the interface record write them); fails on an id the file lacks.
  language_text.py old <xml folder> <old language> <new language>  < record
      prints each line of the interface record (LevelStateDump.h) whose shown texts (the quoted parts) hold
      a text of the old language the new one does not have: a line of an old string that no string of the
      new language contains. Fails when there is one.
"""
import re
import sys
import xml.etree.ElementTree as ElementTree


def strings(folder, language):
    root = ElementTree.parse(f"{folder}/strings_{language}.xml").getroot()
    return {node.get("id"): node.text or "" for node in root.iter("String")}


def main():
    mode, folder = sys.argv[1], sys.argv[2]
    if mode == "string":
        table = strings(folder, sys.argv[3])
        if sys.argv[4] not in table:
            sys.exit(f"no string {sys.argv[4]} in strings_{sys.argv[3]}.xml")
        print(table[sys.argv[4]])
        return
    old, new = strings(folder, sys.argv[3]), strings(folder, sys.argv[4])
    new_texts = list(new.values())
    # A line of a string is the shortest piece a text composed of strings and numbers shows whole.
    pieces = set()
    for key, text in old.items():
        if new.get(key) == text:
            continue
        for piece in text.split("\\n"):
            piece = piece.strip(" :.,!?")
            if len(piece) >= 3 and re.search(r"[^\W\d_]", piece) and not any(piece in t for t in new_texts):
                pieces.add(piece)
    found = False
    for line in sys.stdin:
        shown = re.findall(r'"((?:[^"\\]|\\.)*)"', line)
        for piece in sorted(pieces):
            if any(piece in text for text in shown):
                print(f"{line.rstrip()}  <- \"{piece}\"")
                found = True
                break
    sys.exit(1 if found else 0)


if __name__ == "__main__":
    main()
