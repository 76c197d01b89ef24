#!/usr/bin/env python3
"""The program's sample sounds are made by the build from their readable sources.

Every content/sound/<folder>/<name>.txt has its wave file <folder>/wav/<name>.wav beside the built
program (its path is the first argument; the source folder the second), a 16-bit PCM RIFF wave
whose data chunk ends with the file; and the content holds no sound file of its own.
"""

import os
import struct
import sys
import unittest

PROGRAM = None
SOURCES = None


def chunks(data):
    position = 12
    while position + 8 <= len(data):
        ident, size = struct.unpack_from("<4sI", data, position)
        yield ident, position + 8, size
        position += 8 + size


class ProgramSampleSoundsTest(unittest.TestCase):
    def test_every_source_gives_a_wave_file(self):
        program_dir = os.path.dirname(PROGRAM)
        sound_dir = os.path.join(SOURCES, "app", "content", "sound")
        made = 0
        for folder in sorted(os.listdir(sound_dir)):
            for source in sorted(os.listdir(os.path.join(sound_dir, folder))):
                name, extension = os.path.splitext(source)
                self.assertEqual(extension, ".txt", source)
                with open(os.path.join(program_dir, folder, "wav", name + ".wav"), "rb") as wave:
                    data = wave.read()
                self.assertEqual(data[0:4] + data[8:12], b"RIFFWAVE", source)
                found = {ident: (start, size) for ident, start, size in chunks(data)}
                tag, _, _, _, _, bits = struct.unpack_from("<HHIIHH", data, found[b"fmt "][0])
                self.assertEqual((tag, bits), (1, 16), source)
                start, size = found[b"data"]
                self.assertGreater(size, 0, source)
                self.assertLessEqual(start + size, len(data), source)
                made += 1
        self.assertGreater(made, 0)

    def test_the_content_holds_no_sound_file(self):
        for root, _, files in os.walk(os.path.join(SOURCES, "app", "content")):
            for name in files:
                self.assertNotIn(os.path.splitext(name)[1].lower(), (".wav", ".at9", ".nxopus"),
                                 os.path.join(root, name))


if __name__ == "__main__":
    SOURCES = os.path.abspath(sys.argv.pop(2))
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
