#!/usr/bin/env python3
"""The fault lists of scripts/mutate.sh, and the file operations it does with them.

  faults.py faults FILE [PATTERN...]   prints "INDEX<TAB>FILE<TAB>TITLE" of the faults whose title
                                       or file matches one of the extended regular expressions
                                       (every fault when none is given)
  faults.py show FILE INDEX            prints the fault's "equivalent:" reason (or nothing)
  faults.py apply FILE INDEX TREE      puts the fault in TREE; exit 3: its snippet is not in the
                                       file, 4: it stands there more than once
  faults.py sync SOURCE TREE           makes TREE hold the files named (NUL-separated) on standard
                                       input as they are in SOURCE, rewriting only those whose
                                       content differs, and removes the others (but TREE's build/
                                       and its npm packages)

A list: a fault is a line "fault: TITLE", a line "file: PATH", an optional line
"equivalent: WHY", then the lines of the snippet, each with a leading "-", and the lines that
replace it, each with a leading "+" (none: the snippet is deleted). Whole lines, as a diff shows
them. Lines starting with "#" and blank lines between faults are ignored.
"""
import os
import re
import shutil
import sys

# Folders of a copy that sync leaves alone: its build and the npm packages installed there.
KEPT_FOLDERS = ("build", "tests/web/node_modules", "tests/mutants/node_modules")


def parse(path):
    """The faults of a list, in order: dicts of title, file, equivalent, old and new lines."""
    faults, current = [], None
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.rstrip("\n")
            if line.startswith("fault: "):
                current = {"title": line[7:].strip(), "file": None, "equivalent": "",
                           "old": [], "new": [], "line": number}
                faults.append(current)
            elif current is None or line.startswith("#") or not line.strip():
                if current is not None and (current["old"] or current["new"]):
                    current = None
            elif line.startswith("file: "):
                current["file"] = line[6:].strip()
            elif line.startswith("equivalent: "):
                current["equivalent"] = line[12:].strip()
            elif line.startswith("-"):
                current["old"].append(line[1:])
            elif line.startswith("+"):
                current["new"].append(line[1:])
            else:
                sys.exit(f"{path}:{number}: not part of a fault: {line}")
    for fault in faults:
        if not fault["file"] or not fault["old"]:
            sys.exit(f"{path}:{fault['line']}: a fault needs a file and a snippet")
    return faults


def format_fault(title, file, old, new, equivalent=""):
    """One fault written as a list holds it (old and new: lists of whole lines)."""
    lines = [f"fault: {title}", f"file: {file}"]
    if equivalent:
        lines.append(f"equivalent: {equivalent}")
    lines += ["-" + line for line in old] + ["+" + line for line in new]
    return "\n".join(lines) + "\n"


def apply(fault, tree):
    """Puts the fault in TREE: 0, or 3 (snippet not found) or 4 (found more than once)."""
    path = os.path.join(tree, fault["file"])
    try:
        with open(path, encoding="utf-8") as f:
            text = f.read()
    except OSError:
        return 3
    old = "\n".join(fault["old"]) + "\n"
    new = "\n".join(fault["new"]) + "\n" if fault["new"] else ""
    count = text.count(old)
    if count != 1:
        return 3 if count == 0 else 4
    with open(path, "w", encoding="utf-8") as f:
        f.write(text.replace(old, new))
    return 0


def sync(source, tree, names):
    wanted = set(names)
    for folder, subfolders, files in os.walk(tree):
        here = os.path.relpath(folder, tree)
        subfolders[:] = [d for d in subfolders
                         if os.path.normpath(os.path.join(here, d)) not in KEPT_FOLDERS]
        for name in files:
            relative = os.path.normpath(os.path.join(here, name))
            if relative not in wanted:
                os.remove(os.path.join(folder, name))
    for name in names:
        src = os.path.join(source, name)
        if not os.path.isfile(src):
            continue
        dst = os.path.join(tree, name)
        with open(src, "rb") as f:
            data = f.read()
        if os.path.isfile(dst) and not os.path.islink(dst):
            with open(dst, "rb") as f:
                if f.read() == data:
                    continue
        os.makedirs(os.path.dirname(dst), exist_ok=True)
        if os.path.lexists(dst):
            os.remove(dst)
        with open(dst, "wb") as f:
            f.write(data)
        shutil.copymode(src, dst)


def main(argv):
    if len(argv) < 3 or argv[1] not in ("faults", "show", "apply", "sync"):
        sys.exit(__doc__.strip())
    command = argv[1]
    if command == "faults":
        chosen = [re.compile(p) for p in argv[3:]]
        for i, fault in enumerate(parse(argv[2])):
            text = fault["title"] + " " + fault["file"]
            if not chosen or any(p.search(text) for p in chosen):
                print(f"{i}\t{fault['file']}\t{fault['title']}")
    elif command == "show":
        print(parse(argv[2])[int(argv[3])]["equivalent"])
    elif command == "apply":
        sys.exit(apply(parse(argv[2])[int(argv[3])], argv[4]))
    else:
        sync(argv[2], argv[3], [n for n in sys.stdin.read().split("\0") if n])


if __name__ == "__main__":
    main(sys.argv)
