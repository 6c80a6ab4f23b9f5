#!/usr/bin/env python3
"""Checks the layer order of the libraries against every #include of their sources.

Usage: scripts/check-layers.py [root]   (default: this checkout)

HARROWIND_FOLDERS in the root CMakeLists.txt lists the libraries, lowest first. A library's files may
include headers of their own library, of the libraries listed before it, and of the libraries of their
parent folders. The DEPS of a library's harrowind_library() call name exactly the project libraries listed
before it that its files include, so its link needs nothing it does not declare and declares nothing it
does not use. Tests, tools and benchmarks may include anything and are not read.

Prints each offending include as "file:line: ..." and exits 1; exits 0 when every include keeps the order.
"""

import os
import re
import subprocess
import sys

SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cpp")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def read_folders(root):
    with open(os.path.join(root, "CMakeLists.txt"), encoding="utf-8") as f:
        text = f.read()
    match = re.search(r"set\(\s*HARROWIND_FOLDERS\b(.*?)\)", text, re.S)
    if not match:
        sys.exit("check-layers: no HARROWIND_FOLDERS list in CMakeLists.txt")
    return re.sub(r"#[^\n]*", "", match.group(1)).split()


def read_library(root, folder):
    """The library name, the DEPS tokens and the FOLDERS tokens (other source folders built into it) of a
    folder's harrowind_library() call, or None."""
    path = os.path.join(root, folder, "CMakeLists.txt")
    if not os.path.exists(path):
        return None
    with open(path, encoding="utf-8") as f:
        text = re.sub(r"#[^\n]*", "", f.read())
    match = re.search(r"harrowind_library\(\s*([^\s)]+)(.*?)\)", text, re.S)
    if not match:
        return None
    deps, extra, section = set(), [], None
    for token in match.group(2).split():
        if token in ("DEPS", "SOURCES", "FOLDERS"):
            section = token
        elif section == "DEPS":
            deps.add(token)
        elif section == "FOLDERS":
            extra.append(token.strip("/"))
    return match.group(1), deps, extra


def source_files(root):
    try:
        top = subprocess.run(["git", "-C", root, "rev-parse", "--show-toplevel"], capture_output=True, text=True)
        if top.returncode == 0 and os.path.realpath(top.stdout.strip()) == os.path.realpath(root):
            listed = subprocess.run(["git", "-C", root, "ls-files", "--cached", "--others", "--exclude-standard"],
                                    capture_output=True, text=True, check=True)
            return [p for p in listed.stdout.splitlines() if p.endswith(SOURCE_SUFFIXES)]
    except OSError:
        pass
    found = []
    for folder, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if not d.startswith(".") and not (folder == root and d == "build")]
        for name in files:
            if name.endswith(SOURCE_SUFFIXES):
                found.append(os.path.relpath(os.path.join(folder, name), root))
    return found


def owner(path, folders, built_into=None):
    """The library folder a project path belongs to: the longest listed folder holding it, where a
    source folder that a library names in FOLDERS stands for that library."""
    best, best_length = None, -1
    for folder, library in [(f, f) for f in folders] + list((built_into or {}).items()):
        if path.startswith(folder + "/") and len(folder) > best_length:
            best, best_length = library, len(folder)
    return best


def is_ancestor(folder, of):
    return of.startswith(folder + "/")


def resolve(root, including, kind, name):
    """The project path an include names, or None for a header from outside the project."""
    candidates = [os.path.join(os.path.dirname(including), name)] if kind == '"' else []
    candidates.append(name)
    for candidate in candidates:
        path = os.path.normpath(candidate)
        if not path.startswith("..") and os.path.isfile(os.path.join(root, path)):
            return path
    return None


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    folders = read_folders(root)
    order = {folder: index for index, folder in enumerate(folders)}
    libraries = {folder: read_library(root, folder) for folder in folders}
    built_into = {extra: folder for folder, library in libraries.items() if library for extra in library[2]}

    problems = []
    used = {folder: set() for folder in folders}
    files = checked = 0
    for path in sorted(source_files(root)):
        source = owner(path, folders, built_into)
        if source is None:
            continue
        files += 1
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            lines = f.readlines()
        for number, line in enumerate(lines, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            header = resolve(root, path, match.group(1), match.group(2))
            target = owner(header, folders, built_into) if header else None
            if target is None or target == source:
                continue
            checked += 1
            where = f"{path}:{number}: {source} includes {match.group(2)}"
            if order[target] > order[source]:
                if not is_ancestor(target, source):
                    problems.append(f"{where} of {target}, which comes after it in HARROWIND_FOLDERS")
                continue
            used[source].add(target)
            own, theirs = libraries[source], libraries[target]
            if own and theirs and theirs[0] not in own[1]:
                problems.append(f"{where}, but the DEPS of {own[0]} do not declare {theirs[0]}")

    names = {library[0]: folder for folder, library in libraries.items() if library}
    for folder, library in libraries.items():
        if not library:
            continue
        for dep in sorted(library[1]):
            if dep in names and names[dep] not in used[folder]:
                problems.append(f"{folder}/CMakeLists.txt: the DEPS of {library[0]} declare {dep}, "
                                f"which none of its files include")

    for problem in problems:
        print(f"check-layers: {problem}")
    if problems:
        return 1
    print(f"check-layers: {checked} includes across libraries in {files} files keep the layer order")
    return 0


if __name__ == "__main__":
    sys.exit(main())
