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
    results_check.py tsv TEXT SHEETS ROW [--header] [--lf]   a clipboard text: the row of that sheet
        (all the sheets up to it with --header, after the header line); lines end in CR LF, or
        in LF alone with --lf, as wine gives Windows text to X programs
    results_check.py html HTML SHEETS ROW [--header] [--cf-html]   the clipboard's HTML: one table,
        its rows as tsv's; with --cf-html, Windows' "HTML Format", whose header must point at the
        document and at the fragment that holds the table

The scoring keys are written out here once more, from the questionnaire's table, and not taken
from the program: a wrong key in the program shows as a wrong cell.
"""

import html.parser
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


def check_clipboard_rows(rows, sheets, number, header, what):
    """The rows of a clipboard table: the header and every sheet up to `number`, or that sheet
    alone."""
    if header:
        if rows[0] != HEADER:
            fail("%s header %r" % (what, rows[0]))
        rows = rows[1:]
    first = 1 if header else number
    if len(rows) != number - first + 1:
        fail("%d rows in the %s, %d expected" % (len(rows), what, number - first + 1))
    for n, cells in enumerate(rows, first):
        if len(cells) != CELLS:
            fail("%s row %d has %d cells: %r" % (what, n, len(cells), cells))
        if not re.fullmatch(r"\d\d\.\d\d\.\d{4}", cells[1]) or not re.fullmatch(r"\d\d:\d\d:\d\d", cells[2]):
            fail("%s row %d: date %r, time %r" % (what, n, cells[1], cells[2]))
        for i, w in enumerate(expected_cells(n, sheets[n - 1])):
            if w is not None and cells[i] != w:
                fail("%s row %d, column %s: %r, worked out %r" % (what, n, HEADER[i], cells[i], w))


def check_tsv(path, sheets, number, header, lf):
    end = "\n" if lf else "\r\n"
    with open(path, encoding="utf-8", newline="") as f:
        text = f.read()
    if "\r" in text.replace("\r\n", "") or (lf and "\r" in text):
        fail("a line end other than %s on the clipboard" % ("LF" if lf else "CR LF"))
    lines = text.split(end)
    if lines[-1] != "":
        fail("the clipboard text does not end with %s" % ("LF" if lf else "CR LF"))
    check_clipboard_rows([line.split("\t") for line in lines[:-1]], sheets, number, header, "clipboard text")
    print("clipboard text: %s as worked out" % ("the header and rows 1 to %d" % number if header else "row %d" % number))


class TableReader(html.parser.HTMLParser):
    """The cells of every table row, th and td alike, and the tags seen."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.rows, self.cell, self.tags = [], None, []

    def handle_starttag(self, tag, attrs):
        self.tags.append(tag)
        if tag == "tr":
            self.rows.append([])
        elif tag in ("td", "th"):
            self.cell = ""

    def handle_endtag(self, tag):
        if tag in ("td", "th") and self.cell is not None:
            self.rows[-1].append(self.cell)
            self.cell = None

    def handle_data(self, data):
        if self.cell is not None:
            self.cell += data


def cf_html_fragment(data):
    """Windows' "HTML Format": a header of byte offsets, then the document. Returns the fragment,
    after checking that every offset is where the header says."""
    head = {}
    for line in data.split(b"\r\n"):
        key, sep, value = line.partition(b":")
        if not sep or key.startswith(b"<"):
            break
        head[key.decode("ascii")] = value.decode("ascii")
    for key in ("Version", "StartHTML", "EndHTML", "StartFragment", "EndFragment"):
        if key not in head:
            fail("no %s in the HTML Format header %r" % (key, data[:200]))
    start, end = int(head["StartHTML"]), int(head["EndHTML"])
    first, last = int(head["StartFragment"]), int(head["EndFragment"])
    if not (0 < start <= first <= last <= end <= len(data)):
        fail("HTML Format offsets %d, %d, %d, %d for %d bytes" % (start, first, last, end, len(data)))
    if not data[start:].lstrip().startswith(b"<") or data[first - len(b"<!--StartFragment-->"):first] != b"<!--StartFragment-->" \
            or data[last:last + len(b"<!--EndFragment-->")] != b"<!--EndFragment-->":
        fail("HTML Format offsets do not point at the document and its fragment: %r" % data[:400])
    return data[first:last]


def check_html(path, sheets, number, header, cf_html):
    data = open(path, "rb").read()
    if cf_html:
        data = cf_html_fragment(data)
    reader = TableReader()
    reader.feed(data.decode("utf-8"))
    if reader.tags.count("table") != 1:
        fail("%d tables in the clipboard's HTML" % reader.tags.count("table"))
    if header and reader.tags.count("th") != CELLS:
        fail("the header of the clipboard's HTML has %d th cells" % reader.tags.count("th"))
    check_clipboard_rows(reader.rows, sheets, number, header, "clipboard HTML")
    print("clipboard HTML%s: one table, %s as worked out" %
          (" (HTML Format, its offsets right)" if cf_html else "",
           "the header and rows 1 to %d" % number if header else "row %d" % number))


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
        check_tsv(sys.argv[2], read_sheets(sys.argv[3]), int(sys.argv[4]), "--header" in sys.argv, "--lf" in sys.argv)
    elif what == "html":
        check_html(sys.argv[2], read_sheets(sys.argv[3]), int(sys.argv[4]), "--header" in sys.argv,
                   "--cf-html" in sys.argv)


if __name__ == "__main__":
    main()
