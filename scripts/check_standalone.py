#!/usr/bin/env python3
"""Checks that source files and headers compile on their own.

The build compiles each target's sources in unity batches, where a file can lean on what an
earlier file of its batch included. This check compiles files one by one with -fsyntax-only,
with the flags their target uses in a build without batches, and names every file that does not
compile alone, with its first errors.

Which files: by default the C++ files (sources and headers) that the last 20 commits of the
first-parent history changed and that still exist, at most 40, the newest commits' first (in a
shallow clone, those of the commits whose parent it holds); --since REV takes every file changed
since REV instead, --all takes every file of the tree, and paths given on the command line are
checked as they are. The configure of the unbatched build (build/standalone, no compilation)
is reused when it is there and no CMake file of the tree is newer.

Usage: scripts/check_standalone.py [--all | --since REV | FILE...] [-j N] [--build DIR]
Exits 0 when every file compiles alone, 1 when one does not, 2 on a usage or set-up error.
"""

import argparse
import concurrent.futures
import json
import os
import shlex
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SOURCE_DIRS = ("platform", "vrx", "tenvo", "tools", "app", "tests", "bench", "fuzz")
SOURCE_SUFFIXES = (".cpp", ".h")
DEFAULT_COMMITS = 20
DEFAULT_LIMIT = 40


def fail(message):
    sys.stderr.write(f"check_standalone: {message}\n")
    sys.exit(2)


def run(command, **kwargs):
    return subprocess.run(command, cwd=ROOT, capture_output=True, text=True, **kwargs)


def build_files_newer_than(stamp):
    """True when a CMake file of the tree changed after `stamp` (a modification time)."""
    listed = run(["git", "ls-files", "CMakeLists.txt", "*/CMakeLists.txt", "*.cmake"]).stdout.split()
    for path in listed:
        full = os.path.join(ROOT, path)
        if os.path.exists(full) and os.path.getmtime(full) > stamp:
            return True
    return False


def configure(build):
    database = os.path.join(build, "compile_commands.json")
    # A configure older than a CMake file would compile with stale flags and definitions.
    if os.path.exists(database) and not build_files_newer_than(os.path.getmtime(database)):
        return database
    result = run(["cmake", "-S", ROOT, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Debug",
                  "-DCMAKE_UNITY_BUILD=OFF", "-DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON",
                  "-DVRX_BUILD_TESTS=ON", "-DVRX_BUILD_BENCH=ON",
                  "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON",
                  "-DCMAKE_CXX_COMPILER_LAUNCHER=env", "-DCMAKE_C_COMPILER_LAUNCHER=env"])
    if result.returncode != 0 or not os.path.exists(database):
        sys.stderr.write(result.stdout + result.stderr)
        fail("the unbatched configure failed")
    return database


def is_source(path):
    return path.endswith(SOURCE_SUFFIXES) and path.split("/", 1)[0] in SOURCE_DIRS


def tree_files():
    listed = run(["git", "ls-files"]).stdout.split()
    return sorted(path for path in listed if is_source(path))


def existing_sources(paths):
    return sorted(set(path for path in paths if is_source(path) and os.path.exists(os.path.join(ROOT, path))))


def recent_files():
    """The files the last DEFAULT_COMMITS first-parent commits changed, the newest commits' first,
    at most DEFAULT_LIMIT of them, so that a commit that moves a whole module does not make the
    check as long as --all. A commit whose parent is not in the clone (the edge of a shallow clone)
    is left out: it would list every file."""
    shallow = run(["git", "rev-parse", "--is-shallow-repository"]).stdout.strip() == "true"
    commits = run(["git", "rev-list", "--first-parent", "-n", str(DEFAULT_COMMITS), "HEAD"]).stdout.split()
    changed = []
    for commit in commits:
        if run(["git", "rev-parse", "--verify", "--quiet", f"{commit}^"]).returncode == 0:
            listed = run(["git", "diff", "--name-only", "--diff-filter=d", f"{commit}^", commit])
        elif shallow:
            print(f"check_standalone: {commit[:12]} has no parent in this shallow clone; its files are not checked")
            continue
        else:
            listed = run(["git", "ls-tree", "-r", "--name-only", commit])
        changed += listed.stdout.split()
    ordered = []
    for path in changed:
        if path not in ordered and is_source(path) and os.path.exists(os.path.join(ROOT, path)):
            ordered.append(path)
    if len(ordered) > DEFAULT_LIMIT:
        print(f"check_standalone: {len(ordered) - DEFAULT_LIMIT} of the {len(ordered)} files those "
              f"commits changed are not checked (the oldest changes; --since REV checks them all)")
    return sorted(ordered[:DEFAULT_LIMIT])


def changed_files(since):
    if since is None:
        return recent_files()
    result = run(["git", "diff", "--name-only", "--diff-filter=d", since, "HEAD"])
    if result.returncode != 0:
        fail(f"cannot list the files changed since {since}: {result.stderr.strip()}")
    return existing_sources(result.stdout.split())


def syntax_command(entry_command, path):
    """The compile command of a source, turned into a syntax check of `path`."""
    words = shlex.split(entry_command)
    command = []
    skip = False
    for word in words[:-1] if words[-1].endswith(SOURCE_SUFFIXES + (".cxx", ".cc")) else words:
        if skip:
            skip = False
            continue
        if word in ("-o", "-c", "-MF", "-MT", "-MQ"):
            skip = word != "-c"
            continue
        if word in ("-MD", "-MMD") or word.startswith("-O"):
            continue
        command.append(word)
    if path.endswith(".h"):
        command += ["-x", "c++"]
    return command + ["-O0", "-fsyntax-only", os.path.join(ROOT, path)]


def commands_for(files, database):
    with open(database, encoding="utf-8") as stream:
        entries = json.load(stream)
    by_file = {}
    for entry in entries:
        source = os.path.relpath(entry["file"], ROOT)
        if source.startswith(".."):
            continue
        command = entry.get("command") or shlex.join(entry["arguments"])
        by_file[source] = (entry["directory"], command)
    fallback = next((value for key, value in sorted(by_file.items()) if key.startswith("tests/tenvo/")), None)
    planned = []
    missing = []
    for path in files:
        # Headers, and sources of no configured target (the fuzz targets, built only with
        # clang), take the flags of a test program, which sees every include folder.
        found = by_file.get(path) or fallback
        if found is None:
            missing.append(path)
            continue
        directory, command = found
        planned.append((path, directory, syntax_command(command, path)))
    return planned, missing


def check(item):
    path, directory, command = item
    result = subprocess.run(command, cwd=directory, capture_output=True, text=True)
    return path, result.returncode, result.stderr


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    group = parser.add_mutually_exclusive_group()
    group.add_argument("--all", action="store_true", help="every source and header of the tree")
    group.add_argument("--since", metavar="REV", help="the files changed since REV")
    parser.add_argument("files", nargs="*", help="files to check, relative to the source root")
    parser.add_argument("-j", type=int, default=len(os.sched_getaffinity(0)), help="parallel compiles")
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "standalone"),
                        help="folder of the unbatched configure")
    arguments = parser.parse_args()
    if arguments.files and (arguments.all or arguments.since):
        parser.error("give files, --all or --since, not several")

    if arguments.files:
        files = [os.path.relpath(os.path.abspath(path), ROOT) for path in arguments.files]
    elif arguments.all:
        files = tree_files()
    else:
        files = changed_files(arguments.since)
    if not files:
        print("check_standalone: no C++ file to check")
        return 0

    database = configure(arguments.build)
    planned, missing = commands_for(files, database)
    for path in missing:
        print(f"check_standalone: no compile flags for {path}; not checked")
    start = time.monotonic()
    failed = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, arguments.j)) as pool:
        for path, status, errors in pool.map(check, planned):
            if status != 0:
                failed.append(path)
                lines = [line for line in errors.splitlines() if "error" in line][:5]
                print(f"{path} does not compile alone:", flush=True)
                for line in lines:
                    print(f"  {line}", flush=True)
    print(f"check_standalone: {len(planned)} files checked in {time.monotonic() - start:.0f} s, "
          f"{len(failed)} do not compile alone")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
