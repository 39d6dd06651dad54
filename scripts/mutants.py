#!/usr/bin/env python3
"""Generated mutants of C++ sources, as a fault list for scripts/mutate.sh.

  scripts/mutants.py [--per-file N | --per-folder N] [--seed S] [--equivalent FILE] [PATH...]

Finds, in each C++ file under the PATHs (folders or files; none: the default list below), the
places where a small mistake fits: an operator swapped, a constant off by one, a condition
negated, a statement left out; picks N of them per file (default 3) with a generator seeded by S
and the file's path, so that the same sources give the same sample and a file's sample does not
depend on the others; and prints them in the format of scripts/faults.txt, titled
"FILE:LINE: KIND: OLD -> NEW". --per-folder N instead picks N in each folder, spread over its
files: the files are dealt the N in turn, in an order seeded by S and the folder, so that a folder
of many files and one of few give samples of the same size. A mutant that FILE (default scripts/equivalent_mutants.txt) judges
equivalent (the same file name, line and replacement there) carries its reason.

The source is read as clang-format leaves it: binary operators stand between spaces, template
brackets and declarators do not, so the text alone tells an operator from the rest. Comments,
string and character literals and preprocessor lines are never mutated.
"""
import argparse
import os
import random
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import faults  # noqa: E402

# The C++ that generated mutants test by default: everything outside the demo's own rooms
# (demo/, vga/, geom/, raster/, which the planted faults and goldens cover). Folders that are not
# there are passed over, so the list may name where sources are moving to.
DEFAULT_PATHS = ["machine/model", "host", "inspector", "media", "cli", "tools"]
CXX_SUFFIXES = (".cpp", ".hpp", ".h", ".cc")
# The browser code and the page's server (Stryker mutates these: tests/mutants/stryker.sh).
JS_SUFFIXES = (".js", ".mjs")

# Binary operators as clang-format writes them (a space either side), with what each becomes.
OPERATORS = {
    " < ": [" <= ", " >= "], " <= ": [" < ", " > "], " > ": [" >= ", " <= "],
    " >= ": [" > ", " < "], " == ": [" != "], " != ": [" == "],
    " + ": [" - "], " - ": [" + "], " * ": [" / "], " / ": [" * "], " % ": [" / "],
    " & ": [" | "], " | ": [" & "], " ^ ": [" | "], " << ": [" >> "], " >> ": [" << "],
    " && ": [" || "], " || ": [" && "],
    " += ": [" -= "], " -= ": [" += "], " |= ": [" &= "], " &= ": [" |= "],
    " <<= ": [" >>= "], " >>= ": [" <<= "],
}
OPERATOR_RE = re.compile("|".join(re.escape(op) for op in sorted(OPERATORS, key=len, reverse=True)))
INCREMENT_RE = re.compile(r"\+\+|--")
INTEGER_RE = re.compile(r"(?<![\w.'])(0[xX][0-9A-Fa-f']+|[0-9][0-9']*)([uUlL]*)(?![\w.'])")
BOOL_RE = re.compile(r"\b(true|false)\b")
PURE_RE = re.compile(r"\)(?: const)?(?: override)? = 0;")
CONDITION_RE = re.compile(r"\b(if|while) \(")
NEGATION_RE = re.compile(r"(?<![\w)\]!=])!(?!=)")
# A statement that stands on its own line: a call, an assignment or a step of a variable, a
# break or continue. Declarations (a type then a name) do not match.
STATEMENT_RE = re.compile(
    r"^\s*(?:(?:break|continue);|(?!return\b|const\b|auto\b|static\b|using\b|case\b|delete\b)"
    r"[A-Za-z_][\w:.\->\[\]]*(?:\(.*\)|\s*(?:[-+*/|&^]|<<|>>)?=\s.*|\+\+|--);)\s*$")


def masked(lines):
    """The lines with comments, literals and preprocessor lines blanked (same lengths)."""
    out, in_comment, in_directive = [], False, False
    for line in lines:
        chars, i, n = list(line), 0, len(line)
        if in_directive or (not in_comment and line.lstrip().startswith("#")):
            in_directive = line.endswith("\\")
            out.append(" " * n)
            continue
        quote = None
        while i < n:
            c = line[i]
            if in_comment:
                if line.startswith("*/", i):
                    chars[i] = chars[i + 1] = " "
                    in_comment = False
                    i += 2
                    continue
                chars[i] = " "
            elif quote:
                chars[i] = " "
                if c == "\\" and i + 1 < n:
                    chars[i + 1] = " "
                    i += 1
                elif c == quote:
                    quote = None
            elif line.startswith("//", i):
                for j in range(i, n):
                    chars[j] = " "
                break
            elif line.startswith("/*", i):
                chars[i] = chars[i + 1] = " "
                in_comment = True
                i += 2
                continue
            elif c in "\"'" and not (c == "'" and i > 0 and line[i - 1].isalnum()):
                quote = c
                chars[i] = " "
            i += 1
        out.append("".join(chars))
    return out


def integer_changes(text, suffix):
    digits = text.replace("'", "")
    if digits.lower().startswith("0x"):
        width, upper = len(digits) - 2, digits[2:] != digits[2:].lower()
        value = int(digits, 16)
        spell = lambda v: digits[:2] + format(v, f"0{width}{'X' if upper else 'x'}")
    elif len(digits) > 1 and digits.startswith("0"):
        value, spell = int(digits, 8), lambda v: "0" + format(v, "o")
    else:
        value, spell = int(digits), str
    changes = [value + 1] + ([value - 1] if value > 0 else [])
    return [spell(v) + suffix for v in changes]


def balanced_end(text, start):
    """Index of the parenthesis that closes the one at START, or -1 if not on this line."""
    depth = 0
    for i in range(start, len(text)):
        if text[i] == "(":
            depth += 1
        elif text[i] == ")":
            depth -= 1
            if depth == 0:
                return i
    return -1


def sites(line, plain):
    """(kind, new line) for each mutant of one line; PLAIN is the line with literals masked."""
    found = []

    def replace(start, end, new, kind):
        found.append((kind, line[:start] + new + line[end:]))

    for m in OPERATOR_RE.finditer(plain):
        if m.group() in (" + ", " - ") and (line[m.start() - 1:m.start()] == '"' or
                                            line[m.end():m.end() + 1] == '"'):
            continue  # a string joined: minus does not build
        for new in OPERATORS[m.group()]:
            replace(m.start(), m.end(), new, "operator")
    for m in INCREMENT_RE.finditer(plain):
        replace(m.start(), m.end(), "--" if m.group() == "++" else "++", "operator")
    pure = PURE_RE.search(plain)
    for m in INTEGER_RE.finditer(plain):
        if pure and m.start() == pure.end() - 2:
            continue  # "= 0" of a pure virtual function
        for new in integer_changes(m.group(1), m.group(2)):
            replace(m.start(), m.end(), new, "constant")
    for m in BOOL_RE.finditer(plain):
        replace(m.start(), m.end(), "false" if m.group() == "true" else "true", "constant")
    for m in CONDITION_RE.finditer(plain):
        open_paren = m.end() - 1
        close = balanced_end(plain, open_paren)
        if close > 0:
            condition = line[open_paren + 1:close]
            replace(open_paren + 1, close, f"!({condition})", "condition")
    for m in NEGATION_RE.finditer(plain):
        replace(m.start(), m.end(), "", "condition")
    if STATEMENT_RE.match(plain):
        found.append(("statement", None))
    return found


def statement_starts(plain, number):
    """Whether line NUMBER begins a statement (the line before it ends one, or opens a block)."""
    for k in range(number - 1, -1, -1):
        before = plain[k].strip()
        if before:
            return before.endswith((";", "{", "}", ":"))
    return True


def unique_snippet(lines, number):
    """The first line of the shortest run of lines ending at NUMBER that the file holds once."""
    text = "\n".join(lines) + "\n"
    for first in range(number, max(-1, number - 6), -1):
        snippet = "\n".join(lines[first:number + 1]) + "\n"
        if text.count(snippet) == 1:
            return first
    return None


def file_mutants(root, path, per_file, seed):
    with open(os.path.join(root, path), encoding="utf-8") as f:
        lines = f.read().split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    plain = masked(lines)
    by_kind = {}
    for number, (line, visible) in enumerate(zip(lines, plain)):
        for kind, new in sites(line, visible):
            if kind == "statement" and not statement_starts(plain, number):
                continue
            by_kind.setdefault(kind, []).append((number, new))
    generator = random.Random(f"{seed}:{path}")
    kinds = sorted(by_kind)
    generator.shuffle(kinds)
    for kind in kinds:
        generator.shuffle(by_kind[kind])
    chosen = []
    while len(chosen) < per_file and any(by_kind.values()):
        for kind in kinds:
            if by_kind[kind] and len(chosen) < per_file:
                number, new = by_kind[kind].pop()
                first = unique_snippet(lines, number)
                if first is not None:
                    chosen.append((kind, number, first, new))
    for kind, number, first, new in sorted(chosen, key=lambda c: c[1]):
        old = lines[first:number + 1]
        replacement = lines[first:number] + ([] if new is None else [new])
        yield kind, number + 1, old, replacement


def source_files(root, paths, suffixes):
    for path in paths:
        full = os.path.join(root, path)
        if os.path.isfile(full):
            if path.endswith(suffixes):
                yield os.path.normpath(path)
            continue
        for folder, subfolders, files in os.walk(full):
            subfolders[:] = sorted(d for d in subfolders if d != "node_modules")
            for name in sorted(files):
                if name.endswith(suffixes):
                    yield os.path.relpath(os.path.join(folder, name), root)


def folder_quotas(paths, per_folder, seed):
    """(path, count) for each file: PER_FOLDER mutants of each folder dealt over its files."""
    folders = {}
    for path in paths:
        folders.setdefault(os.path.dirname(path), []).append(path)
    quotas = {}
    for folder, files in folders.items():
        order = sorted(files)
        random.Random(f"{seed}:{folder}/").shuffle(order)
        for i in range(per_folder):
            quotas[order[i % len(order)]] = quotas.get(order[i % len(order)], 0) + 1
    return [(path, quotas.get(path, 0)) for path in paths]


def javascript_lines(root, path, per_file, seed):
    """N lines of code of a JavaScript file, seeded as the C++ sample is (1-based, in order)."""
    with open(os.path.join(root, path), encoding="utf-8") as f:
        lines = f.read().split("\n")
    plain = masked(lines)
    code = [n for n, text in enumerate(plain, 1)
            if re.search(r"[\w]", text) and not re.match(r"\s*(import|export \{)\b", text)]
    generator = random.Random(f"{seed}:{path}")
    return sorted(generator.sample(code, min(per_file, len(code))))


def equivalents(path):
    """(file name, old line, new line) -> reason, from a fault list of judged mutants."""
    judged = {}
    if path and os.path.exists(path):
        for fault in faults.parse(path):
            old, new = fault["old"][-1].strip(), (fault["new"] or [""])[-1].strip()
            if len(fault["new"]) < len(fault["old"]):
                new = ""
            judged[(os.path.basename(fault["file"]), old, new)] = fault["equivalent"]
    return judged


def change_of(was, now, context=24):
    """The change of a line, as "OLD -> NEW" around where the two differ."""
    was, now = " ".join(was.split()), " ".join(now.split())
    if not now:
        return (was if len(was) <= 2 * context + 20 else was[:2 * context + 17] + "...") + \
            " -> (deleted)"
    first = 0
    while first < min(len(was), len(now)) and was[first] == now[first]:
        first += 1
    tail = 0
    while tail < min(len(was), len(now)) - first and was[-1 - tail] == now[-1 - tail]:
        tail += 1
    start = max(0, first - context)

    def window(text):
        end = min(len(text), len(text) - tail + context)
        return ("..." if start > 0 else "") + text[start:end] + ("..." if end < len(text) else "")

    return f"{window(was)} -> {window(now)}"


def stryker_summary(report, minutes, judged):
    """Stryker's JSON report as mutate.sh sums up its own: survivors named, a table per folder."""
    import json
    with open(report, encoding="utf-8") as f:
        files = json.load(f)["files"]
    rows, survivors = {}, 0
    print("stryker: results")
    for path, entry in sorted(files.items()):
        lines = entry["source"].split("\n")
        folder = os.path.dirname(path)
        row = rows.setdefault(folder, {"run": 0, "caught": 0, "equivalent": 0, "survived": 0,
                                       "other": 0})
        for mutant in sorted(entry["mutants"], key=lambda m: (m["location"]["start"]["line"],
                                                               m["location"]["start"]["column"])):
            start, end = mutant["location"]["start"], mutant["location"]["end"]
            was = lines[start["line"] - 1]
            after = lines[end["line"] - 1][end["column"] - 1:]
            now = was[:start["column"] - 1] + mutant.get("replacement", "") + after
            status = mutant["status"]
            row["run"] += 1
            if status in ("Killed", "Timeout"):
                row["caught"] += 1
                continue
            if status not in ("Survived", "NoCoverage"):
                row["other"] += 1
                print(f"  {status:22} {path}:{start['line']}: {mutant['mutatorName']}")
                continue
            reason = judged.get((os.path.basename(path), was.strip(), now.strip()), "")
            row["equivalent" if reason else "survived"] += 1
            survivors += 0 if reason else 1
            label = "SURVIVED (equivalent)" if reason else "SURVIVED"
            print(f"  {label:22} {path}:{start['line']}: {mutant['mutatorName']}: "
                  f"{change_of(was, now)}" + (f"\n      {reason}" if reason else ""))
    total = {k: sum(r[k] for r in rows.values()) for k in ("run", "caught", "equivalent")}
    print(f"stryker: {total['caught']} of {total['run']} caught, {total['equivalent']} judged "
          f"equivalent, {survivors} not caught ({minutes} min)")
    print(f"  {'folder':24} {'run':>5} {'caught':>7} {'equivalent':>11} {'survived':>9} "
          f"{'not built':>10}")
    for folder, r in sorted(rows.items()):
        print(f"  {folder:24} {r['run']:5} {r['caught']:7} {r['equivalent']:11} "
              f"{r['survived']:9} {r['other']:10}")
    return 1 if survivors else 0


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.dirname(here)
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--per-file", type=int, default=3)
    parser.add_argument("--per-folder", type=int, default=0,
                        help="N mutants per folder, dealt over its files (instead of --per-file)")
    parser.add_argument("--seed", default="1")
    parser.add_argument("--equivalent", default=os.path.join(here, "equivalent_mutants.txt"))
    parser.add_argument("--javascript", action="store_true",
                        help="print the sampled lines of the JavaScript files as FILE:LINE-LINE")
    parser.add_argument("--stryker-report", metavar="JSON",
                        help="sum up Stryker's report as mutate.sh sums up its mutants")
    parser.add_argument("--minutes", default="?", help="the run's time, for --stryker-report")
    parser.add_argument("paths", nargs="*")
    args = parser.parse_args()
    if args.stryker_report:
        sys.exit(stryker_summary(args.stryker_report, args.minutes, equivalents(args.equivalent)))
    paths = args.paths or [p for p in DEFAULT_PATHS if os.path.exists(os.path.join(root, p))]
    if args.javascript:
        for path in source_files(root, paths, JS_SUFFIXES):
            for number in javascript_lines(root, path, args.per_file, args.seed):
                print(f"{path}:{number}-{number}")
        return
    judged = equivalents(args.equivalent)
    size = f"--per-folder {args.per_folder}" if args.per_folder else f"--per-file {args.per_file}"
    print("# Generated by scripts/mutants.py "
          f"{size} --seed {args.seed} {' '.join(args.paths)}".rstrip())
    files = list(source_files(root, paths, CXX_SUFFIXES))
    counts = folder_quotas(files, args.per_folder, args.seed) if args.per_folder else \
        [(path, args.per_file) for path in files]
    for path, count in counts:
        for kind, number, old, new in file_mutants(root, path, count, args.seed):
            was = old[-1]
            now = new[-1] if len(new) == len(old) else ""
            change = change_of(was, now)
            reason = judged.get((os.path.basename(path), was.strip(), now.strip()), "")
            print()
            print(faults.format_fault(f"line {number}: {kind}: {change}", path, old, new,
                                      reason), end="")


if __name__ == "__main__":
    main()
