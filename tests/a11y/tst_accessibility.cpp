// What a screen reader finds in the real windows, through Qt's accessibility interfaces: the
// names and descriptions of the scale, the statements as the options' context, the scores of
// the result labels, and answers stored through the accessible actions alone.

#include "osfixtures.h"
#include "platform/controls.h"
#include "questionnaire/answers.h"
#include "questionnaire/content.h"
#include "ui/ansi.h"
#include "ui/spokenscore.h"
#include "uifixtures.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QMenu>
#include <QTest>

#include <array>

using namespace tul;
using namespace tul::testsupport;

namespace {

// Goes through Qt's own query, so the tests read the interface an assistive tool would be given.
// Qt's cache owns the result: callers never delete it, and they ask again instead of storing it.
QAccessibleInterface* Accessible(QObject* object)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
    // qFatal ends the whole test program, so callers can use the result without a null check. A
    // QVERIFY here would only leave this helper, and it cannot be used in a function that returns
    // a value.
    if (!iface)
        qFatal("no accessible interface for %s", qPrintable(object->objectName()));
    return iface;
}

// The text is fetched anew on each call, so two calls around a click show the state before and
// after it.
QString Name(QObject* object) { return Accessible(object)->text(QAccessible::Name); }
QString Description(QObject* object) { return Accessible(object)->text(QAccessible::Description); }

// Puts the options in code order, so code c is at index c - 1. The digits on screen run 3, 2, 1,
// 0, 1, 2, 3 and cannot serve as the index: code 1 shows 3 and code 7 shows 3 as well.
std::array<QAbstractButton*, 7> Options(const ui::TtulForm& form)
{
    return {form.R1, form.R2, form.R3, form.R4, form.R5, form.R6, form.R7};
}

// Same order as Options, so one code picks the matching control in both modes.
std::array<QAbstractButton*, 7> AnswerButtons(const ui::TtulForm& form)
{
    return {form.B1, form.B2, form.B3, form.B4, form.B5, form.B6, form.B7};
}

// item counts from 1, like CurrentItem and Answers. The stored text is Windows-1251 and must be
// decoded before it can be compared with the Unicode strings of the interfaces.
QString Statement(int item, bool left)
{
    return ui::FromWindows1251(left ? Items[item].Left.view() : Items[item].Right.view());
}

// A menu item as a screen reader finds it: a child of its menu's interface, by its caption.
QAccessibleInterface* MenuItem(QAction* item)
{
    // The menu is found through the action's QObject parent, so an action whose parent is not a
    // QMenu gives null, which Activate turns into false.
    auto* menu = qobject_cast<QMenu*>(item->parent());
    if (!menu)
        return nullptr;
    // Matching is by caption: if two items of one menu had the same text, the first would be
    // returned.
    QAccessibleInterface* iface = Accessible(menu);
    for (int i = 0; i < iface->childCount(); ++i)
        if (iface->child(i)->text(QAccessible::Name) == item->text())
            return iface->child(i);
    return nullptr;
}

// Runs the one action a screen reader offers to choose a control: "Toggle" on an option,
// "Press" on a button or a menu item. Returns false if the control offers neither.
bool Activate(QAccessibleInterface* iface)
{
    // A null interface, as MenuItem may return, is accepted here and ends in false, so the
    // caller's QVERIFY reports it rather than a crash.
    QAccessibleActionInterface* actions = iface ? iface->actionInterface() : nullptr;
    if (!actions)
        return false;
    // The names are read at the moment of the call. Qt's buttons offer no action while disabled,
    // so activating one then gives false instead of silently doing nothing.
    const QStringList names = actions->actionNames();
    for (const QString& action :
         {QAccessibleActionInterface::toggleAction(), QAccessibleActionInterface::pressAction()})
        if (names.contains(action)) {
            // True means that the action was requested, not that its effect is already visible: a
            // press may be carried out later from the event loop. That is why callers wait with
            // QTRY_ macros before they read the state.
            actions->doAction(action);
            return true;
        }
    return false;
}

bool Activate(QWidget* control) { return Activate(Accessible(control)); }
// QAction is not a widget, so it needs its own overload, which reaches it through its menu's
// children.
bool Activate(QAction* item) { return Activate(MenuItem(item)); }

// The result labels as a listener hears them.
QStringList SpokenResults(const ui::TtulForm& form)
{
    // The order of the labels is the order of the score lists, total first; SpokenScores builds
    // its list in the same order, so the two can be compared whole.
    QStringList spoken;
    for (QObject* label : {form.ojLab, form.s1Lab, form.s2Lab, form.s3lab, form.s4lab, form.s5lab})
        spoken << Name(label);
    return spoken;
}

// The titles, the same for the first respondent of a run as for every later one.
QStringList SpokenScores(const QStringList& scores)
{
    const QStringList titles{"Осмысленность жизни",   "Цели", "Процесс", "Результат", "Локус-контроль - Я",
                             "Локус-контроль - жизнь"};
    QStringList spoken;
    for (qsizetype i = 0; i < titles.size(); ++i)
        spoken << titles[i] + ": " + scores[i];
    return spoken;
}

}  // namespace

// Most tests build their own Windows fixture and drive the real main window, then compare three
// things: what the accessible interfaces say, what the questionnaire stores in Answers and
// CurrentItem, and what the captions show. Those globals are shared with the application code, so
// a test starts a mode through the menu before it relies on them.
class tst_Accessibility : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void scalePositionsSayWhatTheyMean_data();
    void scalePositionsSayWhatTheyMean();
    void optionsReadTheCurrentItemsStatements();
    void answerButtonsReadTheItemBeingKeyed();
    void actionsStoreTheAnswer_data();
    void actionsStoreTheAnswer();
    void wholeRespondentThroughActionsOnly_data();
    void wholeRespondentThroughActionsOnly();
    void spokenScore_data();
    void spokenScore();
    void windowsAndMemoHaveNames();
    void captionsStayTheDesigns();

private:
    // Held by pointer so that init can create it and cleanup can destroy it around a single run,
    // while the test object itself lives through the whole program.
    std::unique_ptr<ScopedWorkingDirectory> directory_;
};

void tst_Accessibility::init()
{
    // Qt Test calls init before each test function and again before each data row, so no two rows
    // share a working directory object.
    directory_ = std::make_unique<ScopedWorkingDirectory>();
    QVERIFY(directory_->IsValid());
}

// Called after a failed test too, so the directory object is released before the next init makes
// another.
void tst_Accessibility::cleanup() { directory_.reset(); }

void tst_Accessibility::scalePositionsSayWhatTheyMean_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("side");      // the word of the name that says where it leans
    QTest::addColumn<QString>("strength");  // the word of the description that says how strongly
    QTest::addRow("code 1 leans strongly to the left statement") << 1 << "слева"
                                                                 << "полная";
    QTest::addRow("code 2 leans to the left statement") << 2 << "слева"
                                                        << "средняя";
    QTest::addRow("code 3 leans slightly to the left statement") << 3 << "слева"
                                                                 << "слабая";
    QTest::addRow("code 4 holds both statements equally true") << 4 << "оба"
                                                               << "одинаково";
    QTest::addRow("code 5 leans slightly to the right statement") << 5 << "справа"
                                                                  << "слабая";
    QTest::addRow("code 6 leans to the right statement") << 6 << "справа"
                                                         << "средняя";
    QTest::addRow("code 7 leans strongly to the right statement") << 7 << "справа"
                                                                  << "полная";
}

// The option and the answer button of one code read alike: the digit shown above the option
// and on the button first, then the side; the description says the digit, the side and the
// strength. The opposite side's word must not appear, nor another code's digit first.
void tst_Accessibility::scalePositionsSayWhatTheyMean()
{
    QFETCH(int, code);
    QFETCH(QString, side);
    QFETCH(QString, strength);
    Windows windows;
    ui::TtulForm& form = windows.Main();
    // The digits stand in separate static texts, not on the options, whose own text is empty; the
    // expected digit is therefore read from the screen instead of being written here a second
    // time.
    const std::array<QWidget*, 7> digits{form.StaticText1, form.StaticText2, form.StaticText3, form.StaticText4,
                                         form.StaticText5, form.StaticText6, form.StaticText7};
    const QString digit = platform::CaptionOf(digits[code - 1]);
    QAbstractButton* option = Options(form)[code - 1];
    QAbstractButton* button = AnswerButtons(form)[code - 1];
    QCOMPARE(button->text(), digit);

    QCOMPARE(Accessible(option)->role(), QAccessible::RadioButton);
    QCOMPARE(Accessible(button)->role(), QAccessible::Button);
    QCOMPARE(Name(option), Name(button));
    // Only the part before the first colon is compared, because an option may go on with a
    // statement and a button with the number of the item being keyed.
    QCOMPARE(Description(option).section(u':', 0, 0), Description(button).section(u':', 0, 0));

    const QString name = Name(button);
    // The digit alone is ambiguous, so the side has to follow it at once: code 2 must start with
    // "2 слева:", code 6 with "2 справа:". Code 4 leans nowhere and must start with "0:".
    QVERIFY2(name.startsWith(digit + (code == 4 ? ":" : " " + side + ":")), qPrintable(name));
    const QString other = code < 4 ? "справа" : "слева";
    QVERIFY2(!name.contains(other), qPrintable(name));
    const QString statement = code < 4 ? "левое утверждение" : code > 4 ? "правое утверждение" : "оба утверждения";
    QVERIFY2(name.contains(statement), qPrintable(name));

    const QString description = Description(button);
    // The space after the digit is part of the check, so the digit must stand as a word of its
    // own.
    QVERIFY2(description.startsWith("Цифра " + digit + " "), qPrintable(description));
    QVERIFY2(description.contains(strength), qPrintable(description));
    const QString where = code < 4 ? "у левого" : code > 4 ? "у правого" : "посередине";
    QVERIFY2(description.contains(where), qPrintable(description));

    // Seven different names on each row of the scale.
    QSet<QString> names;
    for (QAbstractButton* each : AnswerButtons(form))
        names.insert(Name(each));
    // A set drops duplicates, so two codes with the same name would make the size less than 7.
    QCOMPARE(names.size(), 7);
}

// On every item the options leaning left read the left statement, those leaning right the
// right one, the 0 and the item box both; none still reads the previous item.
void tst_Accessibility::optionsReadTheCurrentItemsStatements()
{
    Windows windows;
    ui::TtulForm& form = windows.Main();
    // Before any item the statements are empty and no context is read.
    QVERIFY(!Description(form.R1).contains("утверждение:"));
    QVERIFY(Description(form.Box1).isEmpty());
    // The menu item opens the instruction, and the Press of next after it brings up item 1; both
    // steps are needed before CurrentItem can be 1.
    QVERIFY(Choose(form.bgntest));
    QVERIFY(Press(form.next));
    for (int item = 1; item <= 20; ++item) {
        QCOMPARE(CurrentItem, item);
        const QString left = Statement(item, true), right = Statement(item, false);
        for (int code = 1; code <= 7; ++code) {
            const QString description = Description(Options(form)[code - 1]);
            // Code 4 meets both conditions and so must hold both statements; codes 1 to 3 must
            // hold the left one only, codes 5 to 7 the right one only.
            QCOMPARE(description.contains(left), code <= 4);
            QCOMPARE(description.contains(right), code >= 4);
            // Item 1 has no predecessor to check for. From item 2 on, this catches a description
            // that was extended instead of replaced.
            if (item > 1) {
                QVERIFY(!description.contains(Statement(item - 1, true)));
                QVERIFY(!description.contains(Statement(item - 1, false)));
            }
        }
        // Takes the button's first sentence, up to its first full stop, and expects the option to
        // say the same before the statement, so the wording of the scale is not repeated in this
        // test.
        QCOMPARE(Description(form.R1), Description(form.B1).section(u'.', 0, 0) + ". Левое утверждение: " + left);
        QCOMPARE(Description(form.Box1), "Слева: " + left + " Справа: " + right);
        QCOMPARE(Name(form.Box1), QString("Пара утверждений"));
        // next3 stays disabled until an option is chosen, so an answer has to come first. Which
        // code is chosen does not matter here.
        QVERIFY(Press(form.R4));
        QVERIFY(Press(form.next3));
    }
}

void tst_Accessibility::answerButtonsReadTheItemBeingKeyed()
{
    Windows windows;
    ui::TtulForm& form = windows.Main();
    QVERIFY(Choose(form.blank));
    for (int item = 1; item <= 20; ++item) {
        const QString keyed = "Утверждение № " + QString::number(item) + ".";
        // The box, which has the focus as an item comes up, reads the item first, then the keys.
        QVERIFY2(Description(form.Box2).startsWith(keyed + " Клавиши 1–7"), qPrintable(Description(form.Box2)));
        QVERIFY(Description(form.Box2).contains("0 или Delete — нет ответа"));
        QCOMPARE(Name(form.blankLabel), keyed.chopped(1));
        for (QAbstractButton* button : AnswerButtons(form))
            QVERIFY2(Description(button).endsWith(" " + keyed), qPrintable(Description(button)));
        QVERIFY(PressAnswerButtons(form, {item % 7 + 1}));
    }
    QVERIFY(Press(form.next1));
    QVERIFY(Description(form.Box2).startsWith("Утверждение № 1. "));
}

void tst_Accessibility::actionsStoreTheAnswer_data()
{
    QTest::addColumn<bool>("onScreen");
    QTest::addColumn<int>("code");
    // The two ends and the middle of the scale, each in both modes, which makes six rows.
    for (int code : {1, 4, 7}) {
        QTest::addRow("toggling option %d stores code %d", code, code) << true << code;
        QTest::addRow("pressing answer button %d stores code %d", code, code) << false << code;
    }
}

void tst_Accessibility::actionsStoreTheAnswer()
{
    QFETCH(bool, onScreen);
    QFETCH(int, code);
    Windows windows;
    ui::TtulForm& form = windows.Main();
    if (onScreen) {
        QVERIFY(Activate(form.bgntest));
        QVERIFY(form.Memo1->isVisible());
        QVERIFY(Activate(form.next));
        QTRY_VERIFY(form.Box1->isVisible());
        // Without an answer the way forward is closed, and a screen reader must be able to hear
        // that from the state.
        QVERIFY(Accessible(form.next3)->state().disabled);
        QAbstractButton* option = Options(form)[code - 1];
        QVERIFY(!Accessible(option)->state().checked);
        QVERIFY(Activate(option));
        // Waits for the stored answer first; the checks of the checked and disabled states below
        // rely on the click having been handled.
        QTRY_COMPARE(Answers[1], code);
        QVERIFY(Accessible(option)->state().checked);
        QVERIFY(!Accessible(form.next3)->state().disabled);
        QCOMPARE(QApplication::focusWidget(), option);  // where a following Tab starts
        QVERIFY(Activate(form.next3));
        QTRY_COMPARE(CurrentItem, 2);
        // The option chosen for item 1 must not look chosen on item 2, and next3 must be closed
        // again until item 2 is answered.
        QVERIFY(!Accessible(option)->state().checked);
        QVERIFY(Accessible(form.next3)->state().disabled);
    } else {
        QVERIFY(Activate(form.blank));
        QVERIFY(Activate(AnswerButtons(form)[code - 1]));
        // Blank entry has no confirming button: the press stores the answer and advances. Once
        // CurrentItem is 2, Answers[1] can be compared without waiting.
        QTRY_COMPARE(CurrentItem, 2);
        QCOMPARE(Answers[1], code);
        QCOMPARE(Name(form.blankLabel), QString("Утверждение № 2"));
    }
    // 0 marks an item without an answer. One action must fill one entry, so items 2 to 20 are
    // still 0 in both modes.
    for (int item = 2; item <= 20; ++item)
        QCOMPARE(Answers[item], 0);
}

void tst_Accessibility::wholeRespondentThroughActionsOnly_data()
{
    QTest::addColumn<bool>("onScreen");
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QStringList>("scores");
    // Worked out by hand: reversed items (2, 5, 6, 7, 10, 13, 14, 15, 18, 19, 20) key to 8 - code.
    const QString climbing = "13572461357246135724";
    // The total is the sum of the keyed values: item 1 keeps its 1, item 2 is reversed from 3 to
    // 5, and all twenty add up to 78. The other five scores add up to 99, so they are not a split
    // of the total.
    const QStringList climbingScores{"78", "24", "24", "13", "17", "21"};
    const QString mixed = "77123456712345671234";
    const QStringList mixedScores{"80", "24", "25", "27", "21", "26"};
    QTest::addRow("on screen, a climbing sheet") << true << climbing << climbingScores;
    QTest::addRow("on screen, a mixed sheet") << true << mixed << mixedScores;
    QTest::addRow("blank entry, a climbing sheet") << false << climbing << climbingScores;
    QTest::addRow("blank entry, a mixed sheet") << false << mixed << mixedScores;
}

// Everything through the accessible actions, the scores read back from the result labels'
// names; then a second respondent, whose scores stand behind the placeholders and read alike.
void tst_Accessibility::wholeRespondentThroughActionsOnly()
{
    QFETCH(bool, onScreen);
    QFETCH(QString, sheet);
    QFETCH(QStringList, scores);
    Windows windows;
    ui::TtulForm& form = windows.Main();
    QVERIFY(Activate(onScreen ? form.bgntest : form.blank));
    for (int round = 0; round < 2; ++round) {
        if (onScreen) {
            QVERIFY(Activate(form.next));
            QTRY_COMPARE(CurrentItem, 1);
        }
        for (int item = 1; item <= 20; ++item) {
            const int code = sheet[item - 1].digitValue();
            if (onScreen) {
                QVERIFY(Activate(Options(form)[code - 1]));
                QTRY_COMPARE(Answers[item], code);
                QVERIFY(Activate(form.next3));
            } else {
                QVERIFY(Activate(AnswerButtons(form)[code - 1]));
            }
            if (item < 20)
                QTRY_COMPARE(CurrentItem, item + 1);
        }
        QTRY_VERIFY(form.Box3->isVisible());
        QTRY_COMPARE(SpokenResults(form), SpokenScores(scores));
        QCOMPARE(ResultCaptions(form), CaptionsWithScores(scores, round == 1));
        QVERIFY(Activate(onScreen ? form.next : form.next1));
        QTRY_VERIFY(form.Box3->isHidden());
        // The placeholders read as bare titles, not as a row of underscores.
        QCOMPARE(SpokenResults(form).first(), QString("Осмысленность жизни"));
    }
}

void tst_Accessibility::spokenScore_data()
{
    // The rows fix the rule for a caption: the run of spaces or underscores between title and
    // score becomes a colon and one space, and with no score the padding is dropped and no colon
    // is added. Hyphens inside a title stay.
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("spoken");
    QTest::addRow("a design caption padded with spaces, then a score") << "Цели" + QString(32, u' ') + " 26"
                                                                       << "Цели: 26";
    QTest::addRow("a placeholder, then a score") << "Результат ________________ 7"
                                                 << "Результат: 7";
    QTest::addRow("the total behind its placeholder") << "Осмысленность жизни ______  140"
                                                      << "Осмысленность жизни: 140";
    QTest::addRow("the first respondent's total") << "Осмысленность жизни 95"
                                                  << "Осмысленность жизни: 95";
    QTest::addRow("hyphens of the title are kept") << "Локус-контроль - Я ______ 16"
                                                   << "Локус-контроль - Я: 16";
    QTest::addRow("a design caption without a score") << "Локус контроль - жизнь "
                                                      << "Локус контроль - жизнь";
    QTest::addRow("a placeholder without a score") << "Цели ____________________"
                                                   << "Цели";
    QTest::addRow("a bare title") << "Осмысленность жизни"
                                  << "Осмысленность жизни";
    QTest::addRow("nothing") << ""
                             << "";
}

void tst_Accessibility::spokenScore()
{
    QFETCH(QString, caption);
    QFETCH(QString, spoken);
    QCOMPARE(ui::SpokenScore(caption), spoken);
}

void tst_Accessibility::windowsAndMemoHaveNames()
{
    Windows windows;
    ui::TtulForm& form = windows.Main();
    QCOMPARE(Name(&form), QString("Тест тулографии"));
    QVERIFY(Description(&form).contains("Тест"));
    QCOMPARE(Name(&windows.About()), QString("О программе Тест ТУЛ"));
    QVERIFY(!Description(&windows.About()).isEmpty());
    QCOMPARE(Name(windows.About().ProgramIcon), QString("Логотип программы"));

    // The memo's text box is what is read, and it alone carries the name.
    QTextEdit* memo = form.Memo1->TextBox();
    QCOMPARE(Name(memo), QString("Инструкция"));
    QVERIFY(Name(form.Memo1).isEmpty());
    QCOMPARE(Accessible(memo)->role(), QAccessible::EditableText);
    QVERIFY(Accessible(memo)->state().readOnly);
    QAccessibleTextInterface* text = Accessible(memo)->textInterface();
    QVERIFY(text);
    QCOMPARE(text->text(0, text->characterCount()), form.Memo1->Lines());
    QVERIFY(text->text(0, text->characterCount()).startsWith("Инструкция\n"));

    QCOMPARE(Name(form.Box3), QString("Результаты теста"));
    QCOMPARE(Name(form.Box2), form.Box2->title());
    for (QObject* button : {form.next, form.next3}) {
        QCOMPARE(Name(button), QString("Продолжить"));
        QVERIFY(!Description(button).isEmpty());
    }
    QCOMPARE(Name(form.next1), QString("Следующий испытуемый"));
    QCOMPARE(SpokenResults(form), (QStringList{"Осмысленность жизни", "Цели", "Процесс", "Результат",
                                               "Локус-контроль - Я", "Локус-контроль - жизнь"}));
}

// The spoken names live beside the captions: what the screen shows is the design's.
void tst_Accessibility::captionsStayTheDesigns()
{
    Windows windows;
    ui::TtulForm& form = windows.Main();
    // The options show no text of their own, so a name put into the caption to help a screen
    // reader would fail here.
    for (QAbstractButton* option : Options(form))
        QCOMPARE(option->text(), QString());
    const QStringList digits{"3", "2", "1", "0", "1", "2", "3"};
    for (int i = 0; i < 7; ++i)
        QCOMPARE(AnswerButtons(form)[i]->text(), digits[i]);
    QCOMPARE(form.Box1->title(), QString());
    QCOMPARE(ResultCaptions(form), DesignCaptions());
    QVERIFY(Choose(form.blank));
    QVERIFY(PressAnswerButtons(form, Sheet("44444444444444444444")));
    // Code 4 reverses to 8 - 4 = 4, so all twenty items count 4 and the total is 80 whichever
    // items are reversed.
    QCOMPARE(ResultCaptions(form), CaptionsWithScores({"80", "24", "24", "20", "16", "24"}, false));
}

// QTEST_MAIN creates the application object that the windows need. The class with Q_OBJECT is
// declared in a source file, so its moc output has to be included after it.
QTEST_MAIN(tst_Accessibility)
#include "tst_accessibility.moc"
