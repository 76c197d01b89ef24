#!/usr/bin/env python3
"""Tests of scripts/lib/coverage_table.py over a small gcovr summary and game tree written here."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "lib"))
import coverage_table  # noqa: E402


def entry(path, functions, functions_run, lines, lines_run):
    return {"filename": path, "function_total": functions, "function_covered": functions_run,
            "line_total": lines, "line_covered": lines_run}


SUMMARY = {"files": [
    # A game module with sub-folders, one of its sources never reached.
    entry("tenvo/src/fieldmap/actors/fieldmap_fog_actor.cpp", 4, 0, 40, 0),
    entry("tenvo/src/fieldmap/player/fieldmap_player.cpp", 10, 8, 100, 80),
    entry("tenvo/src/fieldmap/player/fieldmap_player.h", 2, 2, 6, 6),
    # A second game module, smaller.
    entry("tenvo/src/shop/shop_menu.cpp", 5, 5, 50, 25),
    # The engine: a framework folder and global_new beside core/.
    entry("vrx/src/core/memory/vrx_memory.cpp", 6, 3, 60, 30),
    entry("vrx/src/global_new/vrx_global_new.cpp", 2, 2, 10, 10),
    # The platform's root and one of its folders, and the program.
    entry("platform/plat_file.cpp", 3, 3, 30, 30),
    entry("platform/d3d11/d3d11_device.cpp", 4, 1, 20, 5),
    entry("app/main.cpp", 1, 1, 5, 5),
    # Outside the program's code: never in the table.
    entry("tools/table_writer/table_writer.cpp", 9, 9, 90, 90),
]}

GAME_TREE = (
    "tenvo/src/fieldmap/actors/fieldmap_fog_actor.cpp",
    "tenvo/src/fieldmap/player/fieldmap_player.cpp",
    "tenvo/src/fieldmap/player/fieldmap_player.h",
    "tenvo/src/shop/shop_menu.cpp",
    # Compiled into nothing: absent from the summary.
    "tenvo/src/shop/shop_unused.cpp",
)


class CoverageTableTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        for path in GAME_TREE:
            full = os.path.join(self.folder.name, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            open(full, "w").close()
        self.lines = coverage_table.build_report(SUMMARY, self.folder.name).splitlines()

    def tearDown(self):
        self.folder.cleanup()

    def row(self, name):
        found = [line for line in self.lines if line.split()[:1] == [name]]
        self.assertEqual(len(found), 1, f"one row named {name} in:\n" + "\n".join(self.lines))
        return found[0].split()

    def test_modules_gather_their_sub_folders_and_sort_by_lines(self):
        # files, functions run / total, per cent, lines run / total, per cent
        self.assertEqual(self.row("tenvo/fieldmap")[1:], ["3", "10", "/", "16", "62.5", "%", "86", "/", "146", "58.9", "%"])
        self.assertEqual(self.row("tenvo/shop")[1:], ["1", "5", "/", "5", "100.0", "%", "25", "/", "50", "50.0", "%"])
        self.assertEqual(self.row("vrx/memory")[8:10], ["/", "60"])
        self.assertEqual(self.row("vrx/global_new")[8:10], ["/", "10"])
        self.assertEqual(self.row("platform/(root)")[8:10], ["/", "30"])
        self.assertEqual(self.row("platform/d3d11")[8:10], ["/", "20"])
        self.assertEqual(self.row("app/(root)")[8:10], ["/", "5"])
        modules = [line.split()[0] for line in self.lines[1:self.lines.index("")]]
        self.assertEqual(modules, ["tenvo/fieldmap", "vrx/memory", "tenvo/shop", "platform/(root)",
                                   "platform/d3d11", "vrx/global_new", "app/(root)"])
        self.assertFalse(any("tools" in line for line in self.lines))

    def test_layer_and_program_totals(self):
        self.assertEqual(self.row("game")[7:10], ["111", "/", "196"])
        self.assertEqual(self.row("engine")[7:10], ["40", "/", "70"])
        self.assertEqual(self.row("platform")[7:10], ["35", "/", "50"])
        self.assertEqual(self.row("app")[7:10], ["5", "/", "5"])
        self.assertEqual(self.row("program")[1:10], ["9", "25", "/", "37", "67.6", "%", "191", "/", "321"])

    def test_lists_of_game_sources_never_reached_and_not_in_the_program(self):
        never = self.lines.index("Game sources never reached: 1")
        self.assertEqual(self.lines[never + 1], "  tenvo/src/fieldmap/actors/fieldmap_fog_actor.cpp")
        absent = self.lines.index("Game sources not in the program: 1")
        self.assertEqual(self.lines[absent + 1:], ["  tenvo/src/shop/shop_unused.cpp"])


if __name__ == "__main__":
    unittest.main()
