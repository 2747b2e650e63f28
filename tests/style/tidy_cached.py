#!/usr/bin/env python3
"""clang-tidy over the project's own translation units, skipping those already found clean.

    tidy_cached.py --build-dir B --source-dir S --clang-tidy BIN --own REGEX [--jobs N]
                   [--list FILE] [--local FILE] [--refresh]

A translation unit is skipped when its key is in the committed list (--list, kept in the tree
so that a fresh clone on a new machine benefits) or in the build directory's own list (--local,
what earlier runs here found clean). The key is a SHA-256 over everything that decides what
clang-tidy says about the unit, with the clone's and the build's paths written as <src> and
<build> so that it is the same in every clone:

  - the unit's own text and that of every project header it can reach by #include (the
    includes are followed whatever #if stands round them, so a header is never missed);
  - every .clang-tidy from the unit's folder up to the source root;
  - the compile command (flags, definitions, include folders);
  - the versions of clang-tidy, of the compiler the command names, and of Qt.

So an edited file, header or configuration re-checks exactly the units it reaches. Every unit
that is checked and clean goes into the local list. With --refresh the committed list is
written anew: the keys of all of this build's units, once every one of them is clean (those
with findings are left out and the script fails).
"""

import argparse
import concurrent.futures
import hashlib
import json
import os
import re
import shlex
import subprocess
import sys

INCLUDE = re.compile(rb'^\s*#\s*include\s*[<"]([^">]+)[">]', re.MULTILINE)


def version_line(command):
    """The line of `command --version` that names the version, without the machine's details."""
    try:
        out = subprocess.run(command + ["--version"], capture_output=True, text=True, check=False).stdout
    except OSError:
        return "unknown"
    for line in out.splitlines():
        if "version" in line.lower() or re.search(r"\d+\.\d+", line):
            return line.strip()
    return out.strip()


def include_folders(args, directory):
    """The folders a compile command searches for quoted includes, and its system folders."""
    quoted, system = [], []
    i = 0
    while i < len(args):
        for flag, into in (("-isystem", system), ("-iquote", quoted), ("-I", quoted)):
            if args[i] == flag:
                if i + 1 < len(args):
                    into.append(os.path.join(directory, args[i + 1]))
                    i += 1
                break
            if args[i].startswith(flag):
                into.append(os.path.join(directory, args[i][len(flag):]))
                break
        i += 1
    return quoted, system


class Keys:
    def __init__(self, source_dir, build_dir, clang_tidy):
        self.source_dir = os.path.realpath(source_dir)
        self.build_dir = os.path.realpath(build_dir)
        self.tidy_version = version_line([clang_tidy])
        self.compiler_versions = {}
        self.file_digests = {}
        self.includes = {}

    def portable(self, text):
        # The build folder first: it may lie inside the source folder.
        return text.replace(self.build_dir, "<build>").replace(self.source_dir, "<src>")

    def digest(self, path):
        if path not in self.file_digests:
            with open(path, "rb") as f:
                data = f.read()
            self.file_digests[path] = hashlib.sha256(data).hexdigest()
            self.includes[path] = [m.decode("utf-8", "replace") for m in INCLUDE.findall(data)]
        return self.file_digests[path]

    def own(self, path):
        return path.startswith(self.source_dir + os.sep) and not path.startswith(self.build_dir + os.sep)

    def project_headers(self, unit, include_dirs):
        """Every project file that `unit` reaches through #include, by portable path."""
        seen, todo = set(), [unit]
        while todo:
            current = todo.pop()
            self.digest(current)
            for name in self.includes[current]:
                for folder in [os.path.dirname(current)] + include_dirs:
                    candidate = os.path.realpath(os.path.join(folder, name))
                    if os.path.isfile(candidate):
                        if self.own(candidate) and candidate not in seen:
                            seen.add(candidate)
                            todo.append(candidate)
                        break
        return sorted(seen)

    def configurations(self, unit):
        found, folder = [], os.path.dirname(unit)
        while True:
            candidate = os.path.join(folder, ".clang-tidy")
            if os.path.isfile(candidate):
                found.append(candidate)
            if folder == self.source_dir or len(folder) <= len(self.source_dir):
                return found
            folder = os.path.dirname(folder)

    def compiler_version(self, compiler):
        if compiler not in self.compiler_versions:
            self.compiler_versions[compiler] = version_line([compiler])
        return self.compiler_versions[compiler]

    def key(self, entry):
        unit = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
        args = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
        include_dirs, system_dirs = include_folders(args, entry["directory"])
        h = hashlib.sha256()

        def add(label, value):
            h.update(label.encode() + b"\0" + value.encode() + b"\0")

        add("unit", self.portable(unit))
        add("unit text", self.digest(unit))
        for header in self.project_headers(unit, include_dirs):
            add("header " + self.portable(header), self.digest(header))
        for configuration in self.configurations(unit):
            add("configuration " + self.portable(configuration), self.digest(configuration))
        add("directory", self.portable(os.path.realpath(entry["directory"])))
        add("command", self.portable(" ".join(args)))
        add("clang-tidy", self.tidy_version)
        add("compiler", self.compiler_version(args[0]))
        # Qt's version, which its headers carry; the headers themselves are the system's.
        for folder in system_dirs:
            version_header = os.path.join(folder, "QtCore", "qtcoreversion.h")
            if os.path.isfile(version_header):
                add("qt", self.digest(version_header))
                break
        return unit, h.hexdigest()


def read_list(path):
    keys = set()
    if path and os.path.isfile(path):
        with open(path, encoding="utf-8") as f:
            for line in f:
                if line.strip() and not line.startswith("#"):
                    keys.add(line.split()[0])
    return keys


def write_list(path, header, rows):
    with open(path + ".new", "w", encoding="utf-8") as f:
        f.write(header)
        for key, name in sorted(rows, key=lambda row: (row[1], row[0])):
            f.write(f"{key} {name}\n")
    os.replace(path + ".new", path)


LIST_HEADER = """\
# The translation units clang-tidy found clean: a SHA-256 over each unit, the project headers it
# includes, .clang-tidy, its compile flags and the tools' versions (tests/style/tidy_cached.py),
# then the unit. The test style_tidy skips every unit listed here. Written anew, after a full
# clean run, by: cmake --build --preset default --target refresh-tidy-list
"""


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--source-dir", required=True)
    parser.add_argument("--clang-tidy", required=True)
    parser.add_argument("--own", required=True, help="regular expression of the project's own files")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    parser.add_argument("--list", help="the committed list of clean units")
    parser.add_argument("--local", help="this build's own list of clean units")
    parser.add_argument("--refresh", action="store_true", help="write the committed list anew")
    options = parser.parse_args()

    with open(os.path.join(options.build_dir, "compile_commands.json"), encoding="utf-8") as f:
        entries = json.load(f)
    own = re.compile(options.own)
    keys = Keys(options.source_dir, options.build_dir, options.clang_tidy)
    units = {}
    for entry in entries:
        unit = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
        if own.search(unit) and unit not in units:
            units[unit] = keys.key(entry)[1]
    if not units:
        print("clang-tidy: no translation units of the project's own in this build", file=sys.stderr)
        return 1

    committed = read_list(options.list)
    local = read_list(options.local)
    to_check = sorted(unit for unit, key in units.items() if key not in committed and key not in local)
    skipped = len(units) - len(to_check)
    print(f"clang-tidy: {len(units)} translation units; {skipped} unchanged since they were found clean, "
          f"skipped; {len(to_check)} to check", flush=True)

    def run(unit):
        result = subprocess.run([options.clang_tidy, "-p", options.build_dir, "-quiet",
                                 "-header-filter", options.own, unit],
                                capture_output=True, text=True, check=False)
        return unit, result.returncode, result.stdout + result.stderr

    failed = []
    clean = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, options.jobs)) as pool:
        for unit, code, output in pool.map(run, to_check):
            # clang-tidy's count of warnings in headers it did not show is noise, not a finding.
            shown = "\n".join(line for line in output.splitlines()
                              if not re.fullmatch(r"\d+ warnings? (and \d+ errors? )?generated\.", line.strip())
                              and not line.startswith("Suppressed ")
                              and not line.startswith("Use -header-filter=")).strip()
            if code != 0:
                failed.append(unit)
                print(f"clang-tidy: {keys.portable(unit)}:\n{shown}\n", flush=True)
            else:
                clean.append(unit)
                if shown:
                    print(shown, flush=True)

    if options.local:
        # Appended as each run finds them; a unit's old key stays until the build folder goes.
        with open(options.local, "a", encoding="utf-8") as f:
            for unit in clean:
                f.write(f"{units[unit]} {keys.portable(unit)}\n")

    if options.refresh:
        found_clean = set(committed) | local | {units[unit] for unit in clean}
        rows = [(key, keys.portable(unit)) for unit, key in units.items() if key in found_clean]
        write_list(options.list, LIST_HEADER, rows)
        print(f"clang-tidy: {options.list} now lists {len(rows)} of {len(units)} translation units")

    if failed:
        print(f"clang-tidy: findings in {len(failed)} of {len(to_check)} translation units checked: "
              + ", ".join(keys.portable(unit) for unit in failed), file=sys.stderr)
        return 1
    print(f"clang-tidy: the {len(to_check)} translation units checked are clean")
    return 0


if __name__ == "__main__":
    sys.exit(main())
