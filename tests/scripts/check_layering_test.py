#!/usr/bin/env python3
"""The layering check passes a clean tree and names the file and line of each kind of violation.

The trees are written to a temporary folder; their sources are never compiled.
"""

import contextlib
import io
import os
import re
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
import check_layering  # noqa: E402

VIOLATION_LINE = re.compile(r"^(\S+):(\d+): \[([a-z-]+)\] ", re.MULTILINE)

# A tree that uses every allowed path: system headers and glm where they belong, back-end headers
# in their own module and in the composition root, includes through each search root, comments.
CLEAN_TREE = {
    "platform/plat_thread.h": "#pragma once\n#include <pthread.h>\n#include <cstdint>\n",
    "platform/plat_thread.cpp":
        '#include "platform/plat_thread.h"\n#include <unistd.h>\n#include <sys/mman.h>\n#include <fcntl.h>\n',
    "platform/vectormath/vm_vector.h": '#include <glm/vec3.hpp>\n#include "platform/plat_thread.h"\n',
    "platform/d3d11/d3d11_device.h": '#include "platform/plat_thread.h"\n#include "../plat_thread.h"\n',
    "vrx/src/core/debug/debug_print.h": '#include <cstdio>\n#include <ctime>\n#include "platform/plat_thread.h"\n',
    "vrx/src/core/graphics/render_device.h":
        '#include "core/debug/debug_print.h"\n#include "platform/vectormath/vm_vector.h"\n',
    "vrx/src/core/graphics/dx11/render_device_dx11.h":
        '#include "render_device.h"\n#include <platform/d3d11/d3d11_device.h>\n',
    "vrx/src/core/graphics/dx11/render_device_dx11.cpp": '#include "core/graphics/dx11/render_device_dx11.h"\n',
    "vrx/src/core/input/input.h": '#include "core/debug/debug_print.h"\n',
    "vrx/src/core/input/input.cpp": '#include "core/input/input.h"\n#include "core/input/steam/input_steam.h"\n',
    "vrx/src/core/input/steam/input_steam.h": '#include "../input.h"\n#include "core/graphics/render_device.h"\n',
    "vrx/src/core/app/framework.h": "#pragma once\n",
    "vrx/src/core/app/framework.cpp":
        '#include "core/app/framework.h"\n'
        '#include "core/graphics/render_device.h"\n'
        '// #include "core/graphics/dx11/render_device_dx11.h"\n'
        "/* Not an include:\n#include <unistd.h>\n*/\n"
        '#include "core/input/input.h"  /* one line */\n',
    "vrx/src/core/app/application.h": '#include "core/app/framework.h"\n',
    "vrx/src/core/app/application.cpp":
        '#include "core/app/application.h"\n'
        '#include "core/graphics/dx11/render_device_dx11.h"\n'
        '#include "core/input/steam/input_steam.h"\n',
    "vrx/src/core/app/main_win32.cpp": '#include "core/graphics/dx11/render_device_dx11.h"\n',
    "tenvo/src/battle/battle_manager.h": '#include "core/app/application.h"\n#include "platform/plat_thread.h"\n',
    "tenvo/src/application/application.cpp":
        '#include "battle/battle_manager.h"\n#include "battleflow/battleflow_link.h"\n',
    # The battle flow includes what it needs; the application installs it.
    "tenvo/src/battleflow/battleflow_link.h": '#include "battle/battle_manager.h"\n',
    "tenvo/src/battleflow/battleflow_chara.cpp":
        '#include "battleflow/battleflow_link.h"\n#include "fieldmap/player/fieldmap_player.h"\n',
    "tenvo/src/battleflow/hud/battleflow_hud_plates.h": '#include "battleflow/battleflow_link.h"\n',
    # The menu base stands on the shell and the engine only.
    "tenvo/src/menu/menu_menubase.h": '#include "shell/shell_loading_thread.h"\n',
    "tenvo/src/shell/shell_loading_thread.h": "#pragma once\n",
    # Sub-folders of a module are one module: includes between them in both directions are fine.
    "tenvo/src/fieldmap/manager/fieldmap_manager.h": '#include "fieldmap/player/fieldmap_player.h"\n',
    "tenvo/src/fieldmap/player/fieldmap_player.h": "#pragma once\n",
    "tenvo/src/fieldmap/player/fieldmap_player.cpp":
        '#include "fieldmap/manager/fieldmap_manager.h"\n#include "battle/battle_manager.h"\n',
    "app/main.cpp":
        '#include "core/app/application.h"\n'
        '#include "core/graphics/dx11/render_device_dx11.h"\n'
        '#include "tenvo/src/battle/battle_manager.h"\n',
    # Not checked: tests, tools, benchmarks and fuzz targets may include anything.
    "tests/vrx/core/app/framework_test.cpp":
        '#include <unistd.h>\n#include <glm/vec3.hpp>\n#include "core/graphics/dx11/render_device_dx11.h"\n',
    "tools/pack_writer/pack_writer.cpp": '#include <glm/vec3.hpp>\n#include <sys/stat.h>\n',
    "bench/job_dispatch_bench.cpp": '#include <pthread.h>\n',
    "fuzz/pack_mount_fuzz.cpp": '#include "core/input/steam/input_steam.h"\n',
}

# One violation of each kind, each added to the clean tree: kind, files, expected (file, line).
VIOLATIONS = [
    ("platform-includes-upper",
     {"platform/plat_output.cpp": '#include <cstdio>\n#include "core/debug/debug_print.h"\n'},
     {("platform/plat_output.cpp", 2)}),
    ("glm-outside-vectormath",
     {"vrx/src/core/math/vrx_math.h": "#pragma once\n#include <glm/mat4x4.hpp>\n"},
     {("vrx/src/core/math/vrx_math.h", 2)}),
    ("system-header",
     {"vrx/src/core/thread/vrx_thread.cpp": "#include <cstdint>\n\n#include <pthread.h>\n",
      "app/plat_hooks.cpp": "#include <sys/mman.h>\n",
      "tenvo/src/savedata/savedata_file.cpp": "#include <cstdio>\n#include <fcntl.h>\n"},
     {("vrx/src/core/thread/vrx_thread.cpp", 3), ("app/plat_hooks.cpp", 1),
      ("tenvo/src/savedata/savedata_file.cpp", 2)}),
    ("backend-header",
     {"vrx/src/core/input/keyboard.cpp": '#include "core/graphics/dx11/render_device_dx11.h"\n'},
     {("vrx/src/core/input/keyboard.cpp", 1)}),
    ("engine-includes-game",
     {"vrx/src/core/scene/scene.h": '#pragma once\n#include "battle/battle_manager.h"\n'},
     {("vrx/src/core/scene/scene.h", 2)}),
    # Two modules that include each other: both includes are named.
    ("module-cycle",
     {"vrx/src/core/store/store.h": '#pragma once\n#include "core/trophy/trophy.h"\n',
      "vrx/src/core/trophy/trophy.h": "#pragma once\n",
      "vrx/src/core/trophy/trophy.cpp": '#include "core/trophy/trophy.h"\n#include "core/store/store.h"\n'},
     {("vrx/src/core/store/store.h", 2), ("vrx/src/core/trophy/trophy.cpp", 2)}),
    # The same between two game modules, reached through their sub-folders.
    ("module-cycle",
     {"tenvo/src/battle/battle_hud.cpp":
         '#include "battle/battle_manager.h"\n#include "fieldmap/manager/fieldmap_manager.h"\n'},
     {("tenvo/src/battle/battle_hud.cpp", 2), ("tenvo/src/fieldmap/player/fieldmap_player.cpp", 2)}),
    # Below the battle flow, a battle chara is reached through the manager and its flow link only.
    ("battleflow-header",
     {"tenvo/src/menu/menu_battle.cpp": '#include "battle/battle_manager.h"\n#include "battleflow/battleflow_link.h"\n',
      "tenvo/src/ui/ui_gauge.cpp": '#include "battleflow/battleflow_link.h"\n',
      "tenvo/src/ui/panels/ui_status_panel.cpp": '#include "battleflow/hud/battleflow_hud_plates.h"\n'},
     {("tenvo/src/menu/menu_battle.cpp", 2), ("tenvo/src/ui/ui_gauge.cpp", 1),
      ("tenvo/src/ui/panels/ui_status_panel.cpp", 1)}),
    # The menu base sits below the game UI, the field and the camp pages.
    ("menu-includes-upper",
     {"tenvo/src/menu/menu_shop.cpp":
          '#include "shell/shell_loading_thread.h"\n#include "fieldmap/manager/fieldmap_manager.h"\n'
          '#include "ui/ui_list_menu.h"\n',
      "tenvo/src/ui/ui_list_menu.h": "#pragma once\n"},
     {("tenvo/src/menu/menu_shop.cpp", 2), ("tenvo/src/menu/menu_shop.cpp", 3)}),
    # The mini-games sit above the field, the charas, the game UI and the script runtime; the
    # event manager above them may include them.
    ("minigame-included-below",
     {"tenvo/src/minigame/minigame_manager.h": "#pragma once\n",
      "tenvo/src/fieldmap/manager/fieldmap_frame.cpp": '#include "minigame/minigame_manager.h"\n',
      "tenvo/src/script/field/script_games.cpp": '#include "shell/shell_loading_thread.h"\n#include "minigame/minigame_manager.h"\n',
      "tenvo/src/event/event_input.cpp": '#include "minigame/minigame_manager.h"\n'},
     {("tenvo/src/fieldmap/manager/fieldmap_frame.cpp", 1), ("tenvo/src/script/field/script_games.cpp", 2)}),
    # The notebook sits above the field, the chara, the game UI and the script runtime.
    ("notemenu-included-below",
     {"tenvo/src/notemenu/notemenu_note_menu.h": "#pragma once\n",
      "tenvo/src/script/menu/script_game_menu.cpp": '#include <cstdint>\n#include "notemenu/notemenu_note_menu.h"\n',
      "tenvo/src/fieldmap/manager/fieldmap_menus.cpp": '#include "notemenu/notemenu_note_menu.h"\n'},
     {("tenvo/src/script/menu/script_game_menu.cpp", 2), ("tenvo/src/fieldmap/manager/fieldmap_menus.cpp", 1)}),
    ("loose-file",
     {"tenvo/src/hermite.h": "#pragma once\n", "tenvo/src/hermite.cpp": '#include "hermite.h"\n',
      "vrx/src/core/vrx_pool.h": "#pragma once\n", "vrx/src/core/memory/vrx_block.h": "#pragma once\n"},
     {("tenvo/src/hermite.h", 1), ("tenvo/src/hermite.cpp", 1), ("vrx/src/core/vrx_pool.h", 1)}),
]


def write_tree(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as out:
            out.write(text)


def run_check(files):
    """Exit status, {(file, line, kind)} and output of the check's command line on the tree."""
    output = io.StringIO()
    with tempfile.TemporaryDirectory() as root:
        write_tree(root, files)
        with contextlib.redirect_stdout(output), contextlib.redirect_stderr(io.StringIO()):
            status = check_layering.main(["check_layering.py", root])
    text = output.getvalue()
    found = {(match.group(1), int(match.group(2)), match.group(3)) for match in VIOLATION_LINE.finditer(text)}
    return status, found, text


class CheckLayering(unittest.TestCase):
    def test_clean_tree_passes(self):
        status, found, output = run_check(CLEAN_TREE)
        self.assertEqual(found, set(), output)
        self.assertEqual(status, 0, output)

    def test_each_kind_of_violation_is_named_with_its_file_and_line(self):
        files = dict(CLEAN_TREE)
        expected = set()
        for kind, added, places in VIOLATIONS:
            files.update(added)
            expected |= {(path, line, kind) for path, line in places}
        status, found, output = run_check(files)
        self.assertEqual(found, expected, output)
        self.assertEqual(status, 1, output)

    def test_each_kind_alone_fails_the_check(self):
        for kind, added, places in VIOLATIONS:
            with self.subTest(kind=kind):
                status, found, output = run_check({**CLEAN_TREE, **added})
                self.assertEqual(found, {(path, line, kind) for path, line in places}, output)
                self.assertEqual(status, 1, output)

    def test_a_longer_cycle_through_top_level_file_groups_is_found(self):
        # resource_cache -> resource_loader -> graphics -> resource_cache; the header and source of
        # one file group are one module, so resource_cache.cpp including its own header is no edge.
        files = dict(CLEAN_TREE)
        files.update({
            "vrx/src/core/resource/resource_cache.h": "#pragma once\n",
            "vrx/src/core/resource/resource_cache.cpp":
                '#include "core/resource/resource_cache.h"\n#include "core/resource/resource_loader.h"\n',
            "vrx/src/core/resource/resource_loader.h": '#include "core/graphics/model/model.h"\n',
            "vrx/src/core/graphics/model/model.h": "#pragma once\n",
            "vrx/src/core/graphics/model/model.cpp": '#include "core/graphics/model/model.h"\n#include "core/resource/resource_cache.h"\n',
        })
        status, found, output = run_check(files)
        self.assertEqual(found, {
            ("vrx/src/core/resource/resource_cache.cpp", 2, "module-cycle"),
            ("vrx/src/core/resource/resource_loader.h", 1, "module-cycle"),
            ("vrx/src/core/graphics/model/model.cpp", 2, "module-cycle"),
        }, output)
        self.assertEqual(status, 1, output)


if __name__ == "__main__":
    unittest.main()
