// The real windows driven by the keyboard: where the focus goes when a screen changes, Enter
// and Space on the focused button, the options of an item by Tab, the arrows and Space, the
// digit keys and Backspace of a sheet being keyed, and whole sheets and respondents with keys
// alone. Keys go in as the window system delivers them, to the window that has the keyboard;
// each run prints its keystrokes and the screens they lead to.

#include "osfixtures.h"
#include "platform/binding.h"
#include "platform/controls.h"
#include "platform/keys.h"
#include "questionnaire/answers.h"
#include "ui/spokenscore.h"
#include "uifixtures.h"

#include <QAccessible>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <array>
#include <cstring>
#include <set>

using namespace tul;
using namespace tul::testsupport;

namespace {

// Codes run from 1 to 7 and the array from 0, so option `code` is element `code - 1`. The order of
// this list gives every caller its numbering. The pointers stay owned by the form, so the form
// must outlive any use of them.
std::array<QAbstractButton*, 7> Options(const ui::TtulForm& form)
{
    return {form.R1, form.R2, form.R3, form.R4, form.R5, form.R6, form.R7};
}

std::array<QAbstractButton*, 7> AnswerButtons(const ui::TtulForm& form)
{
    // Same order and same `code - 1` indexing as Options(). MoveTo() counts key presses along this
    // order, so it must match the order in which the arrows and Tab go through the row.
    return {form.B1, form.B2, form.B3, form.B4, form.B5, form.B6, form.B7};
}

QString FocusName()
{
    // Qt returns null when no widget of the application has the focus. That becomes the word
    // "none", so a lost focus shows up in the compared screen text instead of crashing the helper.
    const QWidget* focused = QApplication::focusWidget();
    return focused ? focused->objectName() : QString("none");
}

// The screen as a person sees it, and where the keyboard is.
QString ScreenOf(const ui::TtulForm& form)
{
    QString screen;
    // This has to be asked first. Once the window is hidden, isVisible() is false for the boxes
    // inside it as well, and a closed window would fall through to the last branch and be reported
    // as the start screen.
    if (form.isHidden()) {
        return "the window is closed";
    } else if (form.Box2->isVisible()) {
        screen = "blank-entry screen, " + form.blankLabel->Caption();
    } else if (form.Box1->isVisible()) {
        // The number comes from the program's CurrentItem, not from a caption, while the
        // blank-entry branch above uses the caption. Any checked option is appended, so two
        // options checked together would both show in the text and fail the comparison.
        screen = "item screen, item " + QString::number(CurrentItem);
        for (int code = 1; code <= 7; ++code)
            if (Options(form)[code - 1]->isChecked())
                screen += ", option " + QString::number(code) + " selected";
    } else if (form.Memo1->isVisible()) {
        screen = "instruction screen";
    } else if (form.Box3->isVisible()) {
        // The labels are listed in the order of the titles in SpokenResults() and of the scales in
        // ScoresOf(). The three lists are matched by position alone, so a change to one must be
        // made in the others.
        QStringList scores;
        for (const platform::Label* label : {form.ojLab, form.s1Lab, form.s2Lab, form.s3lab, form.s4lab, form.s5lab})
            scores << ui::SpokenScore(label->Caption());
        screen = "results screen (" + scores.join(", ") + ")";
    } else {
        screen = "start screen";
    }
    // An open menu is added to the screen text instead of replacing it, because the screen beneath
    // is still shown. With no entry highlighted activeAction() is null and the quoted name comes
    // out empty.
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
        screen += QString(", menu «%1» open at «%2»")
                      .arg(menu->title(), menu->activeAction() ? menu->activeAction()->text() : QString());
    return screen + "; focus " + FocusName();
}

Qt::Key KeyNamed(const QString& name)
{
    static const QHash<QString, Qt::Key> keys{
        {"F10", Qt::Key_F10},       {"Alt", Qt::Key_Alt},       {"Down", Qt::Key_Down},
        {"Up", Qt::Key_Up},         {"Left", Qt::Key_Left},     {"Right", Qt::Key_Right},
        {"Tab", Qt::Key_Tab},       {"Return", Qt::Key_Return}, {"Enter", Qt::Key_Enter},
        {"Space", Qt::Key_Space},   {"Escape", Qt::Key_Escape}, {"Backspace", Qt::Key_Backspace},
        {"Delete", Qt::Key_Delete},
    };
    if (name.size() == 1 && name[0].isDigit())
        return static_cast<Qt::Key>(Qt::Key_0 + name[0].digitValue());
    if (!keys.contains(name))
        qFatal("no key named %s", qPrintable(name));
    return keys.value(name);
}

// Types the keys named, one after another, to the window that has the keyboard, and prints
// them with the screen they lead to. "Shift+Tab" holds Shift, "Ctrl+4" Ctrl; "Num+4" is 4 on the
// keypad; "Right*3" presses Right three times; "hold:4" holds 4 down for three repeats.
// The question on closing with results in no file, answered by keys once it is up: Tab from
// «Сохранить…», which has the focus, to «Не сохранять», and Space.
void AnswerCloseQueryByKeys(bool* discarded)
{
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, discarded] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box || box->objectName() != "closeQuery")
            return;
        timer->stop();
        timer->deleteLater();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        *discarded = focus && focus->objectName() == "discard";
        QTest::keyClick(focus, Qt::Key_Space);
    });
    timer->start(10);
}

// Types the keys named, one after another, to the window that has the keyboard, and prints
// them with the screen they lead to. "Shift+Tab" holds Shift, "Ctrl+4" Ctrl; "Num+4" is 4 on the
// keypad; "Right*3" presses Right three times; "hold:4" holds 4 down for three repeats.
void Type(const ui::TtulForm& form, const QString& keys)
{
    // An empty string gives no strokes: nothing is pressed, but the screen is still printed. Rows
    // with nothing to do beforehand rely on this, as does MoveTo() when the focus is already in
    // place.
    for (const QString& stroke : keys.split(u' ', Qt::SkipEmptyParts)) {
        // "Right*3" splits into the name "Right" and 3 presses. A stroke without an asterisk is
        // pressed once. The count is cut off before the prefixes are looked at, so "Shift+Tab*2"
        // works too.
        const QString name = stroke.section(u'*', 0, 0);
        const int times = stroke.contains(u'*') ? stroke.section(u'*', 1).toInt() : 1;
        Qt::KeyboardModifiers modifiers;
        QString key = name;
        const bool hold = key.startsWith("hold:");
        if (hold)
            key = key.mid(5);
        // Prefixes are taken off in the order of this list, one pass through it. "Shift+Ctrl+4"
        // therefore loses both, while "Ctrl+Shift+4" would leave "Shift+4", which KeyNamed()
        // refuses. "hold:" has to stand before any of them, since it was removed first.
        for (const auto& [prefix, modifier] : {std::pair{"Shift+", Qt::ShiftModifier},
                                               {"Ctrl+", Qt::ControlModifier},
                                               {"Alt+", Qt::AltModifier},
                                               {"Num+", Qt::KeypadModifier}})
            if (key.startsWith(prefix)) {
                modifiers |= modifier;
                key = key.mid(static_cast<qsizetype>(std::strlen(prefix)));
            }
        const Qt::Key code = KeyNamed(key);
        if (code == Qt::Key_Alt)
            modifiers |= Qt::AltModifier;  // the window system reports Alt held while it is down
        // Qt gives the keypad's Enter a key code of its own and also marks it with the keypad
        // modifier. Adding the modifier here lets a row simply say "Enter".
        if (code == Qt::Key_Enter)
            modifiers |= Qt::KeypadModifier;
        for (int i = 0; i < times; ++i) {
            // The window is looked up again before each press, because the press before it may
            // have opened a menu or moved to another screen. When no window has the keyboard, the
            // keys go to the form's own window.
            QWindow* window = QGuiApplication::focusWindow() ? QGuiApplication::focusWindow() : form.windowHandle();
            if (!hold) {
                QTest::keyClick(window, code, modifiers);
                continue;
            }
            const QString text = key.size() == 1 ? key : QString();
            QTest::keyPress(window, code, modifiers);
            // keyPress() has no way to mark a press as a repeat, so the repeats are built by hand,
            // the last argument being the auto-repeat flag. They go to the widget focused at that
            // moment, looked up each time, as the first press may have moved the focus. One
            // release after the loop ends the hold.
            for (int repeat = 0; repeat < 3; ++repeat) {
                QKeyEvent event(QEvent::KeyPress, code, modifiers, text, true);
                QObject* receiver = QApplication::focusWidget();
                QApplication::sendEvent(receiver ? receiver : static_cast<QObject*>(window), &event);
            }
            QTest::keyRelease(window, code, modifiers);
        }
    }
    // Printed after the strokes have all gone in, so a string of several keys gives one line
    // showing where they ended, not the screens in between.
    qInfo().noquote() << "keys" << keys.leftJustified(22) << "->" << ScreenOf(form);
}

// The six scores of a sheet of codes, worked out here from the questionnaire's keys, written
// again: the reversed items count 8 - code, each scale sums its items.
QStringList ScoresOf(const QString& sheet)
{
    // Kept apart from the program's own keys on purpose of comparison: a wrong key in one place
    // then shows as a difference. The numbers are item numbers counted from 1, and the first scale
    // holds all twenty items.
    const std::set<int> reversed{2, 5, 6, 7, 10, 13, 14, 15, 18, 19, 20};
    const std::array<std::set<int>, 6> scales{{
        {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20},
        {3, 4, 10, 16, 17, 18},
        {1, 2, 4, 5, 7, 9},
        {8, 9, 10, 12, 20},
        {1, 15, 16, 19},
        {7, 10, 11, 14, 18, 19},
    }};
    QStringList scores;
    for (const std::set<int>& scale : scales) {
        int sum = 0;
        for (int item : scale) {
            // Items count from 1 and characters from 0. The sheet must have twenty digits: a
            // shorter one would be read past its end, and a character that is no digit would count
            // as -1.
            const int code = sheet[item - 1].digitValue();
            // For "13572461357246135724" the fifth scale takes items 1, 15, 16 and 19, keyed 1, 1,
            // 3 and 2. Items 15 and 19 are reversed and count 7 and 6, so the sum is 1 + 7 + 3 + 6
            // = 17.
            sum += reversed.count(item) ? 8 - code : code;
        }
        scores << QString::number(sum);
    }
    return scores;
}

// From the focused answer button to the one of this code: arrows or Tab, as the row says.
QString MoveTo(const ui::TtulForm& form, int code, bool arrows, int from = 0)
{
    for (int i = 0; i < 7 && from == 0; ++i)
        if (AnswerButtons(form)[i]->hasFocus())
            from = i + 1;
    if (from == 0) {  // the answer box has the focus: Tab goes to the first button
        const QString rest = MoveTo(form, code, arrows, 1);
        return rest.isEmpty() ? QString("Tab") : "Tab " + rest;
    }
    if (code == from)
        return {};
    const int steps = std::abs(code - from);
    const QString key = arrows ? (code > from ? "Right" : "Left") : (code > from ? "Tab" : "Shift+Tab");
    return steps == 1 ? key : key + "*" + QString::number(steps);
}

QStringList SpokenResults(const QStringList& scores)
{
    const QStringList titles{"Осмысленность жизни",   "Цели", "Процесс", "Результат", "Локус-контроль - Я",
                             "Локус-контроль - жизнь"};
    QStringList spoken;
    for (qsizetype i = 0; i < titles.size(); ++i)
        spoken << titles[i] + ": " + scores[i];
    return spoken;
}

QString ResultsScreen(const QStringList& scores, const QString& focus)
{
    return "results screen (" + SpokenResults(scores).join(", ") + "); focus " + focus;
}

}  // namespace

// Qt Test runs the private slots, calling the slot with the same name plus "_data" first to get
// the rows and then the test once per row. The tests that drive the form build their own windows,
// and they read the program's shared Answers and CurrentItem to see what the keys stored.
class tst_Keyboard : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void focusFollowsTheScreen_data();
    void focusFollowsTheScreen();
    void aKeyActsOnTheScreenItLeadsTo_data();
    void aKeyActsOnTheScreenItLeadsTo();
    void enterAndSpaceClickTheFocusedButton_data();
    void enterAndSpaceClickTheFocusedButton();
    void wholeSheetsWithKeysOnly_data();
    void wholeSheetsWithKeysOnly();
    void wholeRespondentWithKeysOnly_data();
    void wholeRespondentWithKeysOnly();
    void anOptionSelectedByKeysReportsOnce_data();
    void anOptionSelectedByKeysReportsOnce();
    void digitOfAKey_data();
    void digitOfAKey();
    void digitKeysPressTheAnswerButtons_data();
    void digitKeysPressTheAnswerButtons();
    void backspaceTakesTheLastAnswerBack_data();
    void backspaceTakesTheLastAnswerBack();
    void aSheetCorrectedWithBackspace();
    void backspaceReadsTheNewItem();
    void theKeysAreNamedAndAddNothingVisible();

private:
    // Held by pointer so that it can be made anew for each row: init() creates it and cleanup()
    // destroys it, while the test object itself lives through the whole run.
    std::unique_ptr<ScopedWorkingDirectory> directory_;
};

void tst_Keyboard::init()
{
    // Runs before each data row, so a row starts in its own directory and not in the one the row
    // before it used. If the check below fails, Qt Test does not run the row.
    directory_ = std::make_unique<ScopedWorkingDirectory>();
    QVERIFY(directory_->IsValid());
}

// Qt Test calls this after a failed row too, so the directory is let go before the next init()
// makes another.
void tst_Keyboard::cleanup() { directory_.reset(); }

void tst_Keyboard::focusFollowsTheScreen_data()
{
    // menu:<item> chooses a menu item; <control> clicks it with the mouse, <control>*n n times;
    // sheet:<codes> answers one item on screen per code (option, then "Продолжить")
    QTest::addColumn<QString>("actions");
    QTest::addColumn<QString>("focus");
    QTest::addRow("the start screen has no control to focus") << ""
                                                              << "none";
    // No answer button holds the focus as an item comes up, so that no stray key keys an answer:
    // the answer box has it, and reads the item and the keys to a screen reader.
    QTest::addRow("Ввод с бланков focuses the answer box") << "menu:blank"
                                                           << "Box2";
    QTest::addRow("a click on an answer button leaves the focus on the answer box") << "menu:blank B5"
                                                                                    << "Box2";
    QTest::addRow("the last press of a sheet focuses Следующий испытуемый") << "menu:blank B4*20"
                                                                            << "next1";
    QTest::addRow("the next sheet focuses the answer box") << "menu:blank B4*20 next1"
                                                           << "Box2";
    QTest::addRow("Выполнить focuses Продолжить, not the instruction's text") << "menu:bgntest"
                                                                              << "next";
    QTest::addRow("the first item with nothing chosen focuses the first option") << "menu:bgntest next"
                                                                                 << "R1";
    QTest::addRow("a chosen option keeps the focus") << "menu:bgntest next R3"
                                                     << "R3";
    QTest::addRow("the next item with nothing chosen focuses the first option") << "menu:bgntest next R3 next3"
                                                                                << "R1";
    QTest::addRow("the results focus Продолжить") << "menu:bgntest next sheet:44444444444444444444"
                                                  << "next";
    QTest::addRow("the next respondent's instruction keeps Продолжить")
        << "menu:bgntest next sheet:44444444444444444444 next"
        << "next";
    QTest::addRow("the about window leaves the main window's focus alone") << "menu:blank B3 menu:about"
                                                                           << "Box2";
}

void tst_Keyboard::focusFollowsTheScreen()
{
    QFETCH(QString, actions);
    QFETCH(QString, focus);
    Windows windows;
    ui::TtulForm& form = windows.Main();
    for (const QString& action : actions.split(u' ', Qt::SkipEmptyParts)) {
        if (action.startsWith("menu:")) {
            // The text after "menu:" is the object name of the menu's action, five characters in;
            // "sheet:" is six characters long, hence the different offsets here and below. A
            // failed step ends the row at once, so the focus is not judged on the wrong screen.
            QVERIFY(Choose(form.findChild<QAction*>(action.mid(5))));
        } else if (action.startsWith("sheet:")) {
            QVERIFY(AnswerOnScreen(form, Sheet(action.mid(6))));
        } else {
            auto* control = form.findChild<QAbstractButton*>(action.section(u'*', 0, 0));
            // "B4*20" gives the button B4 and twenty presses. A plain name gives one press.
            const int times = action.contains(u'*') ? action.section(u'*', 1).toInt() : 1;
            for (int i = 0; i < times; ++i)
                QVERIFY2(Press(control), qPrintable(action));
        }
    }
    // Asks the form for its own focused child, not the application for the widget that has the
    // keyboard now. The two differ when another window is active, as in the row that opens the
    // about window.
    QWidget* focused = form.focusWidget();
    QCOMPARE(focused ? focused->objectName() : QString("none"), focus);
    if (focused) {  // never a control that cannot be seen or used
        QVERIFY(focused->isVisible());
        QVERIFY(focused->isEnabled());
    }
    // Nothing but the mouse was used: no focus frame appears where the focus went.
    QVERIFY(!form.testAttribute(Qt::WA_KeyboardFocusChange));
}

void tst_Keyboard::aKeyActsOnTheScreenItLeadsTo_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("screen");
    QTest::addRow("Return, keypad Enter and Space key nothing as a sheet's item comes up")
        << "blank"
        << "Return Enter Space Return*20"
        << "blank-entry screen, Утверждение № 1; focus Box2";
    QTest::addRow("Return and keypad Enter on an answer button key nothing")
        << "blank"
        << "Tab Right*3 Return Enter Return*20"
        << "blank-entry screen, Утверждение № 1; focus B4";
    QTest::addRow("Space typed ahead after the last answer of a sheet does not skip its results")
        << "blank"
        << "Tab Space*20 Space"
        << "results screen (Осмысленность жизни: 86, Цели: 18, Процесс: 24, Результат: 17, "
           "Локус-контроль - Я: 16, Локус-контроль - жизнь: 36); focus next1";
    QTest::addRow("Return typed ahead after the last answer of a sheet does not skip its results")
        << "blank"
        << "Tab Space*20 Return"
        << "results screen (Осмысленность жизни: 86, Цели: 18, Процесс: 24, Результат: 17, "
           "Локус-контроль - Я: 16, Локус-контроль - жизнь: 36); focus next1";
    QString onScreen = "Return";
    for (int item = 1; item <= 20; ++item)
        onScreen += " Space Tab Return";
    QTest::addRow("Return typed ahead after the last item on screen does not skip its results")
        << "bgntest" << onScreen + " Return Return"
        << "results screen (Осмысленность жизни: 86, Цели: 18, Процесс: 24, Результат: 17, "
           "Локус-контроль - Я: 16, Локус-контроль - жизнь: 36); focus next";
    QTest::addRow("Return on the first instruction goes to the first item") << "bgntest"
                                                                            << "Return"
                                                                            << "item screen, item 1; focus R1";
    QTest::addRow("Space on the first instruction goes to the first item") << "bgntest"
                                                                           << "Space"
                                                                           << "item screen, item 1; focus R1";
    QTest::addRow("Return on the first item presses nothing hidden") << "bgntest"
                                                                     << "Return Return Return"
                                                                     << "item screen, item 1; focus R1";
    QTest::addRow("Tab on an item with nothing chosen stays with the options") << "bgntest"
                                                                               << "Return Tab Tab"
                                                                               << "item screen, item 1; focus R1";
    QTest::addRow("Return on a chosen option goes on to nothing but Продолжить")
        << "bgntest"
        << "Return Right Return"
        << "item screen, item 1, option 2 selected; focus R2";
}

// The control that had the focus can be gone from the screen a key led to; the next key must
// act on what is shown, never on a hidden button (which would key an answer a second time).
void tst_Keyboard::aKeyActsOnTheScreenItLeadsTo()
{
    QFETCH(QString, menu);
    QFETCH(QString, keys);
    QFETCH(QString, screen);
    Windows windows;
    ui::TtulForm& form = windows.Main();
    QVERIFY(Choose(form.findChild<QAction*>(menu)));
    Type(form, keys);
    QCOMPARE(ScreenOf(form), screen);
    if (screen.startsWith("blank-entry screen, Утверждение № 1;")) {
        QCOMPARE(ResultCaptions(form), DesignCaptions());
        for (int item = 1; item <= 20; ++item)
            QCOMPARE(Answers[item], 0);
    }
}

void tst_Keyboard::enterAndSpaceClickTheFocusedButton_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("repeats");  // further presses reported as the key's auto-repeat
    QTest::addColumn<int>("clicks");
    QTest::addRow("Return clicks") << int(Qt::Key_Return) << Qt::KeyboardModifiers() << 0 << 1;
    QTest::addRow("Enter on the keypad clicks")
        << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << 0 << 1;
    QTest::addRow("Space clicks") << int(Qt::Key_Space) << Qt::KeyboardModifiers() << 0 << 1;
    // The five extra presses are marked as repeats. They arrive before the release, and the row
    // still expects a single click.
    QTest::addRow("a held Return clicks once") << int(Qt::Key_Return) << Qt::KeyboardModifiers() << 5 << 1;
    QTest::addRow("a held Space clicks once") << int(Qt::Key_Space) << Qt::KeyboardModifiers() << 5 << 1;
    QTest::addRow("Shift+Return clicks nothing")
        << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ShiftModifier) << 0 << 0;
    QTest::addRow("Ctrl+Return clicks nothing")
        << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ControlModifier) << 0 << 0;
}

void tst_Keyboard::enterAndSpaceClickTheFocusedButton()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, repeats);
    QFETCH(int, clicks);
    // A plain window with one button in it, so the count tells about platform::Button by itself,
    // without the form's screens or its own handling of keys.
    QWidget window;
    auto* button = new platform::Button(&window);
    button->setText("3");
    int counted = 0;
    platform::OnClick(button, [&counted] { ++counted; });
    window.show();
    // A window takes the keyboard only some time after show(). The test waits for it to be exposed
    // and then polls for the focus, since keys sent earlier might not reach the button.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    button->setFocus();
    QTRY_VERIFY(button->hasFocus());

    QWindow* handle = window.windowHandle();
    // The first press and the release go through the window, so Qt finds the focused button by
    // itself. The repeats are sent to the button directly, because they need the auto-repeat flag
    // that keyPress() cannot set.
    QTest::keyPress(handle, static_cast<Qt::Key>(key), modifiers);
    for (int i = 0; i < repeats; ++i) {
        QKeyEvent repeat(QEvent::KeyPress, key, modifiers, QString(), true);
        QApplication::sendEvent(button, &repeat);
    }
    QTest::keyRelease(handle, static_cast<Qt::Key>(key), modifiers);
    // Counted after the release, because a Qt button clicks on Space when the key comes up, not
    // when it goes down. Checking earlier would miss that click.
    QCOMPARE(counted, clicks);
}

void tst_Keyboard::wholeSheetsWithKeysOnly_data()
{
    QTest::addColumn<QString>("menuKeys");
    QTest::addColumn<bool>("arrows");
    QTest::addColumn<QString>("press");
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QStringList>("scores");
    // Worked out by hand: reversed items (2, 5, 6, 7, 10, 13, 14, 15, 18, 19, 20) key to 8 - code.
    QTest::addRow("the menu by F10, arrows between the buttons, Space presses")
        << "F10 Down Down Return" << true << "Space"
        << "13572461357246135724" << QStringList{"78", "24", "24", "13", "17", "21"};
    QTest::addRow("the menu by Alt, Tab between the buttons, Space presses")
        << "Alt Down Down Return" << false << "Space"
        << "77123456712345671234" << QStringList{"80", "24", "25", "27", "21", "26"};
}

// Blank-entry mode from the start screen to a closed window, two sheets, keys only.
void tst_Keyboard::wholeSheetsWithKeysOnly()
{
    QFETCH(QString, menuKeys);
    QFETCH(bool, arrows);
    QFETCH(QString, press);
    QFETCH(QString, sheet);
    QFETCH(QStringList, scores);
    Windows windows;
    ui::TtulForm& form = windows.Main();
    qInfo().noquote() << "start:" << ScreenOf(form);
    Type(form, menuKeys);
    QCOMPARE(ScreenOf(form), QString("blank-entry screen, Утверждение № 1; focus Box2"));
    // A keyboard user sees where the focus went: the style draws the frame of a keyboard focus.
    QVERIFY(form.testAttribute(Qt::WA_KeyboardFocusChange));
    for (int round = 0; round < 2; ++round) {
        for (int item = 1; item <= 20; ++item) {
            const int code = sheet[item - 1].digitValue();
            Type(form, (MoveTo(form, code, arrows) + " " + press).trimmed());
            if (item < 20) {
                QCOMPARE(ScreenOf(form),
                         QString("blank-entry screen, Утверждение № %1; focus B%2").arg(item + 1).arg(code));
                QCOMPARE(Answers[item], code);
            }
        }
        QCOMPARE(ScreenOf(form), ResultsScreen(scores, "next1"));
        QCOMPARE(ResultCaptions(form), CaptionsWithScores(scores, round == 1));
        QTest::qWait(600);  // the results' button takes keys once the results have been seen
        Type(form, press);
        QCOMPARE(ScreenOf(form), QString("blank-entry screen, Утверждение № 1; focus Box2"));
    }
    // "Выполнить" is hidden and "Ввод с бланков" greyed: the menu opens at "Двойной ввод", and Up
    // from there reaches "Выход".
    Type(form, menuKeys.section(u' ', 0, 1));
    QVERIFY(ScreenOf(form).contains("menu «Тест» open at «Двойной ввод»"));
    Type(form, "Up");
    QVERIFY(ScreenOf(form).contains("menu «Тест» open at «Выход»"));
    // The run's results are in no file: closing asks, and Tab, Space answer «Не сохранять».
    bool discarded = false;
    AnswerCloseQueryByKeys(&discarded);
    Type(form, "Return");
    QVERIFY(discarded);
    QCOMPARE(ScreenOf(form), QString("the window is closed"));
}

void tst_Keyboard::wholeRespondentWithKeysOnly_data()
{
    QTest::addColumn<QString>("menuKeys");
    QTest::addColumn<QString>("move");  // how the focus goes from the first option to another
    QTest::addColumn<QString>("press");
    QTest::addColumn<QString>("sheet");
    QTest::addRow("the menu by F10, Right to the option, Return presses") << "F10 Down Return"
                                                                          << "Right"
                                                                          << "Return"
                                                                          << "13572461357246135724";
    QTest::addRow("the menu by Alt, Down to the option, Space presses") << "Alt Down Return"
                                                                        << "Down"
                                                                        << "Space"
                                                                        << "77123456712345671234";
    QTest::addRow("to the far end and back with Left, Return presses") << "F10 Down Return"
                                                                       << "far Left"
                                                                       << "Return"
                                                                       << "44444444441111111111";
}

// On-screen mode from the start screen to a closed window, two respondents, keys only: each
// item's option reached from the first option, where the focus is when an item comes up.
void tst_Keyboard::wholeRespondentWithKeysOnly()
{
    QFETCH(QString, menuKeys);
    QFETCH(QString, move);
    QFETCH(QString, press);
    QFETCH(QString, sheet);
    const QStringList scores = ScoresOf(sheet);
    Windows windows;
    ui::TtulForm& form = windows.Main();
    qInfo().noquote() << "start:" << ScreenOf(form) << "; the sheet's scores:" << scores.join(", ");
    Type(form, menuKeys);
    QCOMPARE(ScreenOf(form), QString("instruction screen; focus next"));
    for (int round = 0; round < 2; ++round) {
        Type(form, press);
        QCOMPARE(ScreenOf(form), QString("item screen, item 1; focus R1"));
        // A keyboard user sees where the focus went.
        QVERIFY(form.testAttribute(Qt::WA_KeyboardFocusChange));
        for (int item = 1; item <= 20; ++item) {
            const int code = sheet[item - 1].digitValue();
            QString keys;
            if (code == 1)
                keys = "Space";  // the first option has the focus, not yet selected
            else if (move == "far Left")
                keys = QString("Right*6") + (code < 7 ? QString(" Left*%1").arg(7 - code) : QString());
            else
                keys = move + (code > 2 ? QString("*%1").arg(code - 1) : QString());
            Type(form, keys);
            QCOMPARE(ScreenOf(form),
                     QString("item screen, item %1, option %2 selected; focus R%2").arg(item).arg(code));
            QCOMPARE(Answers[item], code);
            Type(form, "Tab " + press);
            if (item < 20)
                QCOMPARE(ScreenOf(form), QString("item screen, item %1; focus R1").arg(item + 1));
        }
        QCOMPARE(ScreenOf(form), ResultsScreen(scores, "next"));
        QCOMPARE(ResultCaptions(form), CaptionsWithScores(scores, round == 1));
        QTest::qWait(600);  // the results' button takes keys once the results have been seen
        Type(form, press);
        QCOMPARE(ScreenOf(form), QString("instruction screen; focus next"));
    }
    // "Выполнить" is greyed and "Ввод с бланков" hidden: Up from the first item reaches "Выход".
    Type(form, menuKeys.section(u' ', 0, 1) + " Up");
    QVERIFY(ScreenOf(form).contains("menu «Тест» open at «Выход»"));
    // The run's results are in no file: closing asks, and Tab, Space answer «Не сохранять».
    bool discarded = false;
    AnswerCloseQueryByKeys(&discarded);
    Type(form, "Return");
    QVERIFY(discarded);
    QCOMPARE(ScreenOf(form), QString("the window is closed"));
}

void tst_Keyboard::anOptionSelectedByKeysReportsOnce_data()
{
    QTest::addColumn<QString>("keys");  // typed on item 1, where the first option has the focus
    QTest::addColumn<QList<int>>("reports");
    QTest::addColumn<int>("stored");
    // Position n of the list, counted from 1, is how many times option n reported being selected.
    // The last value is the answer then stored for item 1, with 0 for none.
    QTest::addRow("Space on the first option, not yet selected") << "Space" << QList<int>{1, 0, 0, 0, 0, 0, 0} << 1;
    QTest::addRow("a held Space") << "hold:Space" << QList<int>{1, 0, 0, 0, 0, 0, 0} << 1;
    // The second Space finds the option already selected. It must not report again, nor clear the
    // choice.
    QTest::addRow("Space twice") << "Space Space" << QList<int>{1, 0, 0, 0, 0, 0, 0} << 1;
    QTest::addRow("Right twice") << "Right Right" << QList<int>{0, 1, 1, 0, 0, 0, 0} << 3;
    // From option 1 there are six options to move to. The seventh Right must stop at option 7,
    // without a second report and without going round to option 1.
    QTest::addRow("Right to the end and one more") << "Right*7" << QList<int>{0, 1, 1, 1, 1, 1, 1} << 7;
    QTest::addRow("Left on the first option selects nothing") << "Left Up" << QList<int>{0, 0, 0, 0, 0, 0, 0} << 0;
    // The selection goes to 2, 3, back to 2 and, by Down, to 3 again, so options 2 and 3 report
    // twice each. Option 1 had the focus but was not selected on the way, and reports nothing.
    QTest::addRow("back and forth") << "Right Right Left Down" << QList<int>{0, 2, 2, 0, 0, 0, 0} << 3;
    // Right*3 selects options 2, 3 and 4. Coming back with Shift+Tab must land on option 4, not
    // option 1, and report nothing; the last Right then selects 5. A return to option 1 would have
    // ended on 2.
    QTest::addRow("Tab to Продолжить and Shift+Tab back to the selected option, then Right")
        << "Right*3 Tab Shift+Tab Right" << QList<int>{0, 1, 1, 1, 1, 0, 0} << 5;
    QTest::addRow("Return on an option selects nothing") << "Return" << QList<int>{0, 0, 0, 0, 0, 0, 0} << 0;
}

// Each key that selects an option raises the option's click event once, as a click does: the
// answer is stored and Продолжить enabled by the same handler.
void tst_Keyboard::anOptionSelectedByKeysReportsOnce()
{
    QFETCH(QString, keys);
    QFETCH(QList<int>, reports);
    QFETCH(int, stored);
    Windows windows;
    ui::TtulForm& form = windows.Main();
    QList<int> counted(7, 0);
    // Connected before the item screen is opened, so a report made by merely showing the item
    // would be counted too. The index is captured by value, giving each option its own counter.
    for (int i = 0; i < 7; ++i)
        connect(static_cast<platform::RadioButton*>(Options(form)[i]), &platform::RadioButton::Selected, this,
                [&counted, i] { ++counted[i]; });
    Type(form, "F10 Down Return Return");
    QCOMPARE(ScreenOf(form), QString("item screen, item 1; focus R1"));
    Type(form, keys);
    QCOMPARE(counted, reports);
    QCOMPARE(Answers[1], stored);
    // Продолжить must be enabled exactly when an answer is stored. The rows that select nothing
    // expect 0 and so a disabled button.
    QCOMPARE(form.next3->isEnabled(), stored != 0);
}

void tst_Keyboard::digitOfAKey_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<quint32>("scanCode");
    QTest::addColumn<QString>("windowSystem");
    QTest::addColumn<int>("digit");
    const Qt::KeyboardModifiers none;
    // The scan codes are those the window systems report: X11 key codes (10 is the key of "1"),
    // Windows scan codes (2 is the key of "1"), the keypad's 87 (X11) for its "1".
    QTest::addRow("1 of the top row") << int(Qt::Key_1) << none << 10u << "xcb" << 1;
    QTest::addRow("7 of the top row on a Russian layout") << int(Qt::Key_7) << none << 16u << "xcb" << 7;
    QTest::addRow("1 of the keypad with Num Lock on")
        << int(Qt::Key_1) << Qt::KeyboardModifiers(Qt::KeypadModifier) << 87u << "xcb" << 1;
    // With Num Lock off the key comes from the keypad's "1" place but means End. The place must
    // not turn it into a digit, or moving about would key answers.
    QTest::addRow("the keypad's 1 with Num Lock off is End")
        << int(Qt::Key_End) << Qt::KeyboardModifiers(Qt::KeypadModifier) << 87u << "xcb" << -1;
    QTest::addRow("the keypad's 4 with Num Lock off is Left")
        << int(Qt::Key_Left) << Qt::KeyboardModifiers(Qt::KeypadModifier) << 83u << "xcb" << -1;
    // The key typed is no digit, so its place decides. In these rows code 10 is the place of 1 and
    // 16 that of 7, nine above the digit, while 0 stands after 9 at code 19.
    QTest::addRow("AZERTY's & stands where 1 does") << int(Qt::Key_Ampersand) << none << 10u << "xcb" << 1;
    QTest::addRow("AZERTY's è stands where 7 does") << int(Qt::Key_Egrave) << none << 16u << "xcb" << 7;
    QTest::addRow("AZERTY's à stands where 0 does") << int(Qt::Key_Agrave) << none << 19u << "xcb" << 0;
    QTest::addRow("Shift+1 types ! and stays 1")
        << int(Qt::Key_Exclam) << Qt::KeyboardModifiers(Qt::ShiftModifier) << 10u << "xcb" << 1;
    // Scan code 38 is not a place in the digit row, so the 4 comes from the key itself. The row
    // below with the letter A has the same scan code and gives no digit.
    QTest::addRow("a digit typed elsewhere counts as typed") << int(Qt::Key_4) << none << 38u << "xcb" << 4;
    QTest::addRow("Ctrl+1 is no digit") << int(Qt::Key_1) << Qt::KeyboardModifiers(Qt::ControlModifier) << 10u << "xcb"
                                        << -1;
    QTest::addRow("Alt+1 is no digit") << int(Qt::Key_1) << Qt::KeyboardModifiers(Qt::AltModifier) << 10u << "xcb"
                                       << -1;
    QTest::addRow("AltGr with the key of 1 is no digit")
        << int(Qt::Key_onesuperior) << Qt::KeyboardModifiers(Qt::GroupSwitchModifier) << 10u << "xcb" << -1;
    QTest::addRow("a letter is no digit") << int(Qt::Key_A) << none << 38u << "xcb" << -1;
    QTest::addRow("Backspace is no digit") << int(Qt::Key_Backspace) << none << 22u << "xcb" << -1;
    // On Windows the same places have other numbers, one above the digit: 2 is the place of 1 and
    // 8 that of 7. This is why DigitOf() needs the name of the window system and not just the
    // event.
    QTest::addRow("the key of 1 on Windows, on AZERTY") << int(Qt::Key_Ampersand) << none << 0x02u << "windows" << 1;
    QTest::addRow("the key of 7 on Windows, on AZERTY") << int(Qt::Key_Egrave) << none << 0x08u << "windows" << 7;
    QTest::addRow("the key of 1 on Wayland, on AZERTY") << int(Qt::Key_Ampersand) << none << 10u << "wayland" << 1;
    // Key and scan code are those of the AZERTY "&" row for xcb, and just the name of the window
    // system differs. With an unknown name the scan code must not be interpreted, so the result is
    // -1.
    QTest::addRow("a window system whose places are not known")
        << int(Qt::Key_Ampersand) << none << 10u << "offscreen" << -1;
}

void tst_Keyboard::digitOfAKey()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(quint32, scanCode);
    QFETCH(QString, windowSystem);
    QFETCH(int, digit);
    // The last three arguments are the native scan code, virtual key and modifiers; just the first
    // of them matters here. The window system's name is passed in, so the rows for all systems run
    // on any one of them.
    const QKeyEvent event(QEvent::KeyPress, key, modifiers, scanCode, 0, 0);
    QCOMPARE(platform::DigitOf(event, windowSystem), digit);
}

void tst_Keyboard::digitKeysPressTheAnswerButtons_data()
{
    // Typed on item 1 of a sheet, from "Ввод с бланков" by keys (the focus on B1), after moving
    // the focus as `before` says.
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("answers");  // items 1 to 7
    QTest::addColumn<QString>("screen");
    QTest::addRow("the top row keys by place: 1 is the left 3, 4 the 0, 7 the right 3")
        << ""
        << "1 2 3 4 5 6 7"
        << "1234567"
        << "blank-entry screen, Утверждение № 8; focus Box2";
    QTest::addRow("the keypad keys as the top row does") << ""
                                                         << "Num+7 Num+6 Num+5 Num+4 Num+3 Num+2 Num+1"
                                                         << "7654321"
                                                         << "blank-entry screen, Утверждение № 8; focus Box2";
    QTest::addRow("a digit leaves the focus where it is") << "Tab Right*4"
                                                          << "2 6"
                                                          << "2600000"
                                                          << "blank-entry screen, Утверждение № 3; focus B5";
    QTest::addRow("a held digit keys one answer") << ""
                                                  << "hold:4"
                                                  << "4000000"
                                                  << "blank-entry screen, Утверждение № 2; focus Box2";
    QTest::addRow("8 and 9 key nothing") << ""
                                         << "8 9 Num+8 Num+9"
                                         << "0000000"
                                         << "blank-entry screen, Утверждение № 1; focus Box2";
    QTest::addRow("0, the keypad's 0 and Delete key no answer") << ""
                                                                << "0 Num+0 Delete 5"
                                                                << "0005000"
                                                                << "blank-entry screen, Утверждение № 5; focus Box2";
    QTest::addRow("a held 0 keys one no-answer") << ""
                                                 << "hold:0 3"
                                                 << "0300000"
                                                 << "blank-entry screen, Утверждение № 3; focus Box2";
    QTest::addRow("Ctrl and Alt with a digit key nothing") << ""
                                                           << "Ctrl+4 Alt+4 Escape"
                                                           << "0000000"
                                                           << "blank-entry screen, Утверждение № 1; focus Box2";
    QTest::addRow("digits with the menu open key nothing") << ""
                                                           << "F10 1 2 Escape Escape"
                                                           << "0000000"
                                                           << "blank-entry screen, Утверждение № 1; focus Box2";
    QTest::addRow("Shift with a digit keys it") << ""
                                                << "Shift+3"
                                                << "3000000"
                                                << "blank-entry screen, Утверждение № 2; focus Box2";
}

// While a sheet is keyed, each digit 1 to 7 presses the answer button at that place, left to
// right, once per press; nothing else changes.
void tst_Keyboard::digitKeysPressTheAnswerButtons()
{
    QFETCH(QString, before);
    QFETCH(QString, keys);
    QFETCH(QString, answers);
    QFETCH(QString, screen);
    Windows windows;
    ui::TtulForm& form = windows.Main();
    Type(form, "F10 Down Down Return");
    QCOMPARE(ScreenOf(form), QString("blank-entry screen, Утверждение № 1; focus Box2"));
    Type(form, before);
    QList<int> clicks(7, 0);
    for (int i = 0; i < 7; ++i)
        connect(AnswerButtons(form)[i], &QAbstractButton::clicked, this, [&clicks, i] { ++clicks[i]; });
    Type(form, keys);
    QCOMPARE(ScreenOf(form), screen);
    QString stored;
    for (int item = 1; item <= 7; ++item)
        stored += QString::number(Answers[item]);
    QCOMPARE(stored, answers);
    // Each answer came from a press of its button, the same event as a click.
    QList<int> expected(7, 0);
    for (QChar code : answers)
        if (code != u'0')
            ++expected[code.digitValue() - 1];
    QCOMPARE(clicks, expected);
    for (int i = 0; i < 7; ++i)
        QVERIFY2(!AnswerButtons(form)[i]->isDown(), "no button is left drawn pressed");
}

void tst_Keyboard::backspaceTakesTheLastAnswerBack_data()
{
    QTest::addColumn<QString>("keys");     // typed from item 1 of a sheet
    QTest::addColumn<QString>("answers");  // items 1 to 5
    QTest::addColumn<QString>("item");     // the item shown
    QTest::addRow("on item 1 nothing happens") << "Backspace"
                                               << "00000"
                                               << "1";
    QTest::addRow("on item 2 item 1 comes back without its answer") << "5 Backspace"
                                                                    << "00000"
                                                                    << "1";
    QTest::addRow("the next press keys item 1 again") << "5 Backspace 2"
                                                      << "20000"
                                                      << "2";
    QTest::addRow("three presses back go back three items") << "1 2 3 4 Backspace*3"
                                                            << "10000"
                                                            << "2";
    QTest::addRow("back past item 1 stops at item 1") << "1 2 Backspace*5"
                                                      << "00000"
                                                      << "1";
    QTest::addRow("a held Backspace goes back one item") << "1 2 3 hold:Backspace"
                                                         << "12000"
                                                         << "3";
    QTest::addRow("Backspace with the buttons, by Space") << "Tab Right*6 Space Space Backspace Left*6 Space"
                                                          << "71000"
                                                          << "3";
    QTest::addRow("Backspace takes a no-answer back too") << "1 0 Backspace 4"
                                                          << "14000"
                                                          << "3";
    QTest::addRow("Backspace with the menu open goes nowhere") << "1 2 F10 Backspace Escape Escape"
                                                               << "12000"
                                                               << "3";
}

void tst_Keyboard::backspaceTakesTheLastAnswerBack()
{
    QFETCH(QString, keys);
    QFETCH(QString, answers);
    QFETCH(QString, item);
    Windows windows;
    ui::TtulForm& form = windows.Main();
    DialogCatcher dialogs;  // none is expected: one would say that a handler failed
    Type(form, "F10 Down Down Return");
    Type(form, keys);
    QCOMPARE(dialogs.Seen().size(), std::size_t{0});
    // The label and the program's CurrentItem are compared separately, since stepping back has to
    // change both. If one stayed behind, the operator would key an answer to an item other than
    // the one shown.
    QCOMPARE(form.blankLabel->Caption(), "Утверждение № " + item);
    QCOMPARE(QString::number(CurrentItem), item);
    QString stored;
    for (int n = 1; n <= 5; ++n)
        stored += QString::number(Answers[n]);
    QCOMPARE(stored, answers);
    // The strings of the rows cover items 1 to 5, so the other fifteen are checked here for
    // answers stored in the wrong place.
    for (int n = 6; n <= 20; ++n)
        QCOMPARE(Answers[n], 0);
}

// A whole sheet with the slips an operator makes: item 1 and item 10 keyed wrong and taken
// back at once, item 19 taken back from item 20's screen; then the results of what was meant,
// on which Backspace does nothing.
void tst_Keyboard::aSheetCorrectedWithBackspace()
{
    const QString sheet = "61527374624135716253";
    const QStringList scores = ScoresOf(sheet);
    Windows windows;
    ui::TtulForm& form = windows.Main();
    DialogCatcher dialogs;
    Type(form, "F10 Down Down Return");
    Type(form, "Backspace");  // on item 1: nothing
    QCOMPARE(ScreenOf(form), QString("blank-entry screen, Утверждение № 1; focus Box2"));
    for (int item = 1; item <= 20; ++item) {
        const QString code = sheet.mid(item - 1, 1);
        if (item == 1 || item == 10) {
            const QString wrong = QString::number(8 - code.toInt() == code.toInt() ? 1 : 8 - code.toInt());
            Type(form, wrong);
            QCOMPARE(Answers[item], wrong.toInt());
            Type(form, "Backspace");
            QCOMPARE(ScreenOf(form), QString("blank-entry screen, Утверждение № %1; focus Box2").arg(item));
            QCOMPARE(Answers[item], 0);
        }
        if (item == 20) {
            QCOMPARE(ScreenOf(form), QString("blank-entry screen, Утверждение № 20; focus Box2"));
            Type(form, "Backspace");
            QCOMPARE(ScreenOf(form), QString("blank-entry screen, Утверждение № 19; focus Box2"));
            Type(form, sheet.mid(18, 1));  // item 19 again
        }
        Type(form, code);
    }
    QCOMPARE(ScreenOf(form), ResultsScreen(scores, "next1"));
    // On the results the sheet is still open: Backspace takes item 20 back, with the codes as
    // keyed in the store again, and a slip keyed there is put right the same way.
    Type(form, "Backspace");
    QCOMPARE(ScreenOf(form), QString("blank-entry screen, Утверждение № 20; focus Box2"));
    for (int item = 1; item <= 19; ++item)
        QCOMPARE(Answers[item], sheet[item - 1].digitValue());
    QCOMPARE(Answers[20], 0);
    QCOMPARE(ResultCaptions(form), DesignCaptions());
    QString slip = sheet;
    slip[19] = u'7';
    Type(form, "7");
    QCOMPARE(ScreenOf(form), ResultsScreen(ScoresOf(slip), "next1"));
    Type(form, "Backspace " + sheet.right(1));
    QCOMPARE(ScreenOf(form), ResultsScreen(scores, "next1"));
    Type(form, "1 Num+4 0 Delete");  // the digits key nothing on the results
    QCOMPARE(ScreenOf(form), ResultsScreen(scores, "next1"));
    QCOMPARE(ResultCaptions(form), CaptionsWithScores(scores, false));
    QCOMPARE(dialogs.Seen().size(), std::size_t{0});
}

// A screen reader reads where Backspace led: the item number's label and the focused answer
// button name the item now being keyed. (That they tell of the change, as it happens, is the
// AT-SPI client's to hear: the offscreen platform has no accessibility bridge to pass it on.)
void tst_Keyboard::backspaceReadsTheNewItem()
{
    Windows windows;
    ui::TtulForm& form = windows.Main();
    Type(form, "F10 Down Down Return 3 5 Tab Right*2");
    auto read = [](QObject* object, QAccessible::Text text) {
        return QAccessible::queryAccessibleInterface(object)->text(text);
    };
    QVERIFY(read(form.B3, QAccessible::Description).endsWith("Утверждение № 3."));
    Type(form, "Backspace");
    QCOMPARE(ScreenOf(form), QString("blank-entry screen, Утверждение № 2; focus B3"));
    QCOMPARE(read(form.blankLabel, QAccessible::Name), QString("Утверждение № 2"));
    const QString description = read(form.B3, QAccessible::Description);
    QVERIFY2(description.endsWith("Утверждение № 2."), qPrintable(description));
    QVERIFY2(read(form.Box2, QAccessible::Description).startsWith("Утверждение № 2. "),
             qPrintable(read(form.Box2, QAccessible::Description)));
}

// The keys are named where the answer buttons are, and in Russian; they put nothing on screen.
void tst_Keyboard::theKeysAreNamedAndAddNothingVisible()
{
    Windows windows;
    ui::TtulForm& form = windows.Main();
    const QString hint = form.Box2->toolTip();
    for (const char* named :
         {"1–7", "цифровая клавиатура", "1 — левая «3»", "4 — «0»", "7 — правая «3»", "0 или Delete", "Backspace"})
        QVERIFY2(hint.contains(QString::fromUtf8(named)), named);
    // The box holds the label, the seven buttons and «Нет ответа», nothing more.
    QStringList children;
    for (const QWidget* child : form.Box2->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        children << child->objectName();
    children.sort();
    QCOMPARE(children, (QStringList{"B1", "B2", "B3", "B4", "B5", "B6", "B7", "blankLabel", "noAnswer", "passLab"}));
}

// Supplies main() with a QApplication and runs the slots of the class. The generated file included
// after it is needed because a class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(tst_Keyboard)
#include "tst_keyboard.moc"
