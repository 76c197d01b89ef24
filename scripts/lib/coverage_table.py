#!/usr/bin/env python3
"""Prints what the plays reached, from gcovr's JSON summary (--json-summary) of the program's code.

Usage: coverage_table.py SUMMARY ROOT   (ROOT is the checkout the summary's paths are relative to)

One row per module, largest first by lines: `tenvo/<module>` for tenvo/src/<module>/ (its
sub-folders stay in it), `vrx/<folder>` for vrx/src/core/<folder>/ (and vrx/src/<folder>/ beside
it, as vrx/global_new), `platform/<folder>`, `app/<folder>`, and `<layer>/(root)` for the sources
directly in a layer's root. Then a total for each layer (platform, engine, game and the program's
own app/) and for the whole program, the game's .cpp files of which no line ran, and the game's
.cpp files the summary does not list at all (not compiled into the program).
"""

import json
import os
import sys

# Layers: (name in the totals, row prefix, folder of its modules, relative to the root).
LAYERS = (
    ("platform", "platform", "platform"),
    ("engine", "vrx", "vrx/src/core"),
    ("game", "tenvo", "tenvo/src"),
    ("app", "app", "app"),
)
GAME_FOLDER = "tenvo/src"


class Tally:
    def __init__(self):
        self.files = 0
        self.functions = 0
        self.functions_run = 0
        self.lines = 0
        self.lines_run = 0

    def add(self, entry):
        self.files += 1
        self.functions += entry.get("function_total", 0)
        self.functions_run += entry.get("function_covered", 0)
        self.lines += entry.get("line_total", 0)
        self.lines_run += entry.get("line_covered", 0)


def percent(part, whole):
    return 100.0 * part / whole if whole else 0.0


def place_of(path):
    """(layer name, row name) of a source path relative to the root, or None outside the layers."""
    for layer, prefix, folder in LAYERS:
        if not path.startswith(folder + "/"):
            continue
        rest = path[len(folder) + 1:]
        if "/" in rest:
            return layer, prefix + "/" + rest.split("/", 1)[0]
        return layer, prefix + "/(root)"
    # Engine folders beside core/ (vrx/src/global_new/) and files directly in vrx/src/.
    if path.startswith("vrx/src/"):
        rest = path[len("vrx/src/"):]
        if "/" in rest:
            return "engine", "vrx/" + rest.split("/", 1)[0]
        return "engine", "vrx/(root)"
    return None


def game_sources(root):
    """Every .cpp file under tenvo/src/, relative to the root."""
    found = []
    for folder, _, names in os.walk(os.path.join(root, GAME_FOLDER)):
        for name in names:
            if name.endswith(".cpp"):
                found.append(os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/"))
    return sorted(found)


def row(name, tally):
    return (f"{name:<28} {tally.files:>5} {tally.functions_run:>7} / {tally.functions:<7} "
            f"{percent(tally.functions_run, tally.functions):5.1f} % {tally.lines_run:>8} / {tally.lines:<8} "
            f"{percent(tally.lines_run, tally.lines):5.1f} %")


def build_report(summary, root):
    modules = {}
    layers = {layer: Tally() for layer, _, _ in LAYERS}
    program = Tally()
    listed = set()
    never = []
    for entry in summary.get("files", []):
        path = entry["filename"].replace(os.sep, "/")
        if os.path.isabs(path):
            path = os.path.relpath(path, root).replace(os.sep, "/")
        place = place_of(path)
        if place is None:
            continue
        layer, module = place
        modules.setdefault(module, Tally()).add(entry)
        layers[layer].add(entry)
        program.add(entry)
        if path.startswith(GAME_FOLDER + "/") and path.endswith(".cpp"):
            listed.add(path)
            if entry.get("line_total", 0) > 0 and entry.get("line_covered", 0) == 0:
                never.append(path)
    missing = [path for path in game_sources(root) if path not in listed]

    header = f"{'module':<28} {'files':>5} {'functions reached':>25} {'lines reached':>29}"
    out = [header]
    for name, tally in sorted(modules.items(), key=lambda item: (-item[1].lines, item[0])):
        out.append(row(name, tally))
    out.append("")
    out.append("Totals")
    for layer, _, _ in LAYERS:
        out.append(row(layer, layers[layer]))
    out.append(row("program", program))
    out.append("")
    out.append(f"Game sources never reached: {len(never)}")
    out.extend("  " + path for path in sorted(never))
    out.append(f"Game sources not in the program: {len(missing)}")
    out.extend("  " + path for path in missing)
    return "\n".join(out) + "\n"


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    with open(argv[1], encoding="utf-8") as source:
        summary = json.load(source)
    sys.stdout.write(build_report(summary, argv[2]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
