#!/usr/bin/env bash
# The game a player gets reads no test seam. The project is configured as scripts/play.sh configures it
# (without the tests); every translation unit of the game (its libraries and its program) that names an
# environment variable, or includes a header of the project that does, is preprocessed with that build's own
# flags, and no name of a seam may be left in it: an environment variable of the project's or the script
# machine's ("HARROWIND_..." or "TINYPY_...", but for the archive password, a setting of the shipped game) or
# the developer keys' switch ("--developer-keys").
#
#   shipped-seams.sh <project> [build folder]
#
# The build folder (configured afresh when absent or without a compile command list) is a temporary one by
# default.
set -euo pipefail
project=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build=${2:-$work/build}
if [ ! -f "$build/compile_commands.json" ]; then
  # One file a compile command: the check preprocesses only the files that can read a seam.
  if ! cmake -S "$project" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DHARROWIND_TESTS=OFF \
    -DHARROWIND_UNITY_LIBRARIES=OFF > "$work/configure.txt" 2>&1; then
    cat "$work/configure.txt"
    echo "FAIL: the game without the tests does not configure"
    exit 1
  fi
fi
python3 - "$project" "$build/compile_commands.json" "$work" <<'EOF'
import json, os, re, shlex, subprocess, sys

project, commands, work = sys.argv[1], sys.argv[2], sys.argv[3]
outside = ("tools/", "bench/", "tests/", "data/")
allowed = {"HARROWIND_RFA_PASSWORD"}
suspect = re.compile(r'getenv|"(?:HARROWIND|TINYPY)_|--developer-keys')
seam = re.compile(r'"((?:HARROWIND|TINYPY)_[A-Z0-9_]*)"|"(--developer-keys)"')
include = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def text(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def code(path):
    return re.sub(r"//[^\n]*", "", text(path))


def reads_seam(path):
    source = code(path)
    if suspect.search(source):
        return True
    for name in include.findall(source):
        header = os.path.join(project, name)
        if os.path.isfile(header) and suspect.search(code(header)):
            return True
    return False


entries = [e for e in json.load(open(commands))
           if e["file"].startswith(project + "/")
           and not os.path.relpath(e["file"], project).startswith(outside)]
if not any(e["file"].endswith("/app/main/WinMain.cpp") for e in entries):
    sys.exit("FAIL: the compile commands hold no game program (app/main/WinMain.cpp)")
found, read = [], 0
for n, entry in enumerate(entries):
    if not reads_seam(entry["file"]):
        continue
    words = shlex.split(entry["command"]) if "command" in entry else entry["arguments"]
    kept, skip = [], False
    for word in words:
        if skip:
            skip = False
        elif word == "-o":
            skip = True
        elif word != "-c":
            kept.append(word)
    out = os.path.join(work, "unit%d.i" % n)
    result = subprocess.run(kept + ["-E", "-P", "-o", out], cwd=entry["directory"], capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit("FAIL: %s does not preprocess:\n%s" % (entry["file"], result.stderr))
    read += 1
    for match in seam.finditer(text(out)):
        name = match.group(1) or match.group(2)
        if name not in allowed:
            found.append("%s reads the test seam %s" % (os.path.relpath(entry["file"], project), name))
for line in sorted(set(found)):
    print("FAIL: " + line)
if found:
    sys.exit(1)
print("the game without the tests reads no test seam (%d of %d units named an environment variable)"
      % (read, len(entries)))
EOF
