// The real windows driven by the keyboard: where the focus goes when a screen changes, Enter
// and Space on the focused button, and whole sheets and respondents with keys alone (the
// options of an item excepted: an option is a tab stop only once it is selected).
// Keys go in as the window system delivers them, to the window that has the keyboard; each
// run prints its keystrokes and the screens they lead to.

#include "osfixtures.h"
#include "platform/binding.h"
#include "platform/controls.h"
#include "questionnaire/answers.h"
#include "ui/spokenscore.h"
#include "uifixtures.h"

#include <QMenu>
#include <QTest>
#include <QWindow>

#include <array>

using namespace tul;
using namespace tul::testsupport;

namespace {

std::array<QAbstractButton*, 7> Options(const ui::TtulForm& form)
{
    return {form.R1, form.R2, form.R3, form.R4, form.R5, form.R6, form.R7};
}

std::array<QAbstractButton*, 7> AnswerButtons(const ui::TtulForm& form)
{
    return {form.B1, form.B2, form.B3, form.B4, form.B5, form.B6, form.B7};
}

QString FocusName()
{
    const QWidget* focused = QApplication::focusWidget();
    return focused ? focused->objectName() : QString("none");
}

// The screen as a person sees it, and where the keyboard is.
QString ScreenOf(const ui::TtulForm& form)
{
    QString screen;
    if (form.isHidden()) {
        return "the window is closed";
    } else if (form.Box2->isVisible()) {
        screen = "blank-entry screen, " + form.blankLabel->Caption();
    } else if (form.Box1->isVisible()) {
        screen = "item screen, item " + QString::number(CurrentItem);
        for (int code = 1; code <= 7; ++code)
            if (Options(form)[code - 1]->isChecked())
                screen += ", option " + QString::number(code) + " selected";
    } else if (form.Memo1->isVisible()) {
        screen = "instruction screen";
    } else if (form.Box3->isVisible()) {
        QStringList scores;
        for (const platform::Label* label : {form.ojLab, form.s1Lab, form.s2Lab, form.s3lab, form.s4lab, form.s5lab})
            scores << ui::SpokenScore(label->Caption());
        screen = "results screen (" + scores.join(", ") + ")";
    } else {
        screen = "start screen";
    }
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
        screen += QString(", menu «%1» open at «%2»")
                      .arg(menu->title(), menu->activeAction() ? menu->activeAction()->text() : QString());
    return screen + "; focus " + FocusName();
}

Qt::Key KeyNamed(const QString& name)
{
    static const QHash<QString, Qt::Key> keys{
        {"F10", Qt::Key_F10},     {"Alt", Qt::Key_Alt},     {"Down", Qt::Key_Down},     {"Up", Qt::Key_Up},
        {"Left", Qt::Key_Left},   {"Right", Qt::Key_Right}, {"Tab", Qt::Key_Tab},       {"Return", Qt::Key_Return},
        {"Enter", Qt::Key_Enter}, {"Space", Qt::Key_Space}, {"Escape", Qt::Key_Escape},
    };
    if (!keys.contains(name))
        qFatal("no key named %s", qPrintable(name));
    return keys.value(name);
}

// Types the keys named, one after another, to the window that has the keyboard, and prints
// them with the screen they lead to. "Shift+Tab" holds Shift; "Right*3" presses Right three times.
void Type(const ui::TtulForm& form, const QString& keys)
{
    for (const QString& stroke : keys.split(u' ', Qt::SkipEmptyParts)) {
        const QString name = stroke.section(u'*', 0, 0);
        const int times = stroke.contains(u'*') ? stroke.section(u'*', 1).toInt() : 1;
        Qt::KeyboardModifiers modifiers;
        QString key = name;
        if (key.startsWith("Shift+")) {
            modifiers |= Qt::ShiftModifier;
            key = key.mid(6);
        }
        const Qt::Key code = KeyNamed(key);
        if (code == Qt::Key_Alt)
            modifiers |= Qt::AltModifier;  // the window system reports Alt held while it is down
        if (code == Qt::Key_Enter)
            modifiers |= Qt::KeypadModifier;
        for (int i = 0; i < times; ++i) {
            QWindow* window = QGuiApplication::focusWindow() ? QGuiApplication::focusWindow() : form.windowHandle();
            QTest::keyClick(window, code, modifiers);
        }
    }
    qInfo().noquote() << "keys" << keys.leftJustified(22) << "->" << ScreenOf(form);
}

// From the focused answer button to the one of this code: arrows or Tab, as the row says.
QString MoveTo(const ui::TtulForm& form, int code, bool arrows)
{
    int from = 0;
    for (int i = 0; i < 7; ++i)
        if (AnswerButtons(form)[i]->hasFocus())
            from = i + 1;
    if (from == 0)
        return "Tab";  // not on the row: should not happen, and the test will say so
    if (code == from)
        return {};
    const int steps = std::abs(code - from);
    const QString key = arrows ? (code > from ? "Right" : "Left") : (code > from ? "Tab" : "Shift+Tab");
    return steps == 1 ? key : key + "*" + QString::number(steps);
}

QStringList SpokenResults(const QStringList& scores, bool afterPlaceholders)
{
    const QStringList titles{"Осмысленность жизни",
                             "Цели",
                             "Процесс",
                             "Результат",
                             "Локус-контроль - Я",
                             afterPlaceholders ? "Локус-контроль - жизнь" : "Локус контроль - жизнь"};
    QStringList spoken;
    for (qsizetype i = 0; i < titles.size(); ++i)
        spoken << titles[i] + ": " + scores[i];
    return spoken;
}

QString ResultsScreen(const QStringList& scores, bool afterPlaceholders, const QString& focus)
{
    return "results screen (" + SpokenResults(scores, afterPlaceholders).join(", ") + "); focus " + focus;
}

}  // namespace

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
    void wholeRespondentWithKeysOutsideTheOptions_data();
    void wholeRespondentWithKeysOutsideTheOptions();

private:
    std::unique_ptr<ScopedWorkingDirectory> directory_;
};

void tst_Keyboard::init()
{
    directory_ = std::make_unique<ScopedWorkingDirectory>();
    QVERIFY(directory_->IsValid());
}

void tst_Keyboard::cleanup() { directory_.reset(); }

void tst_Keyboard::focusFollowsTheScreen_data()
{
    // menu:<item> chooses a menu item; <control> clicks it with the mouse, <control>*n n times;
    // sheet:<codes> answers one item on screen per code (option, then "Продолжить")
    QTest::addColumn<QString>("actions");
    QTest::addColumn<QString>("focus");
    QTest::addRow("the start screen has no control to focus") << ""
                                                              << "none";
    QTest::addRow("Ввод с бланков focuses the first answer button") << "menu:blank"
                                                                    << "B1";
    QTest::addRow("a press keeps the focus on its answer button") << "menu:blank B5"
                                                                  << "B5";
    QTest::addRow("the last press of a sheet focuses Следующий испытуемый") << "menu:blank B4*20"
                                                                            << "next1";
    QTest::addRow("the next sheet focuses the first answer button") << "menu:blank B4*20 next1"
                                                                    << "B1";
    QTest::addRow("Выполнить focuses the instruction") << "menu:bgntest"
                                                       << "Memo1";
    QTest::addRow("the first item with nothing chosen leaves no control focused") << "menu:bgntest next"
                                                                                  << "none";
    QTest::addRow("a chosen option keeps the focus") << "menu:bgntest next R3"
                                                     << "R3";
    QTest::addRow("the next item with nothing chosen leaves no control focused") << "menu:bgntest next R3 next3"
                                                                                 << "none";
    QTest::addRow("the results focus Продолжить") << "menu:bgntest next sheet:44444444444444444444"
                                                  << "next";
    QTest::addRow("the next respondent's instruction keeps Продолжить")
        << "menu:bgntest next sheet:44444444444444444444 next"
        << "next";
    QTest::addRow("the about window leaves the main window's focus alone") << "menu:blank B3 menu:about"
                                                                           << "B3";
}

void tst_Keyboard::focusFollowsTheScreen()
{
    QFETCH(QString, actions);
    QFETCH(QString, focus);
    Windows windows;
    ui::TtulForm& form = windows.Main();
    for (const QString& action : actions.split(u' ', Qt::SkipEmptyParts)) {
        if (action.startsWith("menu:")) {
            QVERIFY(Choose(form.findChild<QAction*>(action.mid(5))));
        } else if (action.startsWith("sheet:")) {
            QVERIFY(AnswerOnScreen(form, Sheet(action.mid(6))));
        } else {
            auto* control = form.findChild<QAbstractButton*>(action.section(u'*', 0, 0));
            const int times = action.contains(u'*') ? action.section(u'*', 1).toInt() : 1;
            for (int i = 0; i < times; ++i)
                QVERIFY2(Press(control), qPrintable(action));
        }
    }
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
    QTest::addRow("Space after the last answer of a sheet starts the next sheet")
        << "blank"
        << "Space*20 Space"
        << "blank-entry screen, Утверждение № 1; focus B1";
    QTest::addRow("Return after the last answer of a sheet starts the next sheet")
        << "blank"
        << "Return*20 Return"
        << "blank-entry screen, Утверждение № 1; focus B1";
    QTest::addRow("Return on the instruction presses no button") << "bgntest"
                                                                 << "Return"
                                                                 << "instruction screen; focus Memo1";
    QTest::addRow("Return on the first item presses nothing hidden") << "bgntest"
                                                                     << "Tab Return Return Space"
                                                                     << "item screen, item 1; focus none";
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
    if (menu == "blank") {
        QCOMPARE(ResultCaptions(form), PlaceholderCaptions());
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
    QWidget window;
    auto* button = new platform::Button(&window);
    button->setText("3");
    int counted = 0;
    platform::OnClick(button, [&counted] { ++counted; });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    button->setFocus();
    QTRY_VERIFY(button->hasFocus());

    QWindow* handle = window.windowHandle();
    QTest::keyPress(handle, static_cast<Qt::Key>(key), modifiers);
    for (int i = 0; i < repeats; ++i) {
        QKeyEvent repeat(QEvent::KeyPress, key, modifiers, QString(), true);
        QApplication::sendEvent(button, &repeat);
    }
    QTest::keyRelease(handle, static_cast<Qt::Key>(key), modifiers);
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
    QTest::addRow("the menu by F10, arrows between the buttons, Return presses")
        << "F10 Down Down Return" << true << "Return"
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
    QCOMPARE(ScreenOf(form), QString("blank-entry screen, Утверждение № 1; focus B1"));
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
        QCOMPARE(ScreenOf(form), ResultsScreen(scores, round == 1, "next1"));
        QCOMPARE(ResultCaptions(form), CaptionsWithScores(scores, round == 1));
        Type(form, press);
        QCOMPARE(ScreenOf(form), QString("blank-entry screen, Утверждение № 1; focus B1"));
    }
    // "Выполнить" is hidden and "Ввод с бланков" greyed: Down reaches "Выход" first.
    Type(form, menuKeys.section(u' ', 0, 1));
    QVERIFY(ScreenOf(form).contains("menu «Тест» open at «Выход»"));
    Type(form, "Return");
    QCOMPARE(ScreenOf(form), QString("the window is closed"));
}

void tst_Keyboard::wholeRespondentWithKeysOutsideTheOptions_data()
{
    QTest::addColumn<QString>("menuKeys");
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QStringList>("scores");
    QTest::addRow("the menu by F10") << "F10 Down Return"
                                     << "13572461357246135724" << QStringList{"78", "24", "24", "13", "17", "21"};
    QTest::addRow("the menu by Alt") << "Alt Down Return"
                                     << "77123456712345671234" << QStringList{"80", "24", "25", "27", "21", "26"};
}

// On-screen mode: every screen by keys, each item's option chosen with the mouse, as the
// options are no tab stops until one is selected.
void tst_Keyboard::wholeRespondentWithKeysOutsideTheOptions()
{
    QFETCH(QString, menuKeys);
    QFETCH(QString, sheet);
    QFETCH(QStringList, scores);
    Windows windows;
    ui::TtulForm& form = windows.Main();
    qInfo().noquote() << "start:" << ScreenOf(form);
    Type(form, menuKeys);
    QCOMPARE(ScreenOf(form), QString("instruction screen; focus Memo1"));
    for (int round = 0; round < 2; ++round) {
        Type(form, round == 0 ? "Tab Return" : "Return");
        QCOMPARE(ScreenOf(form), QString("item screen, item 1; focus none"));
        for (int item = 1; item <= 20; ++item) {
            const int code = sheet[item - 1].digitValue();
            QVERIFY(Press(Options(form)[code - 1]));
            qInfo().noquote() << "mouse on option" << code << "->" << ScreenOf(form);
            QCOMPARE(ScreenOf(form),
                     QString("item screen, item %1, option %2 selected; focus R%2").arg(item).arg(code));
            Type(form, "Tab Return");
            if (item < 20)
                QCOMPARE(ScreenOf(form), QString("item screen, item %1; focus none").arg(item + 1));
        }
        QCOMPARE(ScreenOf(form), ResultsScreen(scores, round == 1, "next"));
        QCOMPARE(ResultCaptions(form), CaptionsWithScores(scores, round == 1));
        Type(form, "Return");
        QCOMPARE(ScreenOf(form), QString("instruction screen; focus next"));
    }
    // "Выполнить" is greyed and "Ввод с бланков" hidden: Down reaches "Выход" first.
    Type(form, menuKeys.section(u' ', 0, 1));
    QVERIFY(ScreenOf(form).contains("menu «Тест» open at «Выход»"));
    Type(form, "Return");
    QCOMPARE(ScreenOf(form), QString("the window is closed"));
}

QTEST_MAIN(tst_Keyboard)
#include "tst_keyboard.moc"
