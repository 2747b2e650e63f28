#!/usr/bin/env python3
"""A screen reader's and a keyboard user's way through the real tul, read over AT-SPI.

Runs inside a session that atspi_session.sh sets up (an X server with a window manager, a
session D-Bus and the AT-SPI registry). Each run starts tul in a fresh working directory,
finds its window in the accessibility tree and takes one mode through to the results, then
ends the program from its menu.

  screen-reader  finds every option and answer button by its spoken name, prints what the
                 client reads of it, chooses it through its accessible action alone, and
                 checks the stored answers by the scores the result labels read.
                 Then, as a screen reader's user does, it moves the focus (the screen reader's
                 "grab focus") and types keys, and checks what the reader is told through the
                 events it hears: the option that takes the focus with the statement it leans
                 to, and the item a sheet goes back to on Backspace.
  orca           starts Orca itself, its speech written to a file (orca/run_orca.py), and types
                 keys as a respondent on screen and as an operator keying a sheet, once and
                 twice with a difference (double entry); prints what
                 Orca said and checks that it said the instruction and the six scores. Not in
                 the test command: run it by hand.
  keyboard       types real keys with xdotool (menus, buttons, options, Enter and Space, the
                 digit keys and Backspace of a sheet, on a US, a Russian and a French layout)
                 and prints each keystroke with the screen it leads to, as read over AT-SPI.
  session        keys sheets and reads «Результаты сеанса» (Ctrl+R) as a screen reader's user
                 does by keys: the table's headers, rows and cells against the sheets keyed, Tab
                 to the buttons by their names, the outcome of «Сохранить…» and «Сохранять в
                 файл…» heard where the focus is (from the table and from the main window's
                 menu); then saves that fail for root too (below a regular file, into a removed
                 folder, into another table): the error box heard with its line, the focus back
                 where it was after it.
  folder-names   starts tul in folders with names of every kind (markup, long paths, direction
                 marks, control characters, bytes that are no UTF-8, emoji, combining marks),
                 a FIFO named report.txt in each, keys a sheet and reads the error box: the
                 line as the label, the box's description and the reader tell it, the label
                 inside the box and the box on the screen with no text cut off, no link, and
                 clicks all over the line that start no process; then the working folder
                 removed under the running program (the box says it is gone) and made again
                 (the last answer pressed again scores the sheet).

The scores a sheet must give are worked out here, from the questionnaire's keys written again.
With TUL_SHOTS_DIR set, the keyboard run keeps screenshots of the focus on an option there.
"""

import os
import random
import re
import subprocess
import sys
import tempfile
import time

import pyatspi
from gi.repository import GLib

TITLE = "Тест тулографии"

# What the seven scale positions say, codes 1 to 7, on the options and the answer buttons alike.
SCALE_NAMES = {
    1: "3 слева: полностью верно левое утверждение",
    2: "2 слева: скорее верно левое утверждение",
    3: "1 слева: немного вернее левое утверждение",
    4: "0: оба утверждения одинаково верны",
    5: "1 справа: немного вернее правое утверждение",
    6: "2 справа: скорее верно правое утверждение",
    7: "3 справа: полностью верно правое утверждение",
}

# Two answer sheets and their scores, worked out by hand (reversed items 2, 5, 6, 7, 10, 13,
# 14, 15, 18, 19, 20 key to 8 - code): total, goals, process, result, self control, life control.
SHEETS = [
    ("13572461357246135724", ["78", "24", "24", "13", "17", "21"]),
    ("77123456712345671234", ["80", "24", "25", "27", "21", "26"]),
]
# The questionnaire's keys, written again: reversed items count 8 - code; the items of the total
# and the five subscales, in the order of the result labels.
REVERSED = {2, 5, 6, 7, 10, 13, 14, 15, 18, 19, 20}
SCALES = [range(1, 21), (3, 4, 10, 16, 17, 18), (1, 2, 4, 5, 7, 9), (8, 9, 10, 12, 20), (1, 15, 16, 19),
          (7, 10, 11, 14, 18, 19)]


def scores_of(sheet):
    """The six scores of a sheet of twenty codes; 0 is no answer, and a scale with one is not scored."""
    code = {item: int(digit) for item, digit in enumerate(sheet, start=1)}
    return [NOT_SCORED if any(code[item] == 0 for item in scale)
            else str(sum(8 - code[item] if item in REVERSED else code[item] for item in scale)) for scale in SCALES]


# How a score not given (a scale with an item without an answer) reads.
NOT_SCORED = "не подсчитан, нет ответа"
# Where the focus is as a sheet's item comes up: on the answer box, not on an answer button.
ON_THE_BOX = "focus panel"
# A results screen's button takes no key for half a second after it comes up.
RESULTS_HOLD = 0.6


# The lines of a results screen beside the six scores.
BESIDE_THE_SCORES = ("Нет ответа", "Проверен двойным вводом")
# How an answer box reads the keys, after the item and the line below its buttons.
KEYS_HEARD = "Клавиши 1–7 вводят ответ по порядку кнопок слева направо, 0 или Delete — нет ответа, " \
             "Backspace — вернуться назад."
# An answer as the paper sheet shows it, by its code (0: none).
ON_PAPER = {0: "нет ответа", 1: "«3» слева", 2: "«2» слева", 3: "«1» слева", 4: "«0»", 5: "«1» справа",
            6: "«2» справа", 7: "«3» справа"}

# The first respondent's titles are the same as every later one's.
DESIGN_TITLES = ["Осмысленность жизни", "Цели", "Процесс", "Результат", "Локус-контроль - Я",
                 "Локус-контроль - жизнь"]
PLACEHOLDER_TITLES = DESIGN_TITLES

failures = 0


def ok(message):
    print("ok   - " + message, flush=True)


def fail(message):
    global failures
    failures += 1
    print("FAIL - " + message, flush=True)


class Abort(Exception):
    pass


def pump():
    """Hands the events that have come in to the listeners (heard.listen)."""
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def poll(what, probe, timeout=10.0):
    """Calls probe until it returns something true; raises Abort after timeout seconds."""
    deadline = time.monotonic() + timeout
    while True:
        pump()
        try:
            result = probe()
        except Exception:  # the tree can change under the walk; ask again
            result = None
        if result:
            return result
        if time.monotonic() > deadline:
            raise Abort("timed out waiting for " + what)
        time.sleep(0.05)


class Heard:
    """What a screen reader is told by the program, as events: the control that takes the focus,
    the names and descriptions that change, and the notifications that come up (announcements).
    Each entry is (event, role, name, description)."""

    EVENTS = ("object:state-changed:focused", "object:property-change:accessible-name",
              "object:property-change:accessible-description", "object:state-changed:showing")

    def __init__(self, pid):
        self.pid = pid
        self.entries = []
        pyatspi.Registry.registerEventListener(self._hear, *self.EVENTS)

    def close(self):
        pyatspi.Registry.deregisterEventListener(self._hear, *self.EVENTS)

    def _hear(self, event):
        try:
            source = event.source
            if source is None or source.get_process_id() != self.pid:
                return
            if event.type.startswith("object:state-changed:focused") and not event.detail1:
                return  # the focus leaving a control is not read out
            if event.type.startswith("object:state-changed:showing") and \
                    (not event.detail1 or source.getRole() != pyatspi.ROLE_NOTIFICATION):
                return  # only a notification is read as it shows
            self.entries.append((str(event.type), source.getRoleName(), source.name, source.description))
        except Exception:  # a control gone before it could be asked
            pass

    def since(self, mark):
        pump()
        return self.entries[mark:]

    def mark(self):
        pump()
        return len(self.entries)

    def wait(self, what, mark, test, timeout=10.0):
        """Waits for an entry after mark for which test(entry) holds; returns it."""
        return poll(what, lambda: next((e for e in self.since(mark) if test(e)), None), timeout)


def say(entry):
    event, role, name, description = entry
    kind = "focus" if "focused" in event else "announcement" if "showing" in event else event.rsplit(":", 1)[1]
    return "%s: %s %r, %r" % (kind, role, name, description)


def spoken(entries):
    """What a screen reader speaks of these events: the control the focus comes to, by its name and
    description, and each announcement, by its name. (Qt 6.4 hands AT-SPI the changed control, not
    the new text, with a name or description change, and Orca 43 speaks nothing of it.)"""
    said = []
    for event, role, name, description in entries:
        if "focused" in event:
            said.append("%s, %s. %s" % (name, role, description))
        elif "showing" in event:
            said.append(name)
    return said


def sentence(text):
    """A line of the screen as a listener hears it: runs of spaces as one, a full stop at the end."""
    text = " ".join(text.split())
    return text if not text or text[-1] in ".!?:;…" else text + "."


def instruction_heard(memo_text):
    """The instruction as the memo shows it, paragraph by paragraph, as it must be heard."""
    paragraphs = [p for p in memo_text.replace("\r", "").split("\n\n") if p.strip()]
    return " ".join(sentence(p) for p in paragraphs)


def results_heard(scores, after_placeholders, number):
    """The respondent's number in the run, then the six scores with their names, in the order of
    the screen, as they must be heard."""
    return " ".join(["Результаты теста.", "Испытуемый № %d." % number] +
                    [r + "." for r in expected_results(scores, after_placeholders)])


def heard_once(what, said, text):
    """Checks that text was spoken exactly once among what was said."""
    times = sum(text in s for s in said)
    if times == 1:
        ok("%s: heard once: %s" % (what, next(s for s in said if text in s)))
    else:
        fail("%s: %r heard %d times in %s" % (what, text, times, said))


def type_keys(strokes):
    for stroke in strokes.split():
        subprocess.run(["xdotool", "key", "--clearmodifiers", stroke], check=True)
        time.sleep(0.05)


def states(acc):
    return acc.getState()


def showing(acc):
    return states(acc).contains(pyatspi.STATE_SHOWING)


def walk(acc, only_showing=True):
    """Every accessible below acc; with only_showing, subtrees that are not on screen are left out."""
    for child in acc:
        if child is None:
            continue
        if only_showing and not showing(child):
            continue
        yield child
        yield from walk(child, only_showing)


def fresh(acc):
    acc.clearCache()
    return acc


def find_all(root, role, name=None, only_showing=True):
    found = []
    for acc in walk(root, only_showing):
        if acc.getRole() == role and (name is None or fresh(acc).name == name):
            found.append(acc)
    return found


def find_one(root, role, name=None, only_showing=True):
    found = find_all(root, role, name, only_showing)
    return found[0] if len(found) == 1 else None


def do_action(acc, wanted):
    action = acc.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    if wanted not in names:
        raise Abort("%s %r offers %s, not %s" % (acc.getRoleName(), acc.name, names, wanted))
    action.doAction(names.index(wanted))


class Tul:
    """One run of the real program, found in the accessibility tree by its process id."""

    def __init__(self, binary, enter=None, env=None):
        """enter: a function that changes into the working directory in the child before tul
        starts (any path, of any length); a fresh temporary directory without it."""
        self.directory = tempfile.TemporaryDirectory(prefix="tul-a11y-")
        # Its output into a file, not a pipe: a program that says much is not held up by a
        # full pipe that nobody reads until it ends.
        self.log = tempfile.TemporaryFile()
        self.process = subprocess.Popen([binary], cwd=self.directory.name, stdin=subprocess.DEVNULL,
                                        stdout=self.log, stderr=subprocess.STDOUT, preexec_fn=enter, env=env)
        self.frame = poll("tul's window in the accessibility tree", self._frame, timeout=20)
        ok("tul (pid %d) is in the tree: frame %r, described as %r"
           % (self.process.pid, self.frame.name, self.frame.description))

    def _frame(self):
        if self.process.poll() is not None:
            raise Abort("tul ended with exit code %d before showing its window" % self.process.returncode)
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.get_process_id() == self.process.pid:
                for child in app:
                    if child is not None and child.getRole() == pyatspi.ROLE_FRAME and child.name == TITLE \
                            and showing(child):
                        return child
        return None

    def activate(self):
        """Gives tul's main window the keyboard, as a click on its title would."""
        window = poll("tul's X window", lambda: subprocess.run(
            ["xdotool", "search", "--all", "--onlyvisible", "--pid", str(self.process.pid), "--name", TITLE],
            capture_output=True, text=True).stdout.split())
        subprocess.run(["xdotool", "windowactivate", "--sync", window[0]], check=True)

    def discard_results(self, wait=True):
        """Answers «Не сохранять» should tul, closing, ask «Сохранить результаты сеанса?»; without
        `wait`, the answer is left to come while the caller goes on, and its process is returned."""
        helper = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support", "xdesktop.sh")
        answer = subprocess.Popen(["bash", "-c", 'source "$0"; x_discard_results "$1"', helper, str(self.process.pid)])
        if wait:
            answer.wait()
        return answer

    def wait_exit(self, timeout=10):
        self.discard_results()
        try:
            code = self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            raise Abort("tul did not end within %d s" % timeout)
        return code

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.log.seek(0)
        output = self.log.read().decode("utf-8", "replace").strip()
        self.log.close()
        if output:
            print("# tul's output:\n" + "\n".join("#   " + line for line in output.splitlines()))
        if "QString::arg:" in output:
            fail("a spoken description did not fit its captions (QString::arg, above)")
        self.directory.cleanup()

    # --- what is on screen

    def showing_box(self, name):
        return find_one(self.frame, pyatspi.ROLE_PANEL, name)

    def button(self, name):
        return find_one(self.frame, pyatspi.ROLE_PUSH_BUTTON, name)

    def results(self):
        box = self.showing_box("Результаты теста")
        if box is None:
            return None
        # The labels of the scores in the order they stand on screen, top to bottom.
        labels = [fresh(acc) for acc in find_all(box, pyatspi.ROLE_LABEL)
                  if not fresh(acc).name.startswith(BESIDE_THE_SCORES)]
        labels.sort(key=lambda acc: acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS).y)
        # The respondent's number in the run («Испытуемый № 3») stands beside the scores.
        return [acc.name for acc in labels if not acc.name.startswith("Испытуемый № ")]

    def respondent_number(self):
        """The number in the run that the results panel gives the respondent, as its label reads."""
        box = self.showing_box("Результаты теста")
        for label in find_all(box, pyatspi.ROLE_LABEL) if box is not None else []:
            if fresh(label).name.startswith("Испытуемый № "):
                return fresh(label).name
        return None

    def missing(self):
        """The line that says which items of a sheet have no answer; None while it is not shown."""
        box = self.showing_box("Результаты теста")
        lines = [fresh(acc).name for acc in find_all(box, pyatspi.ROLE_LABEL)] if box is not None else []
        return next((line for line in lines if line.startswith("Нет ответа")), None)

    def checked(self):
        """The line that says a sheet was checked by double entry; None while it is not shown."""
        box = self.showing_box("Результаты теста")
        lines = [fresh(acc).name for acc in find_all(box, pyatspi.ROLE_LABEL)
                 if showing(acc)] if box is not None else []
        return next((line for line in lines if line.startswith("Проверен")), None)

    def beside_the_scores(self):
        """The lines beside the scores (no answer, the double entry's check), top to bottom."""
        box = self.showing_box("Результаты теста")
        labels = [fresh(acc) for acc in find_all(box, pyatspi.ROLE_LABEL)] if box is not None else []
        labels.sort(key=lambda acc: acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS).y)
        return [acc.name for acc in labels if acc.name.startswith(BESIDE_THE_SCORES)]

    def pass_line(self):
        """The line below the answer buttons in double entry (the second pass, or a difference)."""
        box = self.showing_box("Нажмите кнопку, соответствующую ответу в бланке")
        if box is None:
            return None
        for label in find_all(box, pyatspi.ROLE_LABEL):
            if not fresh(label).name.startswith("Утверждение № ") and label.name:
                return label.name
        return None

    def item_number(self):
        """The item being keyed in blank-entry mode, as its label reads."""
        box = self.showing_box("Нажмите кнопку, соответствующую ответу в бланке")
        if box is None:
            return None
        for label in find_all(box, pyatspi.ROLE_LABEL):
            if fresh(label).name.startswith("Утверждение № "):
                return int(label.name.rsplit(" ", 1)[1])
        return None

    def statements(self):
        box = self.showing_box("Пара утверждений")
        if box is None:
            return None
        labels = {fresh(acc).description: acc.name for acc in find_all(box, pyatspi.ROLE_LABEL)}
        return labels.get("Левое утверждение"), labels.get("Правое утверждение")

    def choose_from_menu(self, menu, item):
        """Opens a menu of the menu bar and presses one of its items, as a screen reader does."""
        bar = poll("the menu bar", lambda: find_one(self.frame, pyatspi.ROLE_MENU_BAR))
        title = poll("the menu " + menu, lambda: find_one(bar, pyatspi.ROLE_MENU_ITEM, menu))
        do_action(title, "ShowMenu")
        entry = poll("the menu item " + item, lambda: self._showing_menu_item(title, item))
        if item == "Выход":
            # With results of the run in no file the program asks before it ends, and its question
            # holds the reply to the press until it is answered; the program may end before it
            # replies at all. Its menu goes with it, and asking about it can fail.
            answer = self.discard_results(wait=False)
            try:
                do_action(entry, "Press")
            except GLib.Error:
                pass
            answer.wait()
            return
        do_action(entry, "Press")
        # A menu item pressed by a screen reader leaves its menu open: close it as Escape would.
        if self._showing_menu_item(title, item) is not None:
            do_action(title, "ShowMenu")
            poll("the menu %s to close" % menu, lambda: self._showing_menu_item(title, item) is None)

    def _showing_menu_item(self, title, item):
        for popup in title:
            if popup is not None and showing(popup):
                for entry in popup:
                    if entry is not None and showing(entry) and fresh(entry).name == item:
                        return entry
        return None


def expected_results(scores, after_placeholders):
    titles = PLACEHOLDER_TITLES if after_placeholders else DESIGN_TITLES
    return ["%s: %s" % (title, score) for title, score in zip(titles, scores)]


def check_results(tul, scores, after_placeholders, what):
    expected = expected_results(scores, after_placeholders)
    try:
        read = poll("the results", lambda: (lambda r: r if r == expected else None)(tul.results()), timeout=5)
    except Abort:
        read = tul.results()
    number = tul.respondent_number()
    if number is None or not number[len("Испытуемый № "):].isdigit():
        fail("%s: the results panel names no respondent's number (%r)" % (what, number))
    if read == expected:
        ok("%s: the result labels read %s" % (what, "; ".join(read)))
    else:
        fail("%s: the result labels read %s, expected %s" % (what, read, expected))


def print_scale(controls, kind):
    print("# %s as the client reads them, left to right:" % kind)
    for acc in sorted(controls, key=lambda a: a.queryComponent().getExtents(pyatspi.DESKTOP_COORDS).x):
        fresh(acc)
        print("#   %-13s name %r\n#   %-13s description %r" % (acc.getRoleName(), acc.name, "", acc.description))


def check_names(controls, kind):
    names = sorted(fresh(acc).name for acc in controls)
    if names == sorted(SCALE_NAMES.values()):
        ok("the seven %s carry the seven names of the scale" % kind)
    else:
        fail("the %s are named %s" % (kind, names))


# --- the screen reader ------------------------------------------------------------------------

def screen_reader_blank(binary):
    tul = Tul(binary)
    try:
        tul.choose_from_menu("Тест", "Ввод с бланков")
        poll("item 1 of a sheet", lambda: tul.item_number() == 1)
        box = tul.showing_box("Нажмите кнопку, соответствующую ответу в бланке")
        ok("the answer box reads %r, described as %r" % (box.name, fresh(box).description))
        buttons = [b for b in find_all(box, pyatspi.ROLE_PUSH_BUTTON) if fresh(b).name != "Нет ответа"]
        print_scale(buttons, "answer buttons")
        check_names(buttons, "answer buttons")
        heard = Heard(tul.process.pid)
        tul.activate()
        # The focus is on the answer box, not on a button: the reader reads the item and the keys.
        focused = poll("the focus on the answer box", lambda: next(
            (a for a in walk(tul.frame) if a.getRole() == pyatspi.ROLE_PANEL
             and states(a).contains(pyatspi.STATE_FOCUSED)), None))
        description = fresh(focused).description
        (ok if description.startswith("Утверждение № 1. ") and "0 или Delete" in description else fail)(
            "item 1 comes up with the focus on the answer box %r, described as %r" % (focused.name, description))
        for round_, (sheet, scores) in enumerate(SHEETS):
            for item, digit in enumerate(sheet, start=1):
                code = int(digit)
                if round_ == 0 and item == 5:
                    # A press on the wrong button, taken back with Backspace: the reader hears
                    # which item is being keyed again.
                    wrong = 8 - code if code != 4 else 1
                    do_action(poll("a wrong answer button", lambda: tul.button(SCALE_NAMES[wrong])), "Press")
                    poll("item 6", lambda: tul.item_number() == 6)
                    mark = heard.mark()
                    type_keys("BackSpace")
                    poll("item 5 again", lambda: tul.item_number() == 5)
                    told = heard.wait("the item number told", mark, lambda e: "property-change" in e[0]
                                      and (e[2] == "Утверждение № 5" or e[3].endswith("Утверждение № 5.")))
                    ok("Backspace on item 6 goes back to item 5; the reader is told " + say(told))
                    for entry in heard.since(mark):
                        print("#   heard " + say(entry))
                button = poll("the answer button " + SCALE_NAMES[code],
                              lambda: tul.button(SCALE_NAMES[code]))
                if not fresh(button).description.endswith("Утверждение № %d." % item):
                    fail("item %d: the button reads %r" % (item, button.description))
                do_action(button, "Press")
                if item < 20:
                    poll("item %d" % (item + 1), lambda: tul.item_number() == item + 1)
            poll("the results", tul.results)
            check_results(tul, scores, round_ == 1, "sheet %d keyed through the buttons' actions" % (round_ + 1))
            if round_ == 0:
                do_action(poll("Следующий испытуемый", lambda: tul.button("Следующий испытуемый")), "Press")
                poll("item 1 of the next sheet", lambda: tul.item_number() == 1)
        heard.close()
        tul.choose_from_menu("Тест", "Выход")
        code = tul.wait_exit()
        (ok if code == 0 else fail)("Выход ends tul with exit code %d" % code)
    finally:
        tul.close()


def is_focus_on(role, name):
    return lambda entry: "focused" in entry[0] and entry[1] == role and entry[2] == name


def screen_reader_on_screen_by_focus(binary):
    """A respondent with a screen reader: what takes the focus is read out, the reader's user
    moves the focus (by the reader's grab focus, or the arrows) and types Space, Tab, Return."""
    sheet = "52637415263741526374"
    scores = scores_of(sheet)
    tul = Tul(binary)
    heard = Heard(tul.process.pid)
    try:
        tul.activate()
        mark = heard.mark()
        tul.choose_from_menu("Тест", "Выполнить")
        told = heard.wait("the focus on Продолжить", mark, is_focus_on("push button", "Продолжить"))
        ok("the instruction comes up; the reader is told " + say(told))
        memo = poll("the instruction", lambda: find_one(tul.frame, pyatspi.ROLE_TEXT, "Инструкция"))
        instruction = instruction_heard(memo.queryText().getText(0, -1))
        heard_once("the instruction", spoken(heard.since(mark)), instruction + " «Продолжить» — к первому утверждению.")
        # The instruction is a tab stop of its own, either way round, read as one text.
        for stroke, role, name in (("Tab", "text", "Инструкция"), ("Tab", "push button", "Продолжить"),
                                   ("shift+Tab", "text", "Инструкция"), ("shift+Tab", "push button", "Продолжить")):
            mark = heard.mark()
            type_keys(stroke)
            heard.wait("%s: the focus on %s %r" % (stroke, role, name), mark, is_focus_on(role, name))
        holder = memo.parent
        if holder.name or holder.getRole() not in (pyatspi.ROLE_FILLER, pyatspi.ROLE_PANEL):
            fail("the instruction's text sits in %s %r, which a reader would say too" % (holder.getRoleName(), holder.name))
        else:
            ok("Tab and Shift+Tab go between the instruction's text and Продолжить; nothing around the text is named")
        for item, digit in enumerate(sheet, start=1):
            code = int(digit)
            mark = heard.mark()
            type_keys("Return" if item % 2 else "space")  # Продолжить, on the instruction or the item before
            left, right = poll("item %d's statements" % item, lambda: (lambda st: st if st and st[0] and (
                item == 1 or st != previous) else None)(tul.statements()))
            previous = (left, right)
            told = heard.wait("item %d: the focus on the first option" % item, mark,
                              is_focus_on("radio button", SCALE_NAMES[1]))
            if left not in told[3]:
                fail("item %d comes up with the first option read as %r, not with %r" % (item, told[3], left))
            elif item <= 2:
                ok("item %d comes up; the reader is told %s" % (item, say(told)))
            box = tul.showing_box("Пара утверждений")
            option = poll("option %d" % code, lambda: find_one(box, pyatspi.ROLE_RADIO_BUTTON, SCALE_NAMES[code]))
            mark = heard.mark()
            if code == 1:
                type_keys("space")  # the first option has the focus
            elif item % 2:
                option.queryComponent().grabFocus()  # the reader's "grab focus"
                heard.wait("the focus on option %d" % code, mark, is_focus_on("radio button", SCALE_NAMES[code]))
                type_keys("space")
            else:
                type_keys(" ".join(["Right"] * (code - 1)))
            poll("option %d selected" % code, lambda: states(fresh(option)).contains(pyatspi.STATE_CHECKED))
            if code > 1:
                told = heard.wait("the focus on option %d" % code, mark, is_focus_on("radio button", SCALE_NAMES[code]))
                leans_to = ([left] if code <= 4 else []) + ([right] if code >= 4 else [])
                if not all(statement in told[3] for statement in leans_to):
                    fail("item %d: option %d is read as %r" % (item, code, told[3]))
                elif item <= 2:
                    ok("item %d: %s to option %d; the reader is told %s"
                       % (item, "grab focus" if item % 2 else "Right", code, say(told)))
            mark = heard.mark()
            type_keys("Tab")
            heard.wait("item %d: the focus on Продолжить" % item, mark, is_focus_on("push button", "Продолжить"))
        mark = heard.mark()
        type_keys("Return")
        poll("the results", tul.results)
        check_results(tul, scores, False, "a respondent answered through the focus and keys")
        heard.wait("the focus on Продолжить with the results", mark, is_focus_on("push button", "Продолжить"))
        time.sleep(0.3)  # anything more the screen says comes now
        heard_once("the results", spoken(heard.since(mark)),
                   results_heard(scores, False, 1) + " «Продолжить» — к следующему испытуемому.")
        read_scores_again(tul, heard, scores, False, "Продолжить")
        mark = heard.mark()
        type_keys("Return")
        told = heard.wait("the next instruction announced", mark, lambda e: "showing" in e[0] and e[2].startswith(
            "Инструкция."))
        poll("the next instruction", lambda: find_one(tul.frame, pyatspi.ROLE_TEXT, "Инструкция"))
        time.sleep(0.3)
        said = spoken(heard.since(mark))
        heard_once("the next respondent's instruction, the focus staying on Продолжить", said,
                   instruction + " «Продолжить» — к первому утверждению.")
        if any("focused" in e[0] for e in heard.since(mark)):
            fail("the focus moved as the next instruction came: %s" % heard.since(mark))
        ok("Return on the results brings the next instruction, Продолжить focused; announced as " + say(told))
        heard.close()
        tul.choose_from_menu("Тест", "Выход")
        code = tul.wait_exit()
        (ok if code == 0 else fail)("Выход ends tul with exit code %d" % code)
    finally:
        tul.close()


def read_scores_again(tul, heard, scores, after_placeholders, button):
    """Tab from the go-on button walks the six scores, each read by its name, and comes back."""
    for expected in expected_results(scores, after_placeholders):
        mark = heard.mark()
        type_keys("Tab")
        heard.wait("the focus on %r" % expected, mark, is_focus_on("label", expected))
    ok("Tab reads the six scores again, one by one: " + "; ".join(expected_results(scores, after_placeholders)))
    mark = heard.mark()
    type_keys("Tab")
    heard.wait("the focus back on " + button, mark, is_focus_on("push button", button))


def screen_reader_blank_by_keys(binary):
    """An operator with a screen reader keys two sheets with the digit keys: the scores of each are
    heard once, with their names, as the results come up, and each can be read again with Tab."""
    tul = Tul(binary)
    heard = Heard(tul.process.pid)
    try:
        tul.activate()
        type_keys("F10 Down Down Return")
        poll("item 1 of a sheet", lambda: tul.item_number() == 1)
        for round_, (sheet, scores) in enumerate(SHEETS):
            mark = heard.mark()
            for item, digit in enumerate(sheet, start=1):
                item_mark = heard.mark()
                type_keys(digit)
                if item < 20:
                    poll("item %d" % (item + 1), lambda: tul.item_number() == item + 1)
                if item < 3:
                    # The focus stays on the answer box: the next item is announced.
                    told = heard.wait("item %d announced" % (item + 1), item_mark, lambda e: "showing" in e[0]
                                      and e[2].startswith("Утверждение № %d." % (item + 1)))
                    ok("a digit on item %d: the reader is told %s" % (item, say(told)))
            poll("the results", tul.results)
            check_results(tul, scores, round_ == 1, "sheet %d keyed with the digit keys" % (round_ + 1))
            heard.wait("the focus on Следующий испытуемый", mark, is_focus_on("push button", "Следующий испытуемый"))
            time.sleep(0.3)
            said = spoken(heard.since(mark))
            heard_once("sheet %d's results" % (round_ + 1), said, results_heard(scores, round_ == 1, round_ + 1) +
                       " «Следующий испытуемый» — ввод следующего бланка с первого утверждения.")
            read_scores_again(tul, heard, scores, round_ == 1, "Следующий испытуемый")
            time.sleep(0.6)  # a go-on key typed at once after the results may be taken as typed ahead
            type_keys("space")
            poll("item 1 of the next sheet", lambda: tul.item_number() == 1)
        heard.close()
        tul.choose_from_menu("Тест", "Выход")
        code = tul.wait_exit()
        (ok if code == 0 else fail)("Выход ends tul with exit code %d" % code)
    finally:
        tul.close()


def screen_reader_double_entry(binary):
    """An operator with a screen reader keys a sheet twice by the digit keys (double entry), with a
    slip in each pass and an item the paper leaves without an answer: the reader hears the second
    pass begin, each difference with its item and both answers as the screen shows them, and the
    paper's scores with the line of the missing answer and the check."""
    paper = "13572461357046135724"  # item 12 left without an answer on the paper
    first = paper[:4] + "7" + paper[5:]  # item 5 slipped to the right «3»
    second = paper[:19] + "0"            # item 20 keyed as no answer
    differences = [item for item in range(1, 21) if first[item - 1] != second[item - 1]]
    scores = scores_of(paper)
    tul = Tul(binary)
    heard = Heard(tul.process.pid)

    def screen_heard(what, mark, item, line):
        """The answer box's item and line as the screen shows them, and as the reader is told."""
        shown = poll(what, lambda: (lambda n, p: (n, p) if n == item and p and p.startswith(line[:12]) else None)(
            tul.item_number(), tul.pass_line()))
        (ok if shown[1] == line else fail)("%s: the screen shows item %d, %r" % (what, shown[0], shown[1]))
        told = "Утверждение № %d. %s %s" % (shown[0], shown[1], KEYS_HEARD)
        heard.wait(what + " heard", mark, lambda e: any(told in said for said in spoken([e])), timeout=5)
        time.sleep(0.2)
        heard_once(what, spoken(heard.since(mark)), told)

    def difference(number, item):
        return "Расхождение %d из %d: первый ввод %s, второй %s. Введите ответ по бланку." % (
            number, len(differences), ON_PAPER[int(first[item - 1])], ON_PAPER[int(second[item - 1])])

    try:
        tul.activate()
        type_keys("F10 Down Down Down Return")  # «Двойной ввод»
        type_keys("F10 Down Down Return")       # «Ввод с бланков»
        poll("item 1 of a sheet", lambda: tul.item_number() == 1)
        if tul.pass_line() is not None:
            fail("the first pass shows a line below the buttons: %r" % tul.pass_line())
        for item, digit in enumerate(first[:19], start=1):
            type_keys(digit)
            poll("item %d" % (item + 1), lambda: tul.item_number() == item + 1)
        mark = heard.mark()
        type_keys(first[19])
        screen_heard("the second pass", mark, 1, "Второй ввод: введите этот же бланк ещё раз.")
        for item, digit in enumerate(second[:19], start=1):
            type_keys(digit)
            poll("item %d of the second pass" % (item + 1), lambda: tul.item_number() == item + 1)
        mark = heard.mark()
        type_keys(second[19])
        screen_heard("difference 1", mark, differences[0], difference(1, differences[0]))
        mark = heard.mark()
        type_keys(paper[differences[0] - 1])
        screen_heard("difference 2", mark, differences[1], difference(2, differences[1]))
        mark = heard.mark()
        type_keys("BackSpace")
        screen_heard("Backspace back to difference 1", mark, differences[0], difference(1, differences[0]))
        type_keys(paper[differences[0] - 1])
        poll("difference 2 again", lambda: tul.item_number() == differences[1])
        mark = heard.mark()
        type_keys(paper[differences[1] - 1])
        poll("the results", tul.results)
        check_results(tul, scores, False, "a sheet keyed twice, settled to the paper")
        beside = tul.beside_the_scores()
        want = ["Нет ответа: 1 (№ 12)", "Проверен двойным вводом, исправлено: 2"]
        (ok if beside == want else fail)("beside the scores the screen shows %s" % beside)
        heard.wait("the focus on Следующий испытуемый", mark, is_focus_on("push button", "Следующий испытуемый"))
        time.sleep(0.3)
        heard_once("the settled sheet's results", spoken(heard.since(mark)),
                   results_heard(scores, False, 1) + " " + " ".join(sentence(line) for line in beside) +
                   " «Следующий испытуемый» — ввод следующего бланка с первого утверждения.")
        for expected in expected_results(scores, False) + beside:
            mark = heard.mark()
            type_keys("Tab")
            heard.wait("the focus on %r" % expected, mark, is_focus_on("label", expected))
        ok("Tab reads the six scores and the two lines beside them again, one by one")
        heard.close()
        tul.choose_from_menu("Тест", "Выход")
        code = tul.wait_exit()
        (ok if code == 0 else fail)("Выход ends tul with exit code %d" % code)
    finally:
        tul.close()


def screen_reader_on_screen(binary):
    tul = Tul(binary)
    try:
        tul.choose_from_menu("Тест", "Выполнить")
        memo = poll("the instruction", lambda: find_one(tul.frame, pyatspi.ROLE_TEXT, "Инструкция"))
        text = memo.queryText().getText(0, -1)
        (ok if text.startswith("Инструкция\n") else fail)(
            "the instruction reads as %r, described as %r, its text beginning %r"
            % (memo.name, fresh(memo).description, text.splitlines()[2].strip()))
        for round_, (sheet, scores) in enumerate(SHEETS):
            do_action(poll("Продолжить", lambda: tul.button("Продолжить")), "Press")
            previous = None
            for item, digit in enumerate(sheet, start=1):
                code = int(digit)
                left, right = poll("item %d's statements" % item,
                                   lambda: (lambda s: s if s and s[0] and s != previous else None)(tul.statements()))
                previous = (left, right)
                box = tul.showing_box("Пара утверждений")
                options = find_all(box, pyatspi.ROLE_RADIO_BUTTON)
                if round_ == 0 and item == 1:
                    ok("the item box reads %r, described as %r" % (box.name, fresh(box).description))
                    print_scale(options, "options")
                    check_names(options, "options")
                # Each option reads the statement it leans to; the 0 reads both.
                for acc in options:
                    position = [c for c, n in SCALE_NAMES.items() if n == fresh(acc).name][0]
                    want = ([left] if position <= 4 else []) + ([right] if position >= 4 else [])
                    if not all(s in acc.description for s in want) or \
                            (position < 4 and right in acc.description) or (position > 4 and left in acc.description):
                        fail("item %d: option %r is described as %r; the statements read %r and %r"
                             % (item, acc.name, acc.description, left, right))
                option = poll("the option " + SCALE_NAMES[code],
                              lambda: find_one(box, pyatspi.ROLE_RADIO_BUTTON, SCALE_NAMES[code]))
                do_action(option, "Toggle")
                poll("option %d selected" % code, lambda: states(fresh(option)).contains(pyatspi.STATE_CHECKED))
                go_on = poll("Продолжить enabled", lambda: (lambda b: b if b and states(fresh(b)).contains(
                    pyatspi.STATE_SENSITIVE) else None)(tul.button("Продолжить")))
                do_action(go_on, "Press")
                if item < 20:
                    # The press has been handled, and the next item shown, once Продолжить is greyed:
                    # the program answers the client only between two events, never inside one.
                    poll("Продолжить greyed", lambda: not states(fresh(go_on)).contains(pyatspi.STATE_SENSITIVE))
            poll("the results", tul.results)
            check_results(tul, scores, round_ == 1, "respondent %d answered through the options' actions" % (round_ + 1))
            do_action(poll("Продолжить", lambda: tul.button("Продолжить")), "Press")
            poll("the next instruction", lambda: find_one(tul.frame, pyatspi.ROLE_TEXT, "Инструкция"))
        tul.choose_from_menu("Тест", "Выход")
        code = tul.wait_exit()
        (ok if code == 0 else fail)("Выход ends tul with exit code %d" % code)
    finally:
        tul.close()


# --- the keyboard -----------------------------------------------------------------------------

def screen_of(tul):
    """The screen as a person sees it, read over AT-SPI, and the control with the keyboard focus."""
    focused = "none"
    menus = []
    for acc in walk(tul.frame):
        if not states(acc).contains(pyatspi.STATE_FOCUSED) or acc.getRole() == pyatspi.ROLE_FRAME:
            continue
        if acc.getRole() == pyatspi.ROLE_MENU_ITEM:
            if acc.parent.getRole() == pyatspi.ROLE_POPUP_MENU:
                menus.append(fresh(acc).name)
        elif focused == "none":  # the first in the walk: a memo's viewport reports its memo's focus too
            focused = "%s %r" % (acc.getRoleName(), fresh(acc).name)
    item = tul.item_number()
    results = tul.results()
    statements = tul.statements()
    if item is not None:
        screen = "blank-entry screen, item %d" % item
    elif statements is not None:
        selected = [SCALE_NAMES_BY_NAME.get(fresh(acc).name) for acc in find_all(tul.frame, pyatspi.ROLE_RADIO_BUTTON)
                    if states(acc).contains(pyatspi.STATE_CHECKED)]
        screen = "item screen «%s»" % statements[0][:24] + (", option %d selected" % selected[0] if selected else "")
    elif find_one(tul.frame, pyatspi.ROLE_TEXT, "Инструкция") is not None:
        screen = "instruction screen"
    elif results is not None:
        screen = "results screen (%s)" % "; ".join(results)
    else:
        screen = "start screen"
    if menus:
        screen += ", menu open at «%s»" % menus[0]
    return screen + "; focus " + focused


SCALE_NAMES_BY_NAME = {name: code for code, name in SCALE_NAMES.items()}


def type_only(strokes, outcome):
    """Types keys after which the window in question goes away, so there is no screen to read."""
    for stroke in strokes.split():
        subprocess.run(["xdotool", "key", "--clearmodifiers", stroke], check=True)
    print("keys %-20s -> %s" % (strokes, outcome), flush=True)


def keys(tul, strokes, expect):
    """Types the keys through the X server, waits for the screen they lead to, prints both.
    expect is a text the screen must contain, or a test of the screen's description."""
    type_keys(strokes)
    reached = expect if callable(expect) else (lambda screen: expect in screen)
    try:
        screen = poll("the screen %r" % expect, lambda: (lambda s: s if reached(s) else None)(screen_of(tul)), timeout=10)
    except Abort:
        screen = screen_of(tul)
        fail("keys %-20s -> %s (expected %r)" % (strokes, screen, expect))
        raise
    print("keys %-20s -> %s" % (strokes, screen), flush=True)
    return screen


def click(tul, acc, label):
    x, y, w, h = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    subprocess.run(["xdotool", "mousemove", str(x + w // 2), str(y + h // 2), "click", "1"], check=True)
    screen = poll("the click", lambda: (lambda s: s if "selected" in s else None)(screen_of(tul)))
    print("mouse on %-16s -> %s" % (label, screen), flush=True)
    return screen


def move_keys(current, code, arrows):
    steps = code - current
    if steps == 0:
        return ""
    key = ("Right" if steps > 0 else "Left") if arrows else ("Tab" if steps > 0 else "shift+Tab")
    return " ".join([key] * abs(steps))


def keyboard_blank(binary):
    tul = Tul(binary)
    try:
        window = poll("tul's X window", lambda: subprocess.run(
            ["xdotool", "search", "--all", "--onlyvisible", "--pid", str(tul.process.pid), "--name", TITLE],
            capture_output=True, text=True).stdout.split())
        subprocess.run(["xdotool", "windowactivate", "--sync", window[0]], check=True)
        print("start: " + screen_of(tul))
        keys(tul, "F10 Down Down Return", "blank-entry screen, item 1; " + ON_THE_BOX)
        # No answer button has the focus: Return, keypad Enter and Space key nothing.
        keys(tul, "Return KP_Enter space", "blank-entry screen, item 1; " + ON_THE_BOX)
        sheet, scores = SHEETS[0]
        current = 0  # the answer box
        for item, digit in enumerate(sheet, start=1):
            code = int(digit)
            # Arrows on the first half of the sheet, Tab and Shift+Tab on the second; Space presses.
            # Return and keypad Enter on the focused button key nothing, on every other item.
            strokes = ("Tab " + move_keys(1, code, True)) if current == 0 else move_keys(current, code, item <= 10)
            strokes = (strokes + (" Return KP_Enter" if item % 2 else "") + " space").strip()
            if item == 20:
                strokes += " Return"  # typed ahead on the last item: the results stay
            expect = ("blank-entry screen, item %d; focus push button %r" % (item + 1, SCALE_NAMES[code])
                      if item < 20 else "results screen")
            keys(tul, strokes, expect)
            current = code
        time.sleep(0.3)
        screen = screen_of(tul)
        (ok if screen.startswith("results screen") else fail)(
            "Return typed right after the last answer does not skip the results: " + screen)
        check_results(tul, scores, False, "the sheet keyed with keys only")
        time.sleep(RESULTS_HOLD)
        keys(tul, "Return", "blank-entry screen, item 1; " + ON_THE_BOX)
        type_only("alt+F4", "the window manager closes the main window")
        code = tul.wait_exit()
        (ok if code == 0 else fail)("Alt+F4 through the window manager ends tul with exit code %d" % code)
    finally:
        tul.close()


def shot(name):
    """Keeps a screenshot of the whole screen in TUL_SHOTS_DIR, when it is set."""
    folder = os.environ.get("TUL_SHOTS_DIR")
    if folder:
        os.makedirs(folder, exist_ok=True)
        subprocess.run(["import", "-window", "root", os.path.join(folder, name + ".png")], check=False)
        print("# screenshot " + os.path.join(folder, name + ".png"))


def keyboard_on_screen(binary):
    tul = Tul(binary)
    try:
        tul.activate()
        print("start: " + screen_of(tul))
        keys(tul, "alt", "start screen; focus menu bar")
        keys(tul, "Down", "menu open at «Выполнить»")
        keys(tul, "Return", "instruction screen; focus push button 'Продолжить'")
        sheet, scores = SHEETS[1]
        first_option = "; focus radio button %r" % SCALE_NAMES[1]
        keys(tul, "Return", lambda s: s.startswith("item screen «") and s.endswith(first_option))
        shot("keys-item-1-first-option-focused")
        for item, digit in enumerate(sheet, start=1):
            code = int(digit)
            # The first option has the focus, not selected: Space selects it, the arrows move on and
            # select (Right and Down on odd items, Right to the far end and Left back on even ones).
            if code == 1:
                strokes = "space"
            elif item % 2:
                strokes = " ".join(["Right" if item % 4 == 1 else "Down"] * (code - 1))
            else:
                strokes = " ".join(["Right"] * 6 + ["Left"] * (7 - code))
            keys(tul, strokes, "option %d selected; focus radio button %r" % (code, SCALE_NAMES[code]))
            if item == 1:
                shot("keys-item-1-option-%d-selected-focused" % code)
            keys(tul, "Tab", "option %d selected; focus push button 'Продолжить'" % code)
            this_item = screen_of(tul).split("»")[0]
            keys(tul, ("Return" if item % 2 else "space") + (" Return" if item == 20 else ""),
                 (lambda s: s.startswith("item screen «") and not s.startswith(this_item)
                  and s.endswith(first_option)) if item < 20 else "results screen")
        time.sleep(0.3)
        screen = screen_of(tul)
        (ok if screen.startswith("results screen") else fail)(
            "Return typed right after the last item does not skip the results: " + screen)
        check_results(tul, scores, False, "the respondent with keys only")
        time.sleep(RESULTS_HOLD)
        keys(tul, "Return", "instruction screen; focus push button 'Продолжить'")
        keys(tul, "space", lambda s: s.startswith("item screen «") and s.endswith(first_option))
        # The about window by keys, closed by the window manager's close keystroke.
        keys(tul, "F10 Right Down Down Return", "item screen")  # «О программе», after the guide and the sheet
        about = poll("the about window", lambda: [w for w in pyatspi.Registry.getDesktop(0)
                                                  if w is not None and w.get_process_id() == tul.process.pid
                                                  for w in w if w is not None and w.name == "О программе Тест ТУЛ"
                                                  and showing(w)])
        ok("О программе by keys shows %r, described as %r" % (about[0].name, fresh(about[0]).description))
        type_only("alt+F4", "the window manager closes the about window")
        poll("the about window to close", lambda: not showing(fresh(about[0])))
        ok("alt+F4 closes the about window; the main window goes on: " + screen_of(tul))
        keys(tul, "F10 Down Down Down", "menu open at «Выход»")
        type_only("Return", "Выход closes the main window")
        code = tul.wait_exit()
        (ok if code == 0 else fail)("Выход by keys ends tul with exit code %d" % code)
    except Abort as error:
        print("# the screen was: " + screen_of(tul))
        raise error
    finally:
        tul.close()


def layout(name):
    """Sets the X server's keyboard layout, as a desktop's layout switcher does, and gives the
    program a moment to take the new key map."""
    subprocess.run(["setxkbmap", name], check=True)
    time.sleep(0.5)
    print("# keyboard layout: " + name, flush=True)


def hold(key, seconds):
    """Holds a key down long enough for the X server to repeat it."""
    subprocess.run(["xdotool", "keydown", key], check=True)
    time.sleep(seconds)
    subprocess.run(["xdotool", "keyup", key], check=True)


# The keys of the top row by their place on the keyboard (X11 key codes 10 to 16 are the keys
# of 1 to 7 on a US keyboard), whatever the layout types there; and the keypad's digits.
PLACE = {code: str(9 + code) for code in range(1, 8)}
KEYPAD = {code: "KP_%d" % code for code in range(1, 8)}


def keyboard_blank_digits(binary):
    """A sheet keyed with the digit keys alone: the top row and the keypad, on a US, a Russian
    and a French (AZERTY) layout; slips taken back with Backspace on items 1 and 10 and, from
    item 20's screen, on item 19; a held digit and a held Backspace count once."""
    sheet = "61527374624135716253"
    scores = scores_of(sheet)
    print("# the sheet %s scores %s" % (sheet, ", ".join(scores)))
    tul = Tul(binary)
    try:
        layout("us")
        tul.activate()
        first = ON_THE_BOX
        keys(tul, "F10 Down Down Return", "blank-entry screen, item 1; " + first)
        keys(tul, "BackSpace", "blank-entry screen, item 1; " + first)  # on item 1: nothing
        for item, digit in enumerate(sheet, start=1):
            code = int(digit)
            at = lambda n: "blank-entry screen, item %d; %s" % (n, first)  # noqa: E731
            if item == 11:
                layout("ru")
            elif item == 19:
                layout("fr")
            # Items 1 to 5 and 11 to 15 by the top row's digits, 6 to 10 and 16 to 18 by the
            # keypad's, 19 and 20 by the top row's places on AZERTY, where they type & é " ' ( - è.
            key = PLACE[code] if item >= 19 else KEYPAD[code] if 6 <= item <= 10 or 16 <= item <= 18 else digit
            if item in (1, 10):
                wrong = 8 - code if code != 4 else 1
                keys(tul, PLACE[wrong] if item >= 19 else str(wrong), at(item + 1))
                keys(tul, "BackSpace", at(item))
            if item == 2:
                keys(tul, "Return KP_Enter", at(2))  # Return and keypad Enter key nothing
                keys(tul, "0", at(3))  # no answer, then taken back
                keys(tul, "BackSpace", at(2))
            if item == 7:
                keys(tul, "KP_0", at(8))  # no answer by the keypad and by Delete
                keys(tul, "BackSpace", at(7))
                keys(tul, "Delete", at(8))
                keys(tul, "BackSpace", at(7))
            if item == 20:
                keys(tul, "BackSpace", at(19))  # from item 20's screen, item 19 again
                keys(tul, PLACE[int(sheet[18])], at(20))
            if item == 3:
                hold(key, 1.2)  # a held digit: one answer
                keys(tul, "", at(4))
            elif item == 13:
                hold("BackSpace", 1.2)  # a held Backspace: one item back
                keys(tul, "", at(12))
                keys(tul, sheet[11], at(13))
                keys(tul, key, at(14))
            else:
                keys(tul, key, at(item + 1) if item < 20 else "results screen")
        check_results(tul, scores, False, "the sheet keyed with digits and corrected with Backspace")
        layout("us")
        # The sheet stays open on its results: Backspace takes item 20 back, and a no-answer keyed
        # there shows in the scores and in the line of missing answers.
        keys(tul, "BackSpace", "blank-entry screen, item 20; " + first)
        keys(tul, "Delete", "results screen")
        without = sheet[:19] + "0"
        check_results(tul, scores_of(without), False, "item 20 keyed again as no answer")
        missing = poll("the line of missing answers", tul.missing, timeout=5)
        (ok if missing == "Нет ответа: 1 (№ 20)" else fail)("the results say %r" % missing)
        keys(tul, "BackSpace " + sheet[19], "results screen")
        check_results(tul, scores, False, "item 20 keyed again as on the paper")
        (ok if tul.missing() is None else fail)("no line of missing answers on a complete sheet")
        keys(tul, "4 KP_4 0 Delete", "results screen")  # the digits key nothing on the results
        time.sleep(0.3)
        check_results(tul, scores, False, "digits, 0 and Delete on the results")
        time.sleep(RESULTS_HOLD)
        keys(tul, "Return", "blank-entry screen, item 1; " + first)
        type_only("alt+F4", "the window manager closes the main window")
        code = tul.wait_exit()
        (ok if code == 0 else fail)("Alt+F4 through the window manager ends tul with exit code %d" % code)
    except Abort as error:
        print("# the screen was: " + screen_of(tul))
        raise error
    finally:
        subprocess.run(["setxkbmap", "us"], check=False)
        tul.close()


def fast_sheets():
    """Thirty sheets made of runs of one to four equal answers, from a fixed seed: the equal
    neighbours are what a lost key press would show in."""
    rng = random.Random(28)
    sheets = []
    for _ in range(30):
        codes = []
        while len(codes) < 20:
            codes += [rng.randint(1, 7)] * rng.randint(1, 4)
        sheets.append("".join(str(code) for code in codes[:20]))
    return sheets


def server_repeats(key, seconds):
    """How many presses an X client of its own (xev) is given while the key is held: more than
    one when the X server repeats a held key."""
    probe = subprocess.Popen(["xev", "-event", "keyboard", "-name", "tul-repeat-probe"], stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, text=True)
    try:
        window = poll("the repeat probe's window", lambda: subprocess.run(
            ["xdotool", "search", "--onlyvisible", "--name", "^tul-repeat-probe$"],
            capture_output=True, text=True).stdout.split())
        subprocess.run(["xdotool", "windowactivate", "--sync", window[0]], check=True)
        time.sleep(0.2)
        hold(key, seconds)
        time.sleep(0.2)
    finally:
        probe.terminate()
        output = probe.communicate(timeout=5)[0]
    return output.count("KeyPress event")


def keyboard_fast_sheets(binary):
    """Thirty sheets typed with the digit keys as fast as xdotool sends them, on one connection
    with no delay, so that equal neighbours come within the same millisecond: every answer
    counts, and each sheet scores what the keys written here give. Then a digit held for a
    second, while the X server repeats it, keys one answer."""
    sheets = fast_sheets()
    pairs = sum(sheet[i] == sheet[i + 1] for sheet in sheets for i in range(19))
    print("# %d sheets with %d equal neighbours, e.g. %s" % (len(sheets), pairs, sheets[0]))
    subprocess.run(["xset", "r", "on"], check=False)
    tul = Tul(binary)
    try:
        layout("us")
        tul.activate()
        first = "blank-entry screen, item 1; " + ON_THE_BOX
        keys(tul, "F10 Down Down Return", first)
        lost = 0
        for number, sheet in enumerate(sheets, start=1):
            subprocess.run(["xdotool", "key", "--delay", "0"] + list(sheet), check=True)
            expected = expected_results(scores_of(sheet), number > 1)
            try:
                poll("the results", lambda: tul.results() == expected, timeout=3)
            except Abort:
                lost += 1
                item = tul.item_number()
                fail("sheet %d, %s typed with no delay: %s" % (
                    number, sheet, "still at item %d: %d answer(s) lost" % (item, 21 - item) if item
                    else "the result labels read %s, expected %s" % (tul.results(), expected)))
                while tul.item_number():  # the rest of the sheet, key by key, to go on
                    type_keys("4")
                poll("the results", tul.results)
            # On by the button's action, which goes on at once; a key would wait for the results
            # to have been seen.
            do_action(poll("Следующий испытуемый", lambda: tul.button("Следующий испытуемый")), "Press")
            poll("item 1 of the next sheet", lambda: first in screen_of(tul))
        if not lost:
            ok("all %d sheets typed with no delay scored as their keys give, no answer lost" % len(sheets))
        presses = server_repeats("3", 1.0)
        (ok if presses > 1 else fail)("the X server repeats a held key: %d presses in a second" % presses)
        tul.activate()
        hold("3", 1.0)
        time.sleep(0.3)
        keys(tul, "", "blank-entry screen, item 2; " + ON_THE_BOX)
        type_only("alt+F4", "the window manager closes the main window")
        code = tul.wait_exit()
        (ok if code == 0 else fail)("Alt+F4 through the window manager ends tul with exit code %d" % code)
    except Abort as error:
        print("# the screen was: " + screen_of(tul))
        raise error
    finally:
        tul.close()

def close_question(tul):
    """The question that closing in the middle of a sheet keyed twice asks, while it shows."""
    for app in pyatspi.Registry.getDesktop(0):
        if app is None or app.get_process_id() != tul.process.pid:
            continue
        for window in app:
            if window is not None and window.getRole() != pyatspi.ROLE_FRAME and showing(window) and \
                    find_one(window, pyatspi.ROLE_LABEL, "Бланк не проверен до конца. Закрыть программу?"):
                return window
    return None


def focused_button(window):
    return next((fresh(acc).name for acc in walk(window) if acc.getRole() == pyatspi.ROLE_PUSH_BUTTON
                 and states(acc).contains(pyatspi.STATE_FOCUSED)), None)


def keyboard_double_entry(binary):
    """Double entry by real keys: a sheet keyed twice alike; a sheet with no answer on items 5
    and 17 (0, the keypad's 0 and Delete) and a slip in each pass, one of them a no-answer,
    settled to the paper's answers with Backspace in the middle of the settling; and «Двойной
    ввод» taken off in the middle of a second pass, by keys in the menu. Closing in the middle of
    a second pass asks: Escape keeps the sheet, «Закрыть» ends the program. What a screen reader
    hears of it is screen_reader_double_entry's."""
    equal = "52637415263741526374"
    paper = "26150726153726150726"             # no answer on items 5 and 17
    first = paper[:3] + "7" + paper[4:]        # item 4: the right «3» for the right «1»
    second = paper[:14] + "0" + paper[15:]     # item 15: no answer for the left «3»
    no_answer = {4: "0", 16: "KP_0"}           # how each pass keys the paper's blanks
    tul = Tul(binary)
    try:
        layout("us")
        tul.activate()
        keys(tul, "F10 Down Down Return", "blank-entry screen, item 1; " + ON_THE_BOX)
        keys(tul, "F10 Down", "menu open at «Двойной ввод»")
        keys(tul, "Return", "blank-entry screen, item 1; " + ON_THE_BOX)
        for digit in equal:
            type_keys(digit)
        poll("the second pass", lambda: tul.pass_line() == "Второй ввод: введите этот же бланк ещё раз."
             and tul.item_number() == 1)
        (ok if tul.results() is None else fail)("after the first pass no scores are shown")
        print("keys %-20s -> %s; %s" % (equal, screen_of(tul), tul.pass_line()), flush=True)
        for digit in equal:
            type_keys(digit)
        poll("the results", tul.results)
        check_results(tul, scores_of(equal), True, "a sheet keyed twice alike")
        check = poll("the line of the check", tul.checked, timeout=5)
        (ok if check == "Проверен двойным вводом: расхождений нет" else fail)("the results say %r" % check)
        time.sleep(RESULTS_HOLD)
        keys(tul, "Return", "blank-entry screen, item 1; " + ON_THE_BOX)

        for item, digit in enumerate(first):
            type_keys(no_answer.get(item, digit))
        poll("the second pass", lambda: tul.pass_line() is not None and tul.item_number() == 1)
        shot("double-entry-second-pass")
        for item, digit in enumerate(second):
            type_keys("Delete" if digit == "0" and item not in no_answer else no_answer.get(item, digit))
        first_difference = "Расхождение 1 из 2: первый ввод «3» справа, второй «1» справа. Введите ответ по бланку."
        poll("the first difference", lambda: tul.item_number() == 4 and tul.pass_line() == first_difference)
        ok("the first difference is shown, item 4: " + first_difference)
        shot("double-entry-difference")
        keys(tul, "6", "blank-entry screen, item 15")  # a slip while settling item 4
        (ok if tul.pass_line().startswith("Расхождение 2 из 2: первый ввод «3» слева, второй нет ответа")
         else fail)("the second difference: " + tul.pass_line())
        keys(tul, "BackSpace", "blank-entry screen, item 4")
        (ok if tul.pass_line() == first_difference else fail)("Backspace goes back to the first difference")
        keys(tul, paper[3], "blank-entry screen, item 15")
        keys(tul, "Return KP_Enter", "blank-entry screen, item 15")  # keys nothing
        keys(tul, paper[14] + " Return", "results screen")  # Return typed ahead: the results stay
        time.sleep(0.3)
        (ok if screen_of(tul).startswith("results screen") else fail)(
            "Return typed right after the last difference does not skip the results: " + screen_of(tul))
        scores = scores_of(paper)
        (ok if scores.count(NOT_SCORED) == 3 else fail)("the paper leaves three scores out: %s" % scores)
        check_results(tul, scores, True, "two differences settled to the paper")
        missing = poll("the line of missing answers", tul.missing, timeout=5)
        (ok if missing == "Нет ответа: 2 (№ 5, 17)" else fail)("the results say %r" % missing)
        check = poll("the line of the check", tul.checked, timeout=5)
        (ok if check == "Проверен двойным вводом, исправлено: 2" else fail)("the results say %r" % check)
        shot("double-entry-settled")
        time.sleep(RESULTS_HOLD)
        keys(tul, "space", "blank-entry screen, item 1; " + ON_THE_BOX)

        for digit in first:
            type_keys(digit)
        poll("the second pass", lambda: tul.pass_line() is not None and tul.item_number() == 1)
        keys(tul, "1 2 3", "blank-entry screen, item 4")
        type_only("alt+F4", "the window manager asks the main window to close")
        asked = poll("the question on closing", lambda: close_question(tul))
        (ok if focused_button(asked) == "Отмена" else fail)(
            "closing in the second pass asks first, the focus on %r" % focused_button(asked))
        shot("double-entry-close-question")
        type_only("Escape", "the question is answered «Отмена»")
        poll("the question to close", lambda: close_question(tul) is None)
        keys(tul, "", "blank-entry screen, item 4")
        (ok if tul.pass_line().startswith("Второй ввод") else fail)("Escape keeps the window and the sheet, item 4 "
                                                                     "of its second pass")
        keys(tul, "F10 Down", "menu open at «Двойной ввод»")
        keys(tul, "Return", "results screen")  # taken off in the middle of the second pass
        check_results(tul, scores_of(first), True, "double entry left in the second pass: the first pass stands")
        (ok if tul.checked() is None else fail)("a sheet keyed once is not said to be checked")
        shot("double-entry-left")
        time.sleep(RESULTS_HOLD)
        keys(tul, "Return", "blank-entry screen, item 1; " + ON_THE_BOX)
        for digit in equal:
            type_keys(digit)
        poll("the results", tul.results)
        (ok if tul.pass_line() is None and tul.checked() is None else fail)(
            "off again, the next sheet is keyed once: " + screen_of(tul))
        time.sleep(RESULTS_HOLD)
        keys(tul, "Return", "blank-entry screen, item 1; " + ON_THE_BOX)
        keys(tul, "F10 Down", "menu open at «Двойной ввод»")
        keys(tul, "Return", "blank-entry screen, item 1; " + ON_THE_BOX)
        for digit in equal:
            type_keys(digit)
        poll("the second pass", lambda: tul.pass_line() is not None and tul.item_number() == 1)
        keys(tul, "5", "blank-entry screen, item 2")
        type_only("alt+F4", "the window manager asks the main window to close")
        asked = poll("the question on closing", lambda: close_question(tul))
        for _ in range(3):
            if focused_button(asked) == "Закрыть":
                break
            type_keys("Tab")
            time.sleep(0.2)
        (ok if focused_button(asked) == "Закрыть" else fail)("Tab reaches «Закрыть» in the question")
        type_only("space", "«Закрыть» closes the main window")
        code = tul.wait_exit()
        (ok if code == 0 else fail)("«Закрыть» in the second pass ends tul with exit code %d" % code)
    except Abort as error:
        print("# the screen was: " + screen_of(tul))
        raise error
    finally:
        tul.close()


# --- the table of the run ------------------------------------------------------------------------

SESSION_TITLE = "Результаты сеанса"
COLUMNS = ["№", "Дата", "Время", "Режим"] + [str(item) for item in range(1, 21)] + DESIGN_TITLES + ["Двойной ввод"]
# The buttons below the table in their Tab order after the table, and what each reads after the line.
SESSION_BUTTONS = [
    ("Копировать", "«Копировать» — выбранные строки или все, со строкой заголовков."),
    ("Сохранить…", "«Сохранить…» — записать выбранные строки или все в файл CSV."),
    ("Сохранять в файл…", "«Сохранять в файл…» — выбрать файл CSV, в который записывается каждый испытуемый сеанса."),
    ("Закрыть", "«Закрыть» — закрыть окно; испытуемые сеанса остаются в нём."),
]
TABLE_HINT = "Стрелки — по строкам и столбцам, Shift со стрелками выбирает строки, Ctrl+A — все, Ctrl+C копирует выбранные строки или все."
OUTCOME_TIME = r"\d\d:\d\d:\d\d"


def row_cells(number, sheet):
    """A keyed sheet's row of the table, worked out here: its number, the mode, the twenty keyed
    positions (empty for no answer), the six scores (empty where a scale has an item without an
    answer), and «нет» for a sheet keyed once; the date and the time are the program's."""
    scores = [score if score != NOT_SCORED else "" for score in scores_of(sheet)]
    return [str(number), None, None, "бланк"] + [digit if digit != "0" else "" for digit in sheet] + scores + ["нет"]


def app_windows(tul):
    app = next((a for a in pyatspi.Registry.getDesktop(0) if a is not None and a.get_process_id() == tul.process.pid),
               None)
    return [w for w in app if w is not None and showing(w)] if app is not None else []


def session_window(tul):
    return window_named(tul, SESSION_TITLE)


def window_named(tul, name):
    return next((w for w in app_windows(tul) if fresh(w).name == name), None)


def session_line(window):
    """The line below the table, as the screen shows it."""
    return next((fresh(a).name for a in find_all(window, pyatspi.ROLE_LABEL) if fresh(a).name.startswith("Испытуемых: ")),
                None)


def choose_file(tul, title, path):
    """Answers the file dialog titled `title` as a user does by keys: the whole path typed into its
    name field, which has the focus as it opens, and Return."""
    dialog = poll("the file dialog «%s»" % title, lambda: window_named(tul, title))
    poll("the file dialog to take the keyboard", lambda: states(fresh(dialog)).contains(pyatspi.STATE_ACTIVE))
    time.sleep(0.3)
    type_keys("ctrl+a")
    subprocess.run(["xdotool", "type", "--delay", "20", path], check=True)
    time.sleep(0.3)
    type_keys("Return")
    try:
        poll("the file dialog to close", lambda: window_named(tul, title) is None, timeout=3)
    except Abort:  # the first Return closed the name's completion list
        type_keys("Return")
        poll("the file dialog to close", lambda: window_named(tul, title) is None)


def heard_with(what, heard, mark, line, then, timeout=10):
    """Waits until a screen reader has been told the line below the table (as the screen shows
    it) with what the control does, by the focus coming to the control or by an announcement;
    checks that it was told once, and returns what was said."""
    told = line + " " + then
    heard.wait(what, mark, lambda e: any(told in said for said in spoken([e])), timeout=timeout)
    time.sleep(0.3)
    heard_once(what, spoken(heard.since(mark)), told)
    return told


def check_line(what, line, pattern):
    (ok if re.fullmatch(pattern, line or "") else fail)("%s: the line below the table reads %r" % (what, line))


def session_window_read(binary):
    """An operator with a screen reader keys three sheets (one with an item left without an answer),
    opens «Результаты сеанса» with Ctrl+R and reads the table by keys: every row and cell equal
    to the sheets as keyed; Tab walks the four buttons by their names, each read with the line
    below the table; «Сохранить…» and «Сохранять в файл…» into good files are heard with their
    outcome where the focus is; «Сохранять в файл…» chosen from the main window's menu with the
    table closed brings the table up with it, heard where the focus lands."""
    sheets = ["13572461357246135724", "77123456712345671234", "44440444444444404444"]
    tul = Tul(binary)
    heard = HeardWithWindows(tul.process.pid)
    folder = tempfile.mkdtemp(prefix="tul-session-")
    # A folder whose name looks like markup: shown and spoken as it is.
    place = os.path.join(folder, "<b>results &amp; co")
    os.mkdir(place)
    try:
        tul.activate()
        type_keys("F10 Down Down Return")
        poll("item 1 of a sheet", lambda: tul.item_number() == 1)
        for sheet in sheets:
            for digit in sheet:
                type_keys(digit)
            poll("the results", tul.results)
            time.sleep(RESULTS_HOLD)
            type_keys("space")  # «Следующий испытуемый»
            poll("item 1 of the next sheet", lambda: tul.item_number() == 1)
        mark = heard.mark()
        type_keys("ctrl+r")
        window = poll("the window «%s»" % SESSION_TITLE, lambda: session_window(tul))
        line = poll("the line below the table", lambda: session_line(window))
        (ok if line == "Испытуемых: 3. Файл для записи не выбран. Не записаны ни в один файл: 3 (курсивом)." else fail)(
            "Ctrl+R: «%s» shows the line %r" % (SESSION_TITLE, line))
        told = heard.wait("the focus on the table", mark, is_focus_on("table", "Таблица результатов"))
        heard_with("the table as it comes up", heard, mark, line, TABLE_HINT)
        print("#   heard " + say(told))

        # The table as a screen reader reads it: the column headers, every row and cell.
        table = find_one(window, pyatspi.ROLE_TABLE, "Таблица результатов")
        grid = table.queryTable()
        headers = [fresh(grid.getColumnHeader(c)).name for c in range(grid.nColumns)]
        (ok if headers == COLUMNS else fail)("the table's %d column headers read %s" % (len(headers), headers))
        today = time.strftime("%d.%m.%Y")
        for row, sheet in enumerate(sheets):
            cells = [fresh(grid.getAccessibleAt(row, c)).name for c in range(grid.nColumns)]
            want = row_cells(row + 1, sheet)
            wrong = [(COLUMNS[c], cells[c], want[c]) for c in range(len(COLUMNS)) if want[c] is not None and cells[c] != want[c]]
            if cells[1] != today or not re.fullmatch(r"\d\d:\d\d:\d\d", cells[2]):
                wrong.append(("Дата, Время", cells[1:3], today))
            (ok if grid.nRows == len(sheets) and not wrong else fail)(
                "row %d of %d reads %s%s" % (row + 1, grid.nRows, ";".join(cells), "; differs: %s" % wrong if wrong else
                                             ", every cell as keyed"))
        # By keys, as a reader follows the current cell: the first row, cell by cell.
        type_keys("ctrl+End")
        time.sleep(0.3)
        mark = heard.mark()
        type_keys("ctrl+Home")
        for _ in range(len(COLUMNS) - 1):
            type_keys("Right")
        time.sleep(0.5)
        cells_heard = [e[2] for e in heard.since(mark) if "focused" in e[0] and e[1] == "table cell"]
        want = row_cells(1, sheets[0])
        (ok if [c for i, c in enumerate(cells_heard) if want[i] is not None] == [c for c in want if c is not None]
         and len(cells_heard) == len(COLUMNS) else fail)(
            "Ctrl+Home and Right across the first row: the reader is told cell by cell %s" % cells_heard)

        # Tab walks the buttons, each read by its name with the line below the table.
        for name, then in SESSION_BUTTONS:
            mark = heard.mark()
            type_keys("Tab")
            told = heard.wait("the focus on «%s»" % name, mark, is_focus_on("push button", name))
            (ok if told[3] == line + " " + then else fail)("Tab: «%s», read %r" % (name, told[3]))

        # «Сохранить…» into a good file: the outcome heard where the focus comes back. The row the
        # arrows went through is the one chosen, and the one saved.
        saved = os.path.join(place, "all.csv")
        type_keys("shift+Tab shift+Tab")  # back to «Сохранить…»
        mark = heard.mark()
        type_keys("space")
        choose_file(tul, "Сохранить результаты в файл", saved)
        line = poll("the outcome below the table", lambda: (lambda l: l if l and "записано" in l else None)(
            session_line(window)))
        check_line("«Сохранить…»", line, re.escape("Испытуемых: 3. Файл для записи не выбран. Не записаны ни в один файл: "
                                                   "2 (курсивом).\n") + OUTCOME_TIME +
                   re.escape(": в файл %s записано испытуемых: 1." % saved))
        heard_with("«Сохранить…» into a good file", heard, mark, " ".join(line.split()), SESSION_BUTTONS[1][1])
        with open(saved, encoding="utf-8-sig", newline="") as written:
            lines = written.read().split("\r\n")
        cells = lines[1].split(";") if len(lines) > 1 else []
        (ok if len(lines) == 3 and lines[0].split(";") == COLUMNS and len(cells) == len(COLUMNS) and all(
            want is None or cell == want for cell, want in zip(cells, row_cells(1, sheets[0]))) else fail)(
            "the file holds the header and the chosen row: %s" % lines)

        # «Сохранять в файл…» with the table's own button.
        run_file = os.path.join(place, "run.csv")
        mark = heard.mark()
        type_keys("Tab")
        heard.wait("the focus on «Сохранять в файл…»", mark, is_focus_on("push button", "Сохранять в файл…"))
        mark = heard.mark()
        type_keys("space")
        choose_file(tul, "Сохранять результаты сеанса в файл", run_file)
        line = poll("the outcome below the table", lambda: (lambda l: l if l and "выбран," in l else None)(
            session_line(window)))
        check_line("«Сохранять в файл…» with the table's button", line,
                   re.escape("Испытуемых: 3. Каждый испытуемый записывается в файл %s.\n" % run_file) + OUTCOME_TIME +
                   re.escape(": файл для записи выбран, в него записано испытуемых: 3."))
        heard_with("«Сохранять в файл…» with the table's button", heard, mark, " ".join(line.split()),
                   SESSION_BUTTONS[2][1])

        # «Закрыть»; one more sheet; then «Сохранять в файл…» from the main window's menu (Ctrl+S)
        # into another file: the table comes up with what it wrote, the focus back on «Закрыть».
        mark = heard.mark()
        type_keys("Tab space")
        poll("the table to close", lambda: session_window(tul) is None)
        # The main window has the keys again, at the answer box of the next sheet.
        told = heard.wait("the focus back on the answer box", mark,
                          is_focus_on("panel", "Нажмите кнопку, соответствующую ответу в бланке"))
        ok("«Закрыть»: the focus is back in the main window, %s" % say(told))
        for digit in sheets[0]:
            type_keys(digit)
        poll("the results", tul.results)
        time.sleep(RESULTS_HOLD)
        type_keys("space")
        poll("item 1 of the next sheet", lambda: tul.item_number() == 1)
        other = os.path.join(place, "run2.csv")
        mark = heard.mark()
        type_keys("ctrl+s")
        choose_file(tul, "Сохранять результаты сеанса в файл", other)
        window = poll("«%s» to come up with the outcome" % SESSION_TITLE, lambda: session_window(tul))
        line = poll("the outcome below the table", lambda: (lambda l: l if l and "run2" in l else None)(
            session_line(window)))
        check_line("«Сохранять в файл…» from the main window's menu", line,
                   re.escape("Испытуемых: 4. Каждый испытуемый записывается в файл %s.\n" % other) + OUTCOME_TIME +
                   re.escape(": файл для записи выбран, в него записано испытуемых: 4."))
        heard_with("«Сохранять в файл…» from the menu, the table closed", heard, mark, " ".join(line.split()),
                   SESSION_BUTTONS[3][1])
        for entry in heard.since(mark):
            if not re.search("property-change", entry[0]):
                print("#   heard " + say(entry))
        with open(other, encoding="utf-8-sig", newline="") as written:
            rows = written.read().split("\r\n")
        (ok if len(rows) == 6 else fail)("the file chosen from the menu holds the header and the four rows: %d lines"
                                         % (len(rows) - 1))
        type_only("alt+F4", "the window manager closes the table")
        poll("the table to close", lambda: session_window(tul) is None)
        heard.close()
        tul.choose_from_menu("Тест", "Выход")
        code = tul.wait_exit()
        (ok if code == 0 else fail)("Выход ends tul with exit code %d" % code)
    finally:
        tul.close()
        subprocess.run(["rm", "-rf", folder], check=False)


def box_read(tul, heard, mark, what, message, line):
    """The error box as it comes up: its two lines as the screen shows them, its description, and
    what a screen reader is told as it becomes active, each equal to the line; then OK by Return.
    Returns the mark of what is heard from the Return on."""
    box = poll("the error box", lambda: the_error_box(tul))
    labels = poll("the box's two lines", lambda: (lambda ls: ls if len(ls) == 2 else None)(
        sorted(find_all(box, pyatspi.ROLE_LABEL), key=lambda a: extents(a).y)))
    shown = [as_read(fresh(a).name) for a in labels]
    activated = heard.wait("the box to become active", mark,
                           lambda e: e[0].startswith("window:activate") and e[1] == "alert")
    told = "%s, %s. %s" % (activated[2], activated[1], as_read(activated[3]))
    checks = [(shown == [message, line], "the box shows %s" % shown),
              (as_read(fresh(box).description) == line, "the box is described as %r" % as_read(box.description)),
              (line in told, "a screen reader is told %r" % told)]
    for good, said in checks:
        (ok if good else fail)("%s: %s" % (what, said))
    closing = heard.mark()
    type_keys("Return")
    poll("the box to close", lambda: the_error_box(tul) is None)
    return closing


def focus_back(what, heard, mark, role, name):
    """After the box, the focus is where it was: a reader is told so, and the control has it."""
    told = heard.wait("the focus back on %r" % name, mark, is_focus_on(role, name))
    ok("%s: after the box the focus is back on %s %r" % (what, role, name))
    return told


def session_saves_that_fail(binary):
    """Saves that fail, for root too, on the real binary: «Сохранить…» into a file below a
    regular file, «Сохранять в файл…» with the table's button into a folder that has been removed,
    and from the main window's menu into a file of another table. The error box's lines, its
    description and what a screen reader is told of it are the line the program gives; after it
    the focus is where it was, and nothing was written."""
    tul = Tul(binary)
    heard = HeardWithWindows(tul.process.pid)
    folder = tempfile.mkdtemp(prefix="tul-fail-")
    plain = os.path.join(folder, "a file")
    open(plain, "w").close()
    stick = os.path.join(folder, "stick")
    foreign = os.path.join(folder, "other.csv")
    with open(foreign, "w", newline="") as other:
        other.write("Фамилия;Балл\r\nИванов;80\r\n")
    # Neither file is the run's: nothing goes into it unless it is chosen again.
    rest = "Результаты сеанса не потеряны: они в окне «Результаты сеанса». Устраните причину и выберите этот файл " \
           "ещё раз или выберите другой."
    try:
        tul.activate()
        type_keys("F10 Down Down Return")
        poll("item 1 of a sheet", lambda: tul.item_number() == 1)
        for digit in SHEETS[0][0]:
            type_keys(digit)
        poll("the results", tul.results)
        time.sleep(RESULTS_HOLD)
        type_keys("space")
        poll("item 1 of the next sheet", lambda: tul.item_number() == 1)
        type_keys("ctrl+r")
        window = poll("the window «%s»" % SESSION_TITLE, lambda: session_window(tul))
        poll("the focus on the table", lambda: states(fresh(find_one(window, pyatspi.ROLE_TABLE))).contains(
            pyatspi.STATE_FOCUSED))
        line_before = session_line(window)

        # «Сохранить…» into a file below a regular file.
        type_keys("Tab Tab")
        poll("the focus on «Сохранить…»", lambda: focused_button(window) == "Сохранить…")
        target = os.path.join(plain, "results.csv")
        mark = heard.mark()
        type_keys("space")
        choose_file(tul, "Сохранить результаты в файл", target)
        closing = box_read(tul, heard, mark, "«Сохранить…» below a regular file", "Invalid filename.",
                 "Не удалось открыть файл результатов %s: папка не найдена или путь к ней недопустим. %s" % (target, rest))
        focus_back("«Сохранить…»", heard, closing, "push button", "Сохранить…")
        (ok if session_line(window) == line_before else fail)("the line below the table is as before: %r"
                                                              % session_line(window))

        # «Сохранять в файл…» into a folder that has been removed.
        os.mkdir(stick)
        os.rmdir(stick)
        type_keys("Tab")
        poll("the focus on «Сохранять в файл…»", lambda: focused_button(window) == "Сохранять в файл…")
        target = os.path.join(stick, "run.csv")
        mark = heard.mark()
        type_keys("space")
        choose_file(tul, "Сохранять результаты сеанса в файл", target)
        closing = box_read(tul, heard, mark, "«Сохранять в файл…» into a removed folder", "File not found.",
                 "Не удалось открыть файл результатов %s: файл или папка не найдены. %s" % (target, rest))
        focus_back("«Сохранять в файл…»", heard, closing, "push button", "Сохранять в файл…")
        (ok if session_line(window) == line_before and not os.path.exists(stick) else fail)(
            "no file chosen, nothing made: %r" % session_line(window))

        # From the main window's menu into a file of another table, on item 1 of a sheet.
        mark = heard.mark()
        type_only("alt+F4", "the window manager closes the table")
        poll("the table to close", lambda: session_window(tul) is None)
        told = heard.wait("the focus back on the answer box", mark,
                          is_focus_on("panel", "Нажмите кнопку, соответствующую ответу в бланке"))
        ok("Alt+F4 on the table: the focus is back in the main window, %s" % say(told))
        poll("the focus on the answer box", lambda: next(
            (a for a in walk(tul.frame) if a.getRole() == pyatspi.ROLE_PANEL and states(a).contains(pyatspi.STATE_FOCUSED)),
            None))
        mark = heard.mark()
        type_keys("ctrl+s")
        choose_file(tul, "Сохранять результаты сеанса в файл", foreign)
        closing = box_read(tul, heard, mark, "«Сохранять в файл…» from the menu into another table", "В файле другие столбцы.",
                 "Файл %s не изменён: его первая строка не совпадает со строкой заголовков результатов этой программы. "
                 "Выберите другой файл или введите новое имя." % foreign)
        focus_back("«Сохранять в файл…» from the menu", heard, closing, "panel",
                   "Нажмите кнопку, соответствующую ответу в бланке")
        (ok if session_window(tul) is None else fail)("the table of the run does not come up for a refused file")
        (ok if open(foreign, encoding="utf-8").read() == "Фамилия;Балл\nИванов;80\n" else fail)(
            "the other table is as it was")
        for entry in heard.since(mark):
            if not re.search("property-change", entry[0]):
                print("#   heard " + say(entry))
        heard.close()
        tul.choose_from_menu("Тест", "Выход")
        code = tul.wait_exit()
        (ok if code == 0 else fail)("Выход ends tul with exit code %d" % code)
    finally:
        tul.close()
        subprocess.run(["rm", "-rf", folder], check=False)


# --- Orca itself --------------------------------------------------------------------------------

class Orca:
    """Orca, started with a speech server that writes what it would say to a file."""

    def __init__(self, work):
        self.speech = os.path.join(work, "orca-speech.txt")
        self.debug = os.path.join(work, "orca-debug.txt")
        environment = dict(os.environ, TUL_ORCA_SPEECH=self.speech)
        here = os.path.dirname(os.path.abspath(__file__))
        self.process = subprocess.Popen([sys.executable, os.path.join(here, "orca", "run_orca.py"),
                                         "--debug-file=" + self.debug], env=environment,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT)
        poll("Orca to start", lambda: "Screen reader on." in self.said(), timeout=30)
        ok("Orca (pid %d) is on" % self.process.pid)

    def said(self):
        try:
            with open(self.speech, encoding="utf-8") as heard:
                return heard.read()
        except FileNotFoundError:
            return ""

    def lines(self):
        return [line.removeprefix("+ ") for line in self.said().splitlines()]

    def close(self):
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def orca_says(orca, mark, what, texts, timeout=10):
    """Waits until Orca has said each of texts (in one utterance or in the utterances together) since mark."""
    def heard():
        said = " ".join(orca.lines()[mark:])
        return all(text in said for text in texts)
    try:
        poll(what, heard, timeout)
    except Abort:
        fail("Orca did not say %s; it said: %s" % (what, orca.lines()[mark:]))
        return
    ok("Orca says %s" % what)


def orca_reads(binary):
    """A respondent on screen and an operator keying a sheet, with Orca reading: its own speech."""
    work = tempfile.mkdtemp(prefix="tul-orca-")
    orca = Orca(work)
    try:
        sheet, scores = SHEETS[0]
        tul = Tul(binary)
        try:
            tul.activate()
            mark = len(orca.lines())
            type_keys("F10 Down Return")
            memo = poll("the instruction", lambda: find_one(tul.frame, pyatspi.ROLE_TEXT, "Инструкция"))
            instruction = instruction_heard(memo.queryText().getText(0, -1))
            orca_says(orca, mark, "the instruction with Продолжить", ["Продолжить", instruction])
            type_keys("Return")  # from the instruction to item 1
            for item, digit in enumerate(sheet, start=1):
                code = int(digit)
                # Each item comes up with Продолжить greyed until an option is chosen.
                poll("item %d" % item, lambda: not states(fresh(tul.button("Продолжить"))).contains(
                    pyatspi.STATE_SENSITIVE))
                time.sleep(0.4)  # as a listener would: Orca reads the item first
                type_keys("space" if code == 1 else " ".join(["Right"] * (code - 1)))
                type_keys("Tab")
                mark = len(orca.lines())
                type_keys("Return")
            poll("the results", tul.results)
            orca_says(orca, mark, "the six scores as the results come up", [results_heard(scores, False, 1)])
            mark = len(orca.lines())
            for _ in range(6):
                type_keys("Tab")
                time.sleep(0.5)  # each score read out before the next Tab
            orca_says(orca, mark, "each score again by Tab", expected_results(scores, False))
            type_keys("Tab")
            time.sleep(0.7)
            mark = len(orca.lines())
            type_keys("Return")
            orca_says(orca, mark, "the next respondent's instruction, the focus staying on Продолжить", [instruction])
            type_keys("F10 Down Down Down")  # past «Результаты сеанса» and «Сохранять в файл…»
            type_only("Return", "Выход closes the main window")
            tul.wait_exit()
        finally:
            tul.close()
        tul = Tul(binary)
        try:
            tul.activate()
            type_keys("F10 Down Down Return")
            poll("item 1 of a sheet", lambda: tul.item_number() == 1)
            time.sleep(1)
            mark = len(orca.lines())
            for item, digit in enumerate(sheet, start=1):
                type_keys(digit)
                time.sleep(0.2)
                if item == 1:
                    orca_says(orca, mark, "the next item of the sheet", ["Утверждение № 2."])
                    mark = len(orca.lines())
            poll("the results", tul.results)
            orca_says(orca, mark, "the sheet's six scores as its results come up", [results_heard(scores, False, 1)])
            # The same sheet keyed twice, with a slip in the second pass on item 9.
            time.sleep(0.6)
            type_keys("F10 Down Return")  # «Двойной ввод», the first item that can be chosen
            type_keys("space")  # «Следующий испытуемый»
            poll("item 1 of the next sheet", lambda: tul.item_number() == 1)
            mark = len(orca.lines())
            for digit in sheet:
                type_keys(digit)
                time.sleep(0.1)
            orca_says(orca, mark, "the second pass", ["Утверждение № 1. Второй ввод: введите этот же бланк ещё раз."])
            slipped = sheet[:8] + "0" + sheet[9:]
            for digit in slipped[:19]:
                type_keys(digit)
                time.sleep(0.1)
            mark = len(orca.lines())
            type_keys(slipped[19])
            difference = "Утверждение № 9. Расхождение 1 из 1: первый ввод %s, второй нет ответа." % ON_PAPER[int(sheet[8])]
            orca_says(orca, mark, "the difference with both answers", [difference])
            mark = len(orca.lines())
            type_keys(sheet[8])
            poll("the results", tul.results)
            orca_says(orca, mark, "the settled sheet's scores and its check",
                      [results_heard(scores, False, 2) + " Проверен двойным вводом, исправлено: 1."])
            type_only("alt+F4", "the window manager closes the main window")
            tul.wait_exit()
        finally:
            tul.close()
    finally:
        orca.close()
        print("# what Orca said, one utterance a line:")
        for line in orca.lines():
            print("#   " + line)
        print("# Orca's debug log: " + orca.debug)


# --- folder names ------------------------------------------------------------------------------

# Folder names of every kind, as a shared drive or a stick can hold them, each a list of the
# folders one inside the other (bytes, as the system keeps them): the rows of the offscreen test
# tests/tst_foldernames.cpp, through the real binary.
def folder_name_rows():
    realistic = "Результаты психологического тестирования сотрудников отдела продаж и маркетинга за первое полугодие 2026"
    rows = [
        ("bold markup", ["<b>жирный"]),
        ("an image", ["<img src=x.png width=400 height=400>картинка"]),
        ("a link to a folder of the system", ['<a href="file:', 'etc">ссылка<', "a> после"]),
        ("an entity", ["&lt;b&gt;не тег&amp;"]),
        ("a comment", ["<!-- скрыто"]),
        ("a style", ["<style>*{color:red}<", "style>красный"]),
        ("one letter", ["а"]),
        ("a name of 92 letters", [realistic[:92]]),
        ("the realistic name of 105 letters", [realistic]),
        ("names with spaces", ["Анна Петрова", "Мои тесты", "a b c d e f g h i j k l m n o p q r s t u v w x y z"]),
        ("the longest name, 255 bytes", ["x" * 127 + "Ё" + "y" * 126]),
        ("a name of 254 letters wider than any line", ["Ж" * 127]),
        ("a path longer than the system names in one go", [chr(ord("а") + i) * 120 for i in range(18)]),
        ("a right-to-left override", ["abc\u202eтекст наоборот"]),
        ("every isolate and direction mark", ["\u2066a\u2067b\u2068c\u2069\u2069\u2069d\u202e\u202bx"]),
        ("a closing isolate first", ["\u2069\u202eперевёрнуто"]),
        ("a Hebrew name", ["תיקייה"]),
        ("a line feed", ["перед\nпосле"]),
        ("a tab", ["перед\tпосле"]),
        ("control characters", ["a\x01\x02\x1b[31mb\x7f"]),
        ("bytes that are no UTF-8", [b"\xff\xfe\xc3(\x80"]),
        ("emoji", ["🙂👍🏽👨‍👩‍👧‍👦🇷🇺"]),
        ("combining marks", ["й\u0306е\u0301\u0301\u0301a\u0308\u0323"]),
        ("emoji in a name wider than a line", ["😀" * 60]),
    ]
    return [(tag, [n if isinstance(n, bytes) else n.encode("utf-8") for n in names]) for tag, names in rows]


# The marks the box puts into a path so that lines break only where they may (word joiners,
# zero-width spaces, no-break spaces for spaces) and the isolates around it: what the eye reads
# has none of them.
BREAK_MARKS = {"\u2060": "", "\u200b": "", "\u00a0": " ", "\u2066": "", "\u2067": "", "\u2068": "", "\u2069": ""}


def as_read(text):
    return "".join(BREAK_MARKS.get(c, c) for c in text)


def path_as_seen(path):
    """A path as the box must show it: every control character (and a line or paragraph separator)
    as the sign of a character that cannot be shown."""
    text = path.decode("utf-8", "replace")
    return "".join("\ufffd" if ord(c) < 0x20 or 0x7f <= ord(c) < 0xa0 or c in "\u2028\u2029" else c for c in text)


def children_of(pid):
    """The processes pid has started and that still run."""
    found = []
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/children" % (pid, task)) as children:
                found += children.read().split()
        except OSError:
            pass
    return found


def extents(acc):
    return acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)


def inside(inner, outer):
    x, y, w, h = inner
    ox, oy, ow, oh = outer
    return w > 0 and h > 0 and x >= ox and y >= oy and x + w <= ox + ow and y + h <= oy + oh


def the_error_box(tul):
    app = next((a for a in pyatspi.Registry.getDesktop(0) if a is not None and a.get_process_id() == tul.process.pid),
               None)
    if app is None:
        return None
    return next((w for w in app if w is not None and w.getRole() in (pyatspi.ROLE_ALERT, pyatspi.ROLE_DIALOG)
                 and showing(w)), None)


def folder_names(binary):
    root = tempfile.mkdtemp(prefix="tul-folders-")
    # Whatever would open a link or a file stands here first on the path, and says so if it runs.
    opened = os.path.join(root, "opened")
    os.mkdir(os.path.join(root, "bin"))
    for opener in ("xdg-open", "gio", "kde-open", "kde-open5", "gnome-open", "exo-open", "sensible-browser",
                   "x-www-browser", "firefox"):
        with open(os.path.join(root, "bin", opener), "w") as stand_in:
            stand_in.write('#!/bin/sh\necho "$0 $*" >>"%s"\n' % opened)
        os.chmod(os.path.join(root, "bin", opener), 0o755)
    env = dict(os.environ, PATH=os.path.join(root, "bin") + ":" + os.environ.get("PATH", ""))
    width, height = (int(v) for v in subprocess.run(["xdotool", "getdisplaygeometry"], capture_output=True,
                                                    text=True, check=True).stdout.split())
    try:
        for number, (tag, names) in enumerate(folder_name_rows()):
            if os.environ.get("TUL_FOLDER_ROWS", "") not in tag:  # by hand: the rows whose tags hold it
                continue
            print("# --- folder names: " + tag, flush=True)
            top = os.path.join(root.encode(), b"row%d" % number)
            os.mkdir(top)
            # Made and entered one folder at a time, so that a path of any length can be.
            here = os.open(top, os.O_RDONLY | os.O_DIRECTORY)
            try:
                for name in names:
                    os.mkdir(name, dir_fd=here)
                    inner = os.open(name, os.O_RDONLY | os.O_DIRECTORY, dir_fd=here)
                    os.close(here)
                    here = inner
                os.mkfifo("report.txt", dir_fd=here)  # refused as it is opened: the report step fails
            finally:
                os.close(here)
            path = b"/".join([os.path.realpath(top)] + names)

            def enter(top=top, names=names):
                os.chdir(top)
                for name in names:
                    os.chdir(name)

            tul = Tul(binary, enter=enter, env=env)
            try:
                check_folder_name(tul, tag, path, width, height, opened)
            except Abort as error:
                fail("%s: %s" % (tag, error))
            finally:
                tul.close()
    finally:
        subprocess.run(["rm", "-rf", root], check=False)


def folder_removed_and_made_again(binary):
    """The working folder removed while tul runs, as a stick pulled out: the box says the folder is
    gone; made again under the same name, the last answer pressed again scores the sheet there."""
    root = tempfile.mkdtemp(prefix="tul-gone-")
    folder = os.path.join(root, "Мои тесты")
    os.mkdir(folder)
    tul = Tul(binary, enter=lambda: os.chdir(folder))
    try:
        sheet, scores = SHEETS[0]
        tul.choose_from_menu("Тест", "Ввод с бланков")
        poll("item 1 of a sheet", lambda: tul.item_number() == 1)
        answer_box = tul.showing_box("Нажмите кнопку, соответствующую ответу в бланке")
        caption = next(a for a in find_all(answer_box, pyatspi.ROLE_LABEL)
                       if fresh(a).name.startswith("Утверждение № "))
        buttons = {code: poll("the answer button %d" % code, lambda: tul.button(SCALE_NAMES[code])) for code in
                   range(1, 8)}
        for item, digit in enumerate(sheet[:19], start=1):
            do_action(buttons[int(digit)], "Press")
            poll("item %d" % (item + 1), lambda: fresh(caption).name == "Утверждение № %d" % (item + 1))
        subprocess.run(["rm", "-rf", folder], check=True)
        for attempt in ("the folder removed", "the folder still gone"):
            do_action(buttons[int(sheet[19])], "Press")
            box = poll("the error box", lambda: the_error_box(tul))
            line = poll("the box's line", lambda: next((fresh(a).name for a in find_all(box, pyatspi.ROLE_LABEL)
                                                        if "report.txt" in fresh(a).name), None))
            gone = ("Не удалось создать файл report.txt в папке " + folder +
                    ": папка удалена или недоступна. Ответы не потеряны: устраните причину и нажмите последний "
                    "ответ ещё раз.")
            (ok if as_read(line) == gone else fail)("%s: the box reads %r" % (attempt, as_read(line)))
            do_action(poll("the box's button", lambda: find_one(box, pyatspi.ROLE_PUSH_BUTTON)), "Press")
            poll("the box to close", lambda: the_error_box(tul) is None)
        os.mkdir(folder)
        do_action(buttons[int(sheet[19])], "Press")
        poll("the results", tul.results)
        check_results(tul, scores, False, "the folder made again, the last answer pressed again")
        (ok if os.path.isfile(os.path.join(folder, "report.txt")) else fail)(
            "report.txt made in the folder made again")
    finally:
        tul.close()
        subprocess.run(["rm", "-rf", root], check=False)


def ink_at_the_edges(rect):
    """How many dark pixels (the text's) lie in the last row and the last column of a rectangle of
    the screen, the text's own ends: a line cut off at a label's edge leaves some there."""
    x, y, w, h = rect
    shot = subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", "png:-"],
                          capture_output=True, check=True).stdout
    counts = []
    for strip in ("%dx1+0+%d" % (w, h - 1), "1x%d+%d+0" % (h, w - 1)):
        counts.append(int(subprocess.run(
            ["convert", "png:-", "-crop", strip, "+repage", "-colorspace", "Gray", "-threshold", "50%", "-negate",
             "-format", "%[fx:round(mean*w*h)]", "info:"], input=shot, capture_output=True, check=True).stdout))
    return counts


class HeardWithWindows(Heard):
    """What a screen reader is told, with the windows that become active: a box that comes up is
    read by its name and description as it does."""

    EVENTS = Heard.EVENTS + ("window:activate",)


def check_folder_name(tul, tag, path, width, height, opened):
    expected = ("Не удалось открыть файл report.txt в папке " + path_as_seen(path) +
                ": нет доступа. Ответы не потеряны: устраните причину и нажмите последний ответ ещё раз.")
    tul.choose_from_menu("Тест", "Ввод с бланков")
    poll("item 1 of a sheet", lambda: tul.item_number() == 1)
    zero = poll("the answer button 0", lambda: tul.button(SCALE_NAMES[4]))
    answer_box = tul.showing_box("Нажмите кнопку, соответствующую ответу в бланке")
    caption = next(a for a in find_all(answer_box, pyatspi.ROLE_LABEL) if fresh(a).name.startswith("Утверждение № "))
    for item in range(2, 21):
        do_action(zero, "Press")
        poll("item %d" % item, lambda: fresh(caption).name == "Утверждение № %d" % item)
    heard = HeardWithWindows(tul.process.pid)
    mark = heard.mark()
    do_action(zero, "Press")
    box = poll("the error box", lambda: the_error_box(tul))
    labels = poll("the box's two lines", lambda: (lambda ls: ls if len(ls) == 2 else None)(
        sorted(find_all(box, pyatspi.ROLE_LABEL), key=lambda a: extents(a).y)))
    message, line = (fresh(a) for a in labels)
    # The path as it is, as plain text, read back: the line's label, the box's description, and
    # what a screen reader says as the box comes up (the box with the line, once).
    read_out = heard.wait("the box to become active", mark,
                          lambda e: e[0].startswith("window:activate") and e[1] == "alert")
    said = [as_read(s) for s in spoken(heard.since(mark))] + ["%s, %s. %s" % (read_out[2], read_out[1],
                                                                            as_read(read_out[3]))]
    heard.close()
    expected = as_read(expected)
    checks = [
        (message.name == "File access denied.", "the message reads %r" % message.name),
        (as_read(line.name) == expected, "the line reads %r" % as_read(line.name)),
        (as_read(fresh(box).description) == expected, "the box is described as %r" % as_read(box.description)),
        (sum(expected in s for s in said) == 1, "heard with the line %d times: %r" % (
            sum(expected in s for s in said), said)),
    ]
    # Nothing clipped: the label inside the box, the box on the screen, and no text cut off at
    # the label's edges.
    label_at, box_at = tuple(extents(line)), tuple(extents(box))
    checks.append((inside(label_at, box_at), "label %r, box %r" % (label_at, box_at)))
    checks.append((inside(box_at, (0, 0, width, height)), "box %r on a screen of %dx%d" % (box_at, width, height)))
    ink = ink_at_the_edges(label_at)
    checks.append((ink == [0, 0], "pixels of text at the bottom and right edges of the label %r: %s" % (label_at, ink)))
    # No link: the line has none to offer, and clicks all over it start nothing.
    try:
        links = line.queryHypertext().getNLinks()
    except NotImplementedError:
        links = 0
    checks.append((links == 0, "the line offers %d links" % links))
    x, y, w, h = label_at
    clicks = []
    rows = list(range(y + 6, y + h, 16))  # every line of the label
    # Where the name holds a link's markup, every word of every line is clicked; elsewhere a dozen
    # places in all.
    per_row = max(2, w // 12 if b"href" in path else 12 // len(rows))
    for row in rows:
        for place in range(per_row):
            clicks += ["mousemove", str(x + 4 + place * (w - 8) // (per_row - 1)), str(row), "click", "1"]
    subprocess.run(["xdotool"] + clicks, check=True)
    time.sleep(0.3)
    started = children_of(tul.process.pid)
    ran = open(opened).read().strip() if os.path.exists(opened) else ""
    checks.append((not started and not ran, "clicks on the line started %s %s" % (started, ran)))
    failed = [what for good, what in checks if not good]
    for what in failed:
        fail("%s: %s" % (tag, what))
    if not failed:
        ok("%s: the path as it is, to a screen reader too (a line of %d characters), all of it in the box "
           "(%dx%d), no link, clicks start nothing" % (tag, len(expected), box_at[2], box_at[3]))
    do_action(poll("the box's button", lambda: find_one(box, pyatspi.ROLE_PUSH_BUTTON)), "Press")
    poll("the box to close", lambda: the_error_box(tul) is None)


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("screen-reader", "keyboard", "session", "folder-names", "orca"):
        print("usage: atspi_client.py screen-reader|keyboard|session|folder-names|orca path/to/tul", file=sys.stderr)
        return 2
    scenario, binary = sys.argv[1], os.path.realpath(sys.argv[2])
    for sheet, scores in SHEETS:  # the hand-made scores and the keys written here agree
        if scores_of(sheet) != scores:
            fail("sheet %s: worked out by hand %s, from the keys %s" % (sheet, scores, scores_of(sheet)))
    runs = {"screen-reader": [screen_reader_blank, screen_reader_blank_by_keys, screen_reader_double_entry,
                              screen_reader_on_screen,
                              screen_reader_on_screen_by_focus],
            "keyboard": [keyboard_blank, keyboard_blank_digits, keyboard_fast_sheets, keyboard_on_screen,
                         keyboard_double_entry],
            "session": [session_window_read, session_saves_that_fail],
            "folder-names": [folder_names, folder_removed_and_made_again],
            "orca": [orca_reads]}[scenario]
    for run in runs:
        print("# --- " + run.__name__.replace("_", " "), flush=True)
        try:
            run(binary)
        except Abort as error:
            fail(str(error))
    print("%d failure%s" % (failures, "" if failures == 1 else "s"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
