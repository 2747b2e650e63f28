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

With --map, the graph is also compared with the one the map of the code draws: the lines of the
block that follows the marker "<!-- the include graph -->" in that Markdown file, written as this
script prints them ("ui            -> platform, questionnaire, text"). Each arrow one of them has
and the other lacks is printed, and the exit code is then 1.

Usage: layers.py SRC_DIR [--map MARKDOWN_FILE]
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


MAP_MARKER = "<!-- the include graph -->"
ARROW = re.compile(r"^\s*(\w+)\s+->\s+(.*?)\s*$")


def graph_of_map(path):
    """The graph the map's block draws, or an error message."""
    lines = path.read_text(encoding="utf-8").splitlines()
    if MAP_MARKER not in (line.strip() for line in lines):
        return None, f"{path}: no line {MAP_MARKER} before the include graph"
    start = [line.strip() for line in lines].index(MAP_MARKER) + 1
    while start < len(lines) and not lines[start].startswith("```"):
        start += 1
    graph = {}
    for line in lines[start + 1:]:
        if line.startswith("```"):
            return graph, None
        match = ARROW.match(line)
        if not match:
            return None, f"{path}: a line of the include graph that reads neither \"folder -> folders\" nor \"folder -> (nothing)\": {line!r}"
        targets = match.group(2)
        graph[match.group(1)] = set() if targets == "(nothing)" else {t.strip() for t in targets.split(",")}
    return None, f"{path}: the include graph's block after {MAP_MARKER} does not end"


def map_differences(path, graph):
    drawn, error = graph_of_map(path)
    if error:
        return [error]
    differences = []
    for library in sorted(set(graph) | set(drawn)):
        if library not in LIBRARIES:
            differences.append(f"{path}: the map names a folder {library}/ that src/ does not have")
            continue
        for target in sorted(graph.get(library, set()) - drawn.get(library, set())):
            differences.append(f"{path}: the map leaves out {library} -> {target}, which the includes have")
        for target in sorted(drawn.get(library, set()) - graph.get(library, set())):
            differences.append(f"{path}: the map draws {library} -> {target}, which no include makes")
    for library in LIBRARIES:
        if library not in drawn:
            differences.append(f"{path}: the map has no line for {library}/")
    return differences


def main():
    arguments = sys.argv[1:]
    map_path = None
    if len(arguments) == 3 and arguments[1] == "--map":
        map_path = pathlib.Path(arguments[2]).resolve()
        arguments = arguments[:1]
    if len(arguments) != 1:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    src = pathlib.Path(arguments[0]).resolve()
    faults, graph, count = check(src)
    for fault in faults:
        print(fault)
    if faults:
        print(f"layers: {len(faults)} include(s) break the layers of {src}")
        return 1
    print(f"layers: {count} includes under {src}, all within the layers. Between the folders:")
    for library in LIBRARIES:
        print(f"  {library:13} -> {', '.join(sorted(graph.get(library, ()))) or '(nothing)'}")
    if map_path:
        differences = map_differences(map_path, graph)
        for difference in differences:
            print(difference)
        if differences:
            print(f"layers: the map's include graph differs from the includes in {len(differences)} place(s)")
            return 1
        print(f"layers: the map's include graph ({map_path.name}) is the same")
    return 0


if __name__ == "__main__":
    sys.exit(main())
