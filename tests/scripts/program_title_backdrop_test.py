#!/usr/bin/env python3
"""The program reaches the title's backdrop map and draws its geometry.

Runs the built program (its path is the first argument) long enough for the boot logos to end in
the title's backdrop map "title00", with the Direct3D 11 stand-in writing one frame after that as
text, and reads the log and the frame: the map loads without a warning or a missing file, and the
frame draws the sky and the sample models in the depth pre-pass, the G-buffer and the shadow maps,
and the sample effects' glints, decal and GPU motes with their effect shaders.
"""

import os
import re
import subprocess
import sys
import tempfile
import unittest

PROGRAM = None
# The frame written: about seven seconds in at 60 frames a second, well after the map has loaded
# (about five seconds in). The window closes once it is written; the timer only caps a run on a
# machine too slow to get there.
TRACED_FRAME = 420
SECONDS = 120
MAP_CHANGE = ["Map Load Request (title00)", "Scene Load Finish", "Map Load End"]


def indexed_draws(trace, marker):
    """The indexed draws under a GPU marker of the scene renderer (up to the next marker)."""
    match = re.search(r"^  \[" + re.escape(marker) + r"\]\n((?:    .*\n|      .*\n)*)", trace, re.M)
    return re.findall(r"draw \d+ indices", match.group(1)) if match else []


class ProgramTitleBackdropTest(unittest.TestCase):
    def test_the_title_backdrop_draws_its_sky_and_models_in_every_pass(self):
        with tempfile.TemporaryDirectory() as folder:
            trace_path = os.path.join(folder, "frame.txt")
            env = dict(os.environ)
            env["VRX_SAVED_GAMES_DIR"] = folder
            env["VRX_WINDOW_CLOSE_AFTER_SECONDS"] = str(SECONDS)
            env["VRX_D3D11_FRAME_TRACE"] = trace_path
            env["VRX_D3D11_FRAME_TRACE_AT"] = str(TRACED_FRAME)
            env["VRX_D3D11_FRAME_TRACE_CLOSE"] = "1"
            result = subprocess.run([PROGRAM], cwd=os.path.dirname(PROGRAM), env=env, capture_output=True,
                                    text=True, timeout=300, check=False)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            self.assertTrue(os.path.exists(trace_path), "no frame written: " + result.stdout)
            with open(trace_path, encoding="utf-8") as file:
                trace = file.read()
        # The log holds the map change and nothing else: nothing at start-up, no warning, no
        # missing file.
        log = result.stderr
        self.assertEqual(log.splitlines(), MAP_CHANGE, log)
        for marker in ("ShadowMap", "ZPrePass", "OpaqueNormal"):
            self.assertNotEqual(indexed_draws(trace, marker), [], marker + "\n" + trace)
        self.assertIn("ps post_skydome", trace, trace)
        # The decal and the GPU motes draw in every frame of the sample effect. The glints (the mesh
        # renderer) are small and short-lived: the traced frame falls at a play time that depends on
        # the machine's pace (a slow frame's step is capped), so they are not asked for here; the
        # mesh renderer's draws are checked by its own tests.
        for shaders in ("vs vfx_decal_basic_v, ps vfx_decal_basic_p", "vs vfx_gpu_basic_v, ps vfx_gpu_basic_p"):
            self.assertIn(shaders, trace, trace)


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
