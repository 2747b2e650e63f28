#!/usr/bin/env python3
"""What the results file of a keyed run must hold, worked out from the keys sent alone.

    results_check.py sheets N SEED             prints N sheets of 20 positions 1-7, one a line
    results_check.py double N SEED             prints N sheets to key twice, one a line: the paper,
        the first pass and the second, slips in one pass or the other (none in the first sheet)
    results_check.py keys SHEETS               the digits the operator types for each sheet
    results_check.py file CSV SHEETS [--prefix]
        the file holds exactly one row per sheet (or, with --prefix, the first rows of them, each
        whole), in order, every cell as worked out here; prints how many rows it holds
    results_check.py calc FODS SHEETS          the file as LibreOffice Calc read it (a flat ODS
        converted from the CSV): the header in Cyrillic as written, and every cell equal, the
        numbers as numbers, the date and time as a date and a time
    results_check.py tsv TEXT SHEETS ROW [--header]   a clipboard text: the row of that sheet

The scoring keys are written out here once more, from the questionnaire's table, and not taken
from the program: a wrong key in the program shows as a wrong cell.
"""

import random
import re
import sys
import xml.etree.ElementTree as ET

REVERSED = {2, 5, 6, 7, 10, 13, 14, 15, 18, 19, 20}
SCALES = [
    list(range(1, 21)),
    [3, 4, 10, 16, 17, 18],
    [1, 2, 4, 5, 7, 9],
    [8, 9, 10, 12, 20],
    [1, 15, 16, 19],
    [7, 10, 11, 14, 18, 19],
]
HEADER = (["№", "Дата", "Время", "Режим"] + [str(i) for i in range(1, 21)] +
          ["Осмысленность жизни", "Цели", "Процесс", "Результат", "Локус-контроль - Я", "Локус-контроль - жизнь"] +
          ["Двойной ввод"])
CELLS = len(HEADER)
CHECK = CELLS - 1  # the column «Двойной ввод»


def scores(sheet):
    keyed = {item: (8 - p if item in REVERSED else p) for item, p in enumerate(sheet, 1)}
    return [sum(keyed[i] for i in scale) for scale in SCALES]


def expected_cells(number, sheet):
    """A sheet is the paper's twenty positions, or (paper, first pass, second pass) for one keyed
    twice, its differences settled to the paper."""
    if isinstance(sheet, tuple):
        paper, first, second = sheet
        settled = sum(1 for a, b in zip(first, second) if a != b)
        check = "да, исправлено: %d" % settled if settled else "да"
    else:
        paper, check = sheet, "нет"
    return ([str(number), None, None, "бланк"] + [str(p) for p in paper] + [str(s) for s in scores(paper)] +
            [check])


def read_sheets(path):
    """One sheet a line: its twenty positions, or the paper, the first and the second pass."""
    sheets = []
    with open(path) as f:
        for line in f:
            fields = [[int(c) for c in field] for field in line.split()]
            if fields:
                sheets.append(tuple(fields) if len(fields) == 3 else fields[0])
    return sheets


def keys_of(sheet):
    """What the operator types for a sheet: the twenty digits, or both passes and then the paper's
    answer for each item where they differ, in item order."""
    if not isinstance(sheet, tuple):
        return "".join(map(str, sheet))
    paper, first, second = sheet
    settle = [str(p) for p, a, b in zip(paper, first, second) if a != b]
    return "".join(map(str, first)) + "".join(map(str, second)) + "".join(settle)


def double_sheets(count, seed):
    """Sheets keyed twice: each item slips (a wrong digit) in at most one pass, so that every
    difference is settled to the paper and the agreed items are the paper's."""
    rng = random.Random(seed)
    sheets = []
    for n in range(count):
        paper = [rng.randint(1, 7) for _ in range(20)]
        first, second = list(paper), list(paper)
        for _ in range(0 if n == 0 else rng.randint(1, 3)):
            item = rng.randrange(20)
            wrong = rng.choice([p for p in range(1, 8) if p != paper[item]])
            (first if rng.random() < 0.5 else second)[item] = wrong
        for i in range(20):
            if first[i] != paper[i] and second[i] != paper[i]:
                second[i] = paper[i]
        sheets.append((paper, first, second))
    return sheets


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def check_file(path, sheets, prefix):
    data = open(path, "rb").read()
    if not data.startswith(b"\xef\xbb\xbf"):
        fail("no byte-order mark")
    if not data.endswith(b"\r\n"):
        fail("the file does not end with a line end: %r" % data[-60:])
    text = data[3:].decode("utf-8")
    lines = text.split("\r\n")[:-1]
    if any("\n" in line or "\r" in line for line in lines):
        fail("a line end other than CR LF")
    if lines[0].split(";") != HEADER:
        fail("header %r" % lines[0])
    rows = lines[1:]
    if len(rows) > len(sheets) or (not prefix and len(rows) != len(sheets)):
        fail("%d rows for %d sheets" % (len(rows), len(sheets)))
    for n, (line, sheet) in enumerate(zip(rows, sheets), 1):
        cells = line.split(";")
        want = expected_cells(n, sheet)
        if len(cells) != CELLS:
            fail("row %d has %d cells: %r" % (n, len(cells), line))
        if not re.fullmatch(r"\d\d\.\d\d\.\d{4}", cells[1]) or not re.fullmatch(r"\d\d:\d\d:\d\d", cells[2]):
            fail("row %d: date %r, time %r" % (n, cells[1], cells[2]))
        for i, w in enumerate(want):
            if w is not None and cells[i] != w:
                fail("row %d, column %s: %r, worked out %r" % (n, HEADER[i], cells[i], w))
    print(len(rows))


NS = {
    "table": "urn:oasis:names:tc:opendocument:xmlns:table:1.0",
    "office": "urn:oasis:names:tc:opendocument:xmlns:office:1.0",
    "text": "urn:oasis:names:tc:opendocument:xmlns:text:1.0",
}


def q(ns, name):
    return "{%s}%s" % (NS[ns], name)


def calc_rows(path):
    rows = []
    for row in ET.parse(path).getroot().iter(q("table", "table-row")):
        cells = []
        for cell in row.findall(q("table", "table-cell")):
            repeat = int(cell.get(q("table", "number-columns-repeated"), "1"))
            kind = cell.get(q("office", "value-type"))
            value = {"float": cell.get(q("office", "value")), "date": cell.get(q("office", "date-value")),
                     "time": cell.get(q("office", "time-value"))}.get(kind)
            shown = "".join("".join(p.itertext()) for p in cell.findall(q("text", "p")))
            cells += [(kind, value, shown)] * min(repeat, 64)
        while cells and cells[-1][0] is None:
            cells.pop()
        if cells:
            rows.append(cells)
    return rows


def check_calc(path, sheets):
    rows = calc_rows(path)
    # The item columns are named by their numbers, which Calc takes as numbers: the names read the same.
    if [shown for _, _, shown in rows[0]] != HEADER or any(kind != "string" for kind, _, shown in rows[0] if not shown.isdigit()):
        fail("Calc's header %r" % [c[:2] for c in rows[0]])
    if len(rows) - 1 != len(sheets):
        fail("Calc reads %d rows for %d sheets" % (len(rows) - 1, len(sheets)))
    for n, (cells, sheet) in enumerate(zip(rows[1:], sheets), 1):
        want = expected_cells(n, sheet)
        if len(cells) != CELLS:
            fail("Calc's row %d has %d cells" % (n, len(cells)))
        if cells[1][0] != "date" or cells[2][0] != "time":
            fail("Calc's row %d: date %r, time %r" % (n, cells[1], cells[2]))
        if cells[3] != ("string", None, "бланк"):
            fail("Calc's row %d: mode %r" % (n, cells[3]))
        if cells[CHECK][0] != "string" or cells[CHECK][2] != want[CHECK]:
            fail("Calc's row %d: «Двойной ввод» %r, worked out %r" % (n, cells[CHECK], want[CHECK]))
        for i, w in enumerate(want):
            if w is None or i in (3, CHECK):
                continue
            kind, value, _ = cells[i]
            if kind != "float" or value != w:
                fail("Calc's row %d, column %s: %s %r, worked out the number %s" % (n, HEADER[i], kind, value, w))
    print("calc: %d rows, every cell as worked out" % (len(rows) - 1))


def check_tsv(path, sheets, number, header):
    with open(path, encoding="utf-8", newline="") as f:
        lines = f.read().split("\r\n")
    if lines[-1] != "":
        fail("the clipboard text does not end with CR LF")
    lines = lines[:-1]
    if header:
        if lines[0].split("\t") != HEADER:
            fail("clipboard header %r" % lines[0])
        lines = lines[1:]
    if len(lines) != 1:
        fail("%d lines on the clipboard" % len(lines))
    cells = lines[0].split("\t")
    for i, w in enumerate(expected_cells(number, sheets[number - 1])):
        if w is not None and cells[i] != w:
            fail("clipboard column %s: %r, worked out %r" % (HEADER[i], cells[i], w))
    print("clipboard row %d as worked out" % number)


def main():
    what = sys.argv[1]
    if what == "sheets":
        rng = random.Random(int(sys.argv[3]))
        for _ in range(int(sys.argv[2])):
            print("".join(str(rng.randint(1, 7)) for _ in range(20)))
    elif what == "double":
        for paper, first, second in double_sheets(int(sys.argv[2]), int(sys.argv[3])):
            print(" ".join("".join(map(str, s)) for s in (paper, first, second)))
    elif what == "keys":
        for sheet in read_sheets(sys.argv[2]):
            print(keys_of(sheet))
    elif what == "file":
        check_file(sys.argv[2], read_sheets(sys.argv[3]), "--prefix" in sys.argv)
    elif what == "calc":
        check_calc(sys.argv[2], read_sheets(sys.argv[3]))
    elif what == "tsv":
        check_tsv(sys.argv[2], read_sheets(sys.argv[3]), int(sys.argv[4]), "--header" in sys.argv)


if __name__ == "__main__":
    main()
