#!/usr/bin/env python3
"""The program starts over its own sample content without missing any file it names itself.

Runs the built program (its path is the first argument) for a moment with its user folder in a
temporary directory, as scripts/run does, and reads what it logged.
"""

import os
import subprocess
import sys
import tempfile
import unittest

PROGRAM = None


class ProgramStartupTest(unittest.TestCase):
    def test_start_up_finds_every_file_it_loads_by_name(self):
        with tempfile.TemporaryDirectory() as saved_games:
            env = dict(os.environ)
            env["VRX_SAVED_GAMES_DIR"] = saved_games
            env["VRX_WINDOW_CLOSE_AFTER_SECONDS"] = "1.5"
            result = subprocess.run([PROGRAM], cwd=os.path.dirname(PROGRAM), env=env, capture_output=True,
                                    text=True, timeout=300, check=False)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        log = result.stderr
        self.assertIn("Frames run:", result.stdout)
        for missing in ("file not found", "UIレイアウトがロードできませんでした", "UIレイアウトが生成できませんでした",
                        "ClearTexture", "VFXのロードに失敗しました"):
            self.assertNotIn(missing, log, log)


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
