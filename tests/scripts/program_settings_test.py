#!/usr/bin/env python3
"""The program reads "setting.json" from its user folder at start and writes it back at shut-down,
unless it could not read it, or the folder's path is too long for it to be read back.

Runs the built program (its path is the first argument) for a moment with its user folder in a
temporary directory, as scripts/run does.
"""

import json
import os
import re
import subprocess
import sys
import tempfile
import unittest

PROGRAM = None


def run_program(saved_games, seconds=1.0):
    env = dict(os.environ)
    env["VRX_SAVED_GAMES_DIR"] = saved_games
    env["VRX_WINDOW_CLOSE_AFTER_SECONDS"] = str(seconds)
    return subprocess.run([PROGRAM], cwd=os.path.dirname(PROGRAM), env=env, capture_output=True,
                          text=True, timeout=300, check=False)


class ProgramSettingsTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.saved_games = self.folder.name
        self.path = os.path.join(self.saved_games, "Vesmar", "Quellmarch", "setting.json")

    def tearDown(self):
        self.folder.cleanup()

    def run_and_read(self):
        result = run_program(self.saved_games)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        with open(self.path, encoding="utf-8") as file:
            return json.load(file)

    def test_the_settings_of_the_file_are_kept_and_written_whole(self):
        os.makedirs(os.path.dirname(self.path))
        with open(self.path, "w", encoding="utf-8") as file:
            json.dump({"Graphics": {"window_mode": 1, "vsync": False, "hdr_ui_brightness": 0.5},
                       "KeyConfig": {"Ver": 100, "dash": {"key": 42, "key_sub": 97}}}, file)
        settings = self.run_and_read()
        self.assertEqual(settings["Graphics"]["window_mode"], 1)
        self.assertFalse(settings["Graphics"]["vsync"])
        self.assertEqual(settings["Graphics"]["hdr_ui_brightness"], 0.5)
        self.assertEqual(settings["KeyConfig"]["dash"], {"key": 42, "key_sub": 97})
        # Written back whole: the bindings the file did not hold are there with their defaults.
        self.assertEqual(settings["KeyConfig"]["Ver"], 100)
        self.assertEqual(settings["KeyConfig"]["field_attack"], {"key": 15})

    def frame_rate_limit_in_force(self, seconds):
        # On a busy machine start-up can take the whole run and no frame is drawn: the run is
        # repeated for longer then, as the limit is only reported for a run that drew frames.
        for attempt_seconds in (seconds, seconds * 4, seconds * 16):
            result = run_program(self.saved_games, attempt_seconds)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            match = re.search(r"^Frames run: [1-9]\d*, .*frame rate limit: (\d+)", result.stdout, re.MULTILINE)
            if match is not None:
                return int(match.group(1))
        self.fail(result.stdout)

    def test_a_frame_rate_limit_of_zero_is_no_limit_and_stays_zero(self):
        # The default pacing first, with the file a first run writes (limit 60). A run that ends
        # before loading has finished still has the start-up rate of 20 in force.
        paced = (20, 60)
        self.assertIn(self.frame_rate_limit_in_force(1.0), paced)
        with open(self.path, encoding="utf-8") as file:
            settings = json.load(file)
        settings["Graphics"]["frame_rate_limit"] = 0
        with open(self.path, "w", encoding="utf-8") as file:
            json.dump(settings, file)
        # No limit of the player's is not a limit of 0 (or 1) frames a second: the run keeps the
        # default pacing. The limit is read from the run's report, not from a count of frames,
        # which depends on how busy the machine is.
        self.assertIn(self.frame_rate_limit_in_force(1.0), paced)
        with open(self.path, encoding="utf-8") as file:
            self.assertEqual(json.load(file)["Graphics"]["frame_rate_limit"], 0)

    def test_a_hand_edited_file_it_cannot_read_survives_the_run(self):
        os.makedirs(os.path.dirname(self.path))
        broken = '{"Graphics": {"window_mode": 1, "vsync": fals}}\n'
        with open(self.path, "w", encoding="utf-8") as file:
            file.write(broken)
        result = run_program(self.saved_games)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        with open(self.path, encoding="utf-8") as file:
            self.assertEqual(file.read(), broken)
        self.assertIn("The settings file could not be read and is left as it is: " + self.path, result.stderr)

    def test_a_user_folder_too_long_to_read_from_is_refused_once_and_nothing_is_written(self):
        saved_games = os.path.join(self.saved_games, *(letter * 200 for letter in "abc"))
        os.makedirs(saved_games)
        path = os.path.join(saved_games, "Vesmar", "Quellmarch", "setting.json")
        refusal = ("The settings file is neither read nor saved: its path is longer than 511 bytes: " + path)
        # A busy machine may spend the whole run starting up: the run is repeated for longer then,
        # since the refusal must not stop the frames.
        for seconds in (1.0, 4.0, 16.0):
            result = run_program(saved_games, seconds)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            self.assertEqual(result.stderr.count(refusal), 1, result.stderr)
            self.assertFalse(os.path.exists(path))
            if re.search(r"Frames run: [1-9]", result.stdout) is not None:
                return
        self.fail(result.stdout)

    def test_a_first_run_writes_the_defaults(self):
        settings = self.run_and_read()
        self.assertEqual(settings["Graphics"]["window_mode"], 2)
        self.assertEqual(settings["KeyConfig"]["decide"], {"key": 15, "key_sub": 105})


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
