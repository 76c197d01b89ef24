#!/usr/bin/env python3
"""Checks that includes point down the layers: platform <- vrx <- tenvo, with app/ on top.

Usage: check_layering.py [ROOT]   (ROOT is the source tree, by default the one holding this script)

Prints one line per violation, `file:line: [kind] what`, and exits with 1 when there is any.
Kinds:
  platform-includes-upper  a file in platform/ includes one from vrx/ or tenvo/
  glm-outside-vectormath   glm is included outside platform/vectormath/
  system-header            an operating-system header is included above platform/
  backend-header           a back-end header (*_dx11.h, under steam/ or win32/) is included outside
                           its own module and the composition root
  engine-includes-game     a file in vrx/ or platform/ includes one from tenvo/
  module-cycle             an include between two modules that reach each other (every such
                           include of every cycle is listed, so each place to cut is named)
  loose-file               a source file directly in tenvo/src/ or vrx/src/core/, outside every
                           module folder
  battleflow-header        a header of tenvo/src/battleflow/ included outside it and the
                           application (everything else reaches the battle charas through the
                           battle manager and its flow link)
  menu-includes-upper      a file of tenvo/src/menu/ includes one from the game UI, the field or
                           the camp pages (the menu base sits below the modules whose full-screen
                           menus derive from it: the camp pages, the notebook and the shop
                           above the field)
  minigame-included-below  a file of the field, the charas, the game UI or the script runtime
                           includes one from tenvo/src/minigame/ (the mini-games sit above them;
                           the field reaches the manager through its mini-game link)
  notemenu-included-below  a file of the field, the chara, the game UI or the script runtime
                           includes one from tenvo/src/notemenu/ (the notebook sits above them;
                           the field reaches it through its NoteMenuLink)

Modules: each folder directly under vrx/src/core/, tenvo/src/ and platform/ (with its sub-folders,
which are one module with it), each other folder directly under vrx/src/, each file group
x.h + x.cpp in the engine framework's folders (vrx/src/core/app/, memory/, thread/, text/, math/,
templates/, resource/) and at the top of vrx/src/ and platform/, and app/. tenvo/src/ holds module
folders only, and so does vrx/src/core/. tests/, tools/, bench/ and fuzz/ are not checked.
"""

import os
import re
import sys
from collections import defaultdict

SOURCE_EXTENSIONS = (".h", ".hpp", ".inl", ".c", ".cc", ".cpp")
CHECKED_TOPS = ("platform", "vrx", "tenvo", "app")
# The engine framework's own pieces, in folders by concern: each file group in them is a module of
# its own (the allocators, threads, strings and the application frame lean on one another file by
# file, not folder by folder).
FRAMEWORK_FOLDERS = tuple("vrx/src/core/" + name
                          for name in ("app", "memory", "thread", "text", "math", "templates", "resource"))
# Folders (relative to the root) that own modules: one per sub-folder, one per top-level file group.
# The framework folders come first, then vrx/src/core before vrx/src so that its folders are
# modules of their own.
MODULE_PARENTS = FRAMEWORK_FOLDERS + ("vrx/src/core", "vrx/src", "tenvo/src", "platform")
# Where every source file sits in a module folder.
FOLDERS_ONLY = ("tenvo/src", "vrx/src/core")
# Search roots of quoted and angled includes, after the including file's own folder.
INCLUDE_ROOTS = ("", "vrx/src", "tenvo/src")
# Where the back ends are chosen: these may include any back-end header.
COMPOSITION_ROOT_FILES = ("vrx/src/core/app/application.cpp", "vrx/src/core/app/main_win32.cpp",
                          "tenvo/src/application/application_savedata_accessor.cpp")
COMPOSITION_ROOT_FOLDERS = ("app/",)
# The battle flow, and who besides itself may include its headers: the application, which
# installs it.
BATTLEFLOW_FOLDER = "tenvo/src/battleflow/"
BATTLEFLOW_INCLUDERS = (BATTLEFLOW_FOLDER, "tenvo/src/application/", "app/")
# The menu base's module, and the modules it must not include.
MENU_FOLDER = "tenvo/src/menu/"
MENU_UPPER_FOLDERS = ("tenvo/src/ui/", "tenvo/src/fieldmap/", "tenvo/src/campmenu/")
# The mini-games, and the modules below them that must not include them.
MINIGAME_FOLDER = "tenvo/src/minigame/"
MINIGAME_LOWER_FOLDERS = ("tenvo/src/fieldmap/", "tenvo/src/chara/", "tenvo/src/ui/", "tenvo/src/script/")
# The notebook's module, and the modules below it that must not include it.
NOTEMENU_FOLDER = "tenvo/src/notemenu/"
NOTEMENU_LOWER_FOLDERS = ("tenvo/src/fieldmap/", "tenvo/src/chara/", "tenvo/src/ui/", "tenvo/src/script/")

# Headers of the operating system that only platform/ may include (the C and C++ standard
# libraries may be included anywhere). A name ending in '/' stands for every header under it.
SYSTEM_HEADERS = frozenset("""
    aio.h alloca.h argp.h byteswap.h cpio.h crypt.h devctl.h dirent.h dlfcn.h elf.h endian.h err.h
    error.h execinfo.h fcntl.h features.h fmtmsg.h fnmatch.h fstab.h ftw.h getopt.h glob.h grp.h
    iconv.h ifaddrs.h langinfo.h libgen.h libintl.h link.h malloc.h mntent.h monetary.h mqueue.h
    ndbm.h netdb.h nl_types.h paths.h poll.h printf.h pthread.h pty.h pwd.h regex.h sched.h
    search.h semaphore.h shadow.h signal.h spawn.h strings.h stropts.h syscall.h sysexits.h
    syslog.h tar.h termio.h termios.h threads.h trace.h ttyent.h ucontext.h ulimit.h unistd.h
    utime.h utmp.h utmpx.h wait.h wordexp.h
    windows.h windowsx.h winbase.h winuser.h winerror.h winsock.h winsock2.h ws2tcpip.h
    objbase.h combaseapi.h shellapi.h shlobj.h shlwapi.h mmsystem.h io.h direct.h process.h
    d3d11.h d3d11_1.h dxgi.h dxgi1_2.h dxgi1_6.h d3dcompiler.h xaudio2.h xinput.h
    arpa/ asm/ bits/ gnu/ linux/ net/ netinet/ rpc/ sanitizer/ scsi/ sys/ valgrind/
""".split())

INCLUDE_LINE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def is_system_header(name):
    lowered = name.lower()
    if lowered in SYSTEM_HEADERS:
        return True
    return any(prefix.endswith("/") and lowered.startswith(prefix) for prefix in SYSTEM_HEADERS)


def module_of(path):
    """The module a checked file belongs to, named by its folder or its file group."""
    if path.startswith("app/"):
        return "app"
    for parent in MODULE_PARENTS:
        if not path.startswith(parent + "/"):
            continue
        rest = path[len(parent) + 1:]
        if "/" in rest:
            return parent + "/" + rest.split("/", 1)[0]
        return parent + "/" + os.path.splitext(rest)[0]
    # A file outside every module parent (e.g. directly under vrx/) is a module of its own.
    return os.path.splitext(path)[0]


def is_backend_header(path):
    folders = path.split("/")[:-1]
    return path.endswith("_dx11.h") or "steam" in folders or "win32" in folders


def is_composition_root(path):
    return path in COMPOSITION_ROOT_FILES or path.startswith(COMPOSITION_ROOT_FOLDERS)


def source_files(root):
    for top in CHECKED_TOPS:
        for folder, subfolders, files in os.walk(os.path.join(root, top)):
            subfolders.sort()
            for name in sorted(files):
                if name.endswith(SOURCE_EXTENSIONS):
                    full = os.path.join(folder, name)
                    yield os.path.relpath(full, root).replace(os.sep, "/")


def includes_of(root, path):
    """(line number, delimiter, name) of each #include outside comments."""
    in_comment = False
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as source:
        for number, line in enumerate(source, 1):
            text = line
            if in_comment:
                end = text.find("*/")
                if end < 0:
                    continue
                text = text[end + 2:]
                in_comment = False
            match = INCLUDE_LINE.match(text)
            if match:
                yield number, match.group(1), match.group(2)
                continue
            # Track block comments opened on this line (outside line comments).
            code = text.split("//", 1)[0]
            while True:
                start = code.find("/*")
                if start < 0:
                    break
                end = code.find("*/", start + 2)
                if end < 0:
                    in_comment = True
                    break
                code = code[end + 2:]


def resolve(root, path, delimiter, name):
    """The included file relative to the root, as the build finds it, or None (outside the tree)."""
    candidates = [os.path.dirname(path)] if delimiter == '"' else []
    candidates += INCLUDE_ROOTS
    for base in candidates:
        joined = os.path.normpath(os.path.join(base, name)).replace(os.sep, "/")
        if not joined.startswith("../") and os.path.isfile(os.path.join(root, joined)):
            return joined
    return None


def layer_of(path):
    return path.split("/", 1)[0]


class Checker:
    def __init__(self, root):
        self.root = root
        self.violations = []  # (file, line, kind, message)
        # (from module, to module) -> [(file, line, included)]
        self.edges = defaultdict(list)

    def report(self, path, line, kind, message):
        self.violations.append((path, line, kind, message))

    def check_include(self, path, line, delimiter, name):
        target = resolve(self.root, path, delimiter, name)
        layer = layer_of(path)
        shown = target or name

        if target is None:
            if name.startswith("glm/") or name == "glm.hpp":
                if not path.startswith("platform/vectormath/"):
                    self.report(path, line, "glm-outside-vectormath",
                                f"{name} is included outside platform/vectormath/")
            elif layer != "platform" and is_system_header(name):
                self.report(path, line, "system-header",
                            f"the system header <{name}> is included above platform/")
            elif layer in ("vrx", "platform") and name.startswith("tenvo/"):
                self.report(path, line, "engine-includes-game", f"the engine includes the game: {name}")
            return

        target_layer = layer_of(target)
        if target_layer not in CHECKED_TOPS:
            return  # tests/, tools/ and the like are not layers
        if layer == "platform" and target_layer in ("vrx", "tenvo"):
            self.report(path, line, "platform-includes-upper", f"platform/ includes {shown}")
        elif layer == "vrx" and target_layer == "tenvo":
            self.report(path, line, "engine-includes-game", f"the engine includes the game: {shown}")

        source_module = module_of(path)
        target_module = module_of(target)
        if (is_backend_header(target) and target_module != source_module
                and not is_composition_root(path)):
            self.report(path, line, "backend-header",
                        f"the back-end header {shown} is included outside its module "
                        f"{target_module} and the composition root")
        if target.startswith(BATTLEFLOW_FOLDER) and not path.startswith(BATTLEFLOW_INCLUDERS):
            self.report(path, line, "battleflow-header",
                        f"{shown} is included outside {BATTLEFLOW_FOLDER} and the application")
        if path.startswith(MENU_FOLDER) and target.startswith(MENU_UPPER_FOLDERS):
            self.report(path, line, "menu-includes-upper",
                        f"{MENU_FOLDER} includes {shown}, which sits above the menu base")
        if path.startswith(MINIGAME_LOWER_FOLDERS) and target.startswith(MINIGAME_FOLDER):
            self.report(path, line, "minigame-included-below",
                        f"{shown} is included below the mini-games")
        if target.startswith(NOTEMENU_FOLDER) and path.startswith(NOTEMENU_LOWER_FOLDERS):
            self.report(path, line, "notemenu-included-below",
                        f"{shown} is included from below the notebook")
        if target_module != source_module:
            self.edges[(source_module, target_module)].append((path, line, shown))

    def check_cycles(self):
        graph = defaultdict(set)
        for source, target in self.edges:
            graph[source].add(target)
        for component in strongly_connected(graph):
            if len(component) < 2:
                continue
            members = set(component)
            cycle = " <-> ".join(sorted(members))
            for (source, target), places in sorted(self.edges.items()):
                if source in members and target in members:
                    for path, line, shown in places:
                        self.report(path, line, "module-cycle",
                                    f"{source} includes {shown} ({target}) in the module cycle {cycle}")

    def run(self):
        for path in source_files(self.root):
            folder = os.path.dirname(path)
            if folder in FOLDERS_ONLY:
                self.report(path, 1, "loose-file", f"{path} sits outside every module folder of {folder}/")
            for line, delimiter, name in includes_of(self.root, path):
                self.check_include(path, line, delimiter, name)
        self.check_cycles()
        self.violations.sort()
        return self.violations


def strongly_connected(graph):
    """Tarjan's algorithm without recursion; yields each strongly connected component."""
    index, low, on_stack, stack, counter = {}, {}, set(), [], [0]
    nodes = sorted(set(graph) | {t for targets in graph.values() for t in targets})
    for start in nodes:
        if start in index:
            continue
        work = [(start, iter(sorted(graph.get(start, ()))))]
        index[start] = low[start] = counter[0]
        counter[0] += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            advanced = False
            for child in children:
                if child not in index:
                    index[child] = low[child] = counter[0]
                    counter[0] += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(graph.get(child, ())))))
                    advanced = True
                    break
                if child in on_stack:
                    low[node] = min(low[node], index[child])
            if advanced:
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                yield component


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    root = os.path.abspath(root)
    violations = Checker(root).run()
    for path, line, kind, message in violations:
        print(f"{path}:{line}: [{kind}] {message}")
    if violations:
        print(f"{len(violations)} layering violation(s)", file=sys.stderr)
        return 1
    print("Layering: no violations")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
