#!/usr/bin/env python3
"""The layers of src/, checked on every #include.

    questionnaire  includes only itself and the C++ standard library
    text           includes only itself, the standard library and the system; no Qt
    platform       includes itself, text and Qt; never ui or questionnaire
    ui             includes platform, text, questionnaire, itself and Qt
    app            includes ui, platform and Qt

A project header is included with its folder ("text/textfile.h"), never by a path of its own
("../text/textfile.h", "textfile.h"), which would step around the include roots. Each include that
breaks a rule is printed as file:line: the include, and what it breaks; the exit code is then 1.
With all well, it prints the include graph between the folders, which has no arrow back.

Usage: layers.py SRC_DIR
"""

import pathlib
import re
import sys

LIBRARIES = ("questionnaire", "text", "platform", "ui", "app")

# Which folders a folder's files may include, besides its own.
MAY_INCLUDE = {
    "questionnaire": set(),
    "text": set(),
    "platform": {"text"},
    "ui": {"platform", "text", "questionnaire"},
    "app": {"ui", "platform"},
}
QT_FREE = {"questionnaire", "text"}
STANDARD_ONLY = {"questionnaire"}

# The C++20 standard library and its C headers.
STANDARD = set(
    """algorithm any array atomic barrier bit bitset charconv chrono codecvt compare complex concepts
    condition_variable coroutine deque exception execution filesystem format forward_list fstream
    functional future initializer_list iomanip ios iosfwd iostream istream iterator latch limits list
    locale map memory memory_resource mutex new numbers numeric optional ostream queue random ranges
    ratio regex scoped_allocator semaphore set shared_mutex source_location span sstream stack
    stdexcept stop_token streambuf string string_view syncstream system_error thread tuple type_traits
    typeindex typeinfo unordered_map unordered_set utility valarray variant vector version
    cassert cctype cerrno cfenv cfloat cinttypes climits clocale cmath csetjmp csignal cstdarg
    cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype""".split()
)

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
QT_HEADER = re.compile(r"^(Qt\w*/|Q[A-Z]\w*$|q\w+\.h$)")


def library_of(path, src):
    return path.relative_to(src).parts[0]


def check(src):
    faults = []
    graph = {}
    count = 0
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp", ".c") or not path.is_file():
            continue
        library = library_of(path, src)
        shown = path.relative_to(src.parent)
        if library not in LIBRARIES:
            faults.append(f"{shown}: a file outside the libraries {', '.join(LIBRARIES)}")
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            count += 1
            quoted, name = match.group(1) == '"', match.group(2)
            where = f"{shown}:{number}: {line.strip()}"
            if quoted:
                folder = name.split("/", 1)[0] if "/" in name else None
                if folder not in LIBRARIES or name.startswith("."):
                    faults.append(f"{where}: a project header is included by its folder and name, as \"text/textfile.h\"")
                    continue
                if folder != library:
                    graph.setdefault(library, set()).add(folder)
                    if folder not in MAY_INCLUDE[library]:
                        allowed = sorted(MAY_INCLUDE[library] | {library})
                        faults.append(f"{where}: {library}/ may include only {', '.join(allowed)}")
            elif library in STANDARD_ONLY and name not in STANDARD:
                faults.append(f"{where}: {library}/ includes only itself and the C++ standard library")
            elif library in QT_FREE and QT_HEADER.match(name):
                faults.append(f"{where}: {library}/ is free of Qt and includes none of its headers")
    return faults, graph, count


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    src = pathlib.Path(sys.argv[1]).resolve()
    faults, graph, count = check(src)
    for fault in faults:
        print(fault)
    if faults:
        print(f"layers: {len(faults)} include(s) break the layers of {src}")
        return 1
    print(f"layers: {count} includes under {src}, all within the layers. Between the folders:")
    for library in LIBRARIES:
        print(f"  {library:13} -> {', '.join(sorted(graph.get(library, ()))) or '(nothing)'}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
