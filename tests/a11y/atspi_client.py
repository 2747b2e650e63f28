#!/usr/bin/env python3
"""A screen reader's and a keyboard user's way through the real tul, read over AT-SPI.

Runs inside a session that atspi_session.sh sets up (an X server with a window manager, a
session D-Bus and the AT-SPI registry). Each run starts tul in a fresh working directory,
finds its window in the accessibility tree and takes one mode through to the results, then
ends the program from its menu.

  screen-reader  finds every option and answer button by its spoken name, prints what the
                 client reads of it, chooses it through its accessible action alone, and
                 checks the stored answers by the scores the result labels read.
  keyboard       types real keys with xdotool (menus, buttons, Enter and Space) and prints
                 each keystroke with the screen it leads to, as read over AT-SPI; the options
                 of an item, which are no tab stops until selected, are clicked with the mouse.
"""

import os
import subprocess
import sys
import tempfile
import time

import pyatspi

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
DESIGN_TITLES = ["Осмысленность жизни", "Цели", "Процесс", "Результат", "Локус-контроль - Я",
                 "Локус контроль - жизнь"]
PLACEHOLDER_TITLES = DESIGN_TITLES[:5] + ["Локус-контроль - жизнь"]

failures = 0


def ok(message):
    print("ok   - " + message, flush=True)


def fail(message):
    global failures
    failures += 1
    print("FAIL - " + message, flush=True)


class Abort(Exception):
    pass


def poll(what, probe, timeout=10.0):
    """Calls probe until it returns something true; raises Abort after timeout seconds."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            result = probe()
        except Exception:  # the tree can change under the walk; ask again
            result = None
        if result:
            return result
        if time.monotonic() > deadline:
            raise Abort("timed out waiting for " + what)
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

    def __init__(self, binary):
        self.directory = tempfile.TemporaryDirectory(prefix="tul-a11y-")
        self.process = subprocess.Popen([binary], cwd=self.directory.name, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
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

    def wait_exit(self, timeout=10):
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
        output = self.process.stdout.read().decode("utf-8", "replace").strip()
        if output:
            print("# tul's output:\n" + "\n".join("#   " + line for line in output.splitlines()))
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
        # The labels in the order they stand on screen, top to bottom.
        labels = [fresh(acc) for acc in find_all(box, pyatspi.ROLE_LABEL)]
        labels.sort(key=lambda acc: acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS).y)
        return [acc.name for acc in labels]

    def item_number(self):
        """The item being keyed in blank-entry mode, as its label reads."""
        box = self.showing_box("Нажмите кнопку соотвествующую ответу в бланке")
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
        do_action(entry, "Press")
        if item == "Выход":
            return  # the program is ending: its menu goes with it, and asking about it can fail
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
        box = tul.showing_box("Нажмите кнопку соотвествующую ответу в бланке")
        ok("the answer box reads %r, described as %r" % (box.name, fresh(box).description))
        buttons = find_all(box, pyatspi.ROLE_PUSH_BUTTON)
        print_scale(buttons, "answer buttons")
        check_names(buttons, "answer buttons")
        for round_, (sheet, scores) in enumerate(SHEETS):
            for item, digit in enumerate(sheet, start=1):
                code = int(digit)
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
    for stroke in strokes.split():
        subprocess.run(["xdotool", "key", "--clearmodifiers", stroke], check=True)
        time.sleep(0.05)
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
        keys(tul, "F10 Down Down Return", "blank-entry screen, item 1; focus push button %r" % SCALE_NAMES[1])
        sheet, scores = SHEETS[0]
        current = 1
        for item, digit in enumerate(sheet, start=1):
            code = int(digit)
            # Arrows on the first half of the sheet, Tab and Shift+Tab on the second; Return and Space by turns.
            strokes = (move_keys(current, code, item <= 10) + " " + ("Return" if item % 2 else "space")).strip()
            expect = ("blank-entry screen, item %d; focus push button %r" % (item + 1, SCALE_NAMES[code])
                      if item < 20 else "results screen")
            keys(tul, strokes, expect)
            current = code
        check_results(tul, scores, False, "the sheet keyed with keys only")
        keys(tul, "Return", "blank-entry screen, item 1; focus push button %r" % SCALE_NAMES[1])
        type_only("alt+F4", "the window manager closes the main window")
        code = tul.wait_exit()
        (ok if code == 0 else fail)("Alt+F4 through the window manager ends tul with exit code %d" % code)
    finally:
        tul.close()


def keyboard_on_screen(binary):
    tul = Tul(binary)
    try:
        window = poll("tul's X window", lambda: subprocess.run(
            ["xdotool", "search", "--all", "--onlyvisible", "--pid", str(tul.process.pid), "--name", TITLE],
            capture_output=True, text=True).stdout.split())
        subprocess.run(["xdotool", "windowactivate", "--sync", window[0]], check=True)
        print("start: " + screen_of(tul))
        keys(tul, "alt", "start screen; focus menu bar")
        keys(tul, "Down", "menu open at «Выполнить»")
        keys(tul, "Return", "instruction screen; focus text 'Инструкция'")
        keys(tul, "Return", "instruction screen; focus text 'Инструкция'")  # no default button
        keys(tul, "Tab", "instruction screen; focus push button 'Продолжить'")
        sheet, scores = SHEETS[1]
        keys(tul, "Return", "item screen")
        for item, digit in enumerate(sheet, start=1):
            code = int(digit)
            box = poll("the item box", lambda: tul.showing_box("Пара утверждений"))
            option = poll("option %d" % code, lambda: find_one(box, pyatspi.ROLE_RADIO_BUTTON, SCALE_NAMES[code]))
            shown = click(tul, option, "option %d" % code)
            keys(tul, "Tab", "option %d selected; focus push button 'Продолжить'" % code)
            this_item = shown.split("»")[0]
            keys(tul, "Return" if item % 2 else "space",
                 (lambda s: s.startswith("item screen «") and not s.startswith(this_item)
                  and s.endswith("; focus none")) if item < 20 else "results screen")
        check_results(tul, scores, False, "the respondent with keys outside the options")
        keys(tul, "Return", "instruction screen; focus push button 'Продолжить'")
        keys(tul, "Return", "item screen")
        # The about window by keys, closed by the window manager's close keystroke.
        keys(tul, "F10 Right Return", "item screen")
        about = poll("the about window", lambda: [w for w in pyatspi.Registry.getDesktop(0)
                                                  if w is not None and w.get_process_id() == tul.process.pid
                                                  for w in w if w is not None and w.name == "О программе Тест ТУЛ"
                                                  and showing(w)])
        ok("О программе by keys shows %r, described as %r" % (about[0].name, fresh(about[0]).description))
        type_only("alt+F4", "the window manager closes the about window")
        poll("the about window to close", lambda: not showing(fresh(about[0])))
        ok("alt+F4 closes the about window; the main window goes on: " + screen_of(tul))
        keys(tul, "F10 Down", "menu open at «Выход»")
        type_only("Return", "Выход closes the main window")
        code = tul.wait_exit()
        (ok if code == 0 else fail)("Выход by keys ends tul with exit code %d" % code)
    except Abort as error:
        print("# the screen was: " + screen_of(tul))
        raise error
    finally:
        tul.close()


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("screen-reader", "keyboard"):
        print("usage: atspi_client.py screen-reader|keyboard path/to/tul", file=sys.stderr)
        return 2
    scenario, binary = sys.argv[1], os.path.realpath(sys.argv[2])
    runs = [screen_reader_blank, screen_reader_on_screen] if scenario == "screen-reader" \
        else [keyboard_blank, keyboard_on_screen]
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
