// On-screen mode through the real widgets: the instruction, twenty items answered with the
// options and "Продолжить", the results, and the next respondent.

#include "questionnaire/answers.h"
#include "questionnaire/content.h"
#include "system.h"
#include "ui/ansi.h"
#include "uifixtures.h"
#include "workdir.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QWindow>

using namespace tul;
using namespace tul::testsupport;

namespace {

// A mixed sheet and its scores, worked out by hand: reversed items key to 8 - code.
const QString MixedSheet = "52634172536425173624";
QStringList MixedOnDesignCaptions() { return CaptionsWithScores({"92", "26", "24", "20", "25", "23"}, false); }
QStringList AllFoursOnPlaceholders() { return CaptionsWithScores({"80", "24", "24", "20", "16", "24"}, true); }

QList<QAbstractButton*> Options(const ui::TtulForm& form)
{
    return {form.R1, form.R2, form.R3, form.R4, form.R5, form.R6, form.R7};
}

int SelectedOption(const ui::TtulForm& form)
{
    const auto options = Options(form);
    for (int i = 0; i < options.size(); ++i)
        if (options[i]->isChecked())
            return i + 1;
    return 0;
}

void VerifyInstructionScreen(const ui::TtulForm& form)
{
    QVERIFY(!form.bgntest->isEnabled());
    QVERIFY(form.bgntest->isVisible());
    QVERIFY(!form.blank->isVisible());
    QVERIFY(form.Memo1->isVisible());
    QCOMPARE(form.Memo1->pos(), QPoint(40, 10));
    QVERIFY(form.next->isVisible());
    QCOMPARE(form.next->pos(), QPoint(188, 150));
    for (QWidget* gone :
         {static_cast<QWidget*>(form.Box1), static_cast<QWidget*>(form.Box2), static_cast<QWidget*>(form.Box3),
          static_cast<QWidget*>(form.next1), static_cast<QWidget*>(form.next3)})
        QVERIFY2(gone->isHidden(), qPrintable(gone->objectName()));
    QCOMPARE(form.OuterWidth(), 450);
    QCOMPARE(form.OuterHeight(), 250);
}

void VerifyItemScreen(const ui::TtulForm& form, int item)
{
    QCOMPARE(CurrentItem, item);
    QVERIFY(form.Box1->isVisible());
    QCOMPARE(form.Box1->geometry(), QRect(10, 25, 420, 140));
    QVERIFY(form.Memo1->isHidden());
    QVERIFY(form.next->isHidden());
    QVERIFY(form.next3->isVisible());
    QCOMPARE(form.next3->pos(), QPoint(188, 200));
    QCOMPARE(form.OuterHeight(), 300);
    QCOMPARE(form.OuterWidth(), 450);
    QCOMPARE(form.Lableft->Caption(), ui::FromWindows1251(Items[item].Left.view()));
    QCOMPARE(form.Labright->Caption(), ui::FromWindows1251(Items[item].Right.view()));
    QCOMPARE(SelectedOption(form), 0);
    QVERIFY(!form.next3->isEnabled());
}

}  // namespace

class tst_OnScreen : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void wholeRespondentThenTheNext();
    void optionEvents_data();
    void optionEvents();
    void noAnswerIsStoredOutsideTheItems_data();
    void noAnswerIsStoredOutsideTheItems();
    void statementsFitTheirLabels();
    void instructionFollowsTheWindowWidth();
    void nextOnTheInstructionActsOnOneScreenOnly();
    void theResultsButtonTakesKeysOnlyOnceSeen();
    void tabOrderOnEachScreen();
    void failedReportStepCanBeTriedAgain();
    void repeatedFailuresLeakNoDescriptors();

private:
    std::unique_ptr<ScopedWorkingDirectory> directory_;
};

void tst_OnScreen::init()
{
    directory_ = std::make_unique<ScopedWorkingDirectory>();
    QVERIFY(directory_->IsValid());
}

void tst_OnScreen::cleanup() { directory_.reset(); }

void tst_OnScreen::wholeRespondentThenTheNext()
{
    Windows windows;
    ui::TtulForm& form = windows.Main();
    QVERIFY(Choose(form.bgntest));
    VerifyInstructionScreen(form);
    QVERIFY(!Choose(form.blank));  // gone for the rest of the run
    QVERIFY(!Choose(form.bgntest));

    QVERIFY(Press(form.next));
    // What the respondent reads first, known here without the program's decoder.
    QCOMPARE(form.Lableft->Caption(), QString("Чаще всего я чувствую скуку и вялость."));
    const QList<int> sheet = Sheet(MixedSheet);
    for (int item = 1; item <= 20; ++item) {
        VerifyItemScreen(form, item);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(Press(Options(form)[sheet[item - 1] - 1]));
        QVERIFY(form.next3->isEnabled());
        QCOMPARE(Answers[item], sheet[item - 1]);
        QVERIFY(Press(form.next3));
    }

    // The results of the first respondent stand after the design captions.
    QCOMPARE(ResultCaptions(form), MixedOnDesignCaptions());
    QVERIFY(form.Box3->isVisible());
    QCOMPARE(form.Box3->pos(), QPoint(40, 8));
    QVERIFY(form.Box1->isHidden());
    QVERIFY(form.next3->isHidden());
    QVERIFY(form.next->isVisible());
    QCOMPARE(form.next->pos(), QPoint(186, 160));
    QVERIFY(form.next1->isHidden());
    QCOMPARE(form.next1->pos(), QPoint(145, 160));
    QCOMPARE(form.OuterHeight(), 250);
    QCOMPARE(form.OuterWidth(), 450);
    QTRY_COMPARE(form.frameGeometry().size(), QSize(450, 250));
    QCOMPARE(CurrentItem, 20);
    QCOMPARE(Answers[1], 5);  // not reversed: as stored
    QCOMPARE(Answers[2], 6);  // reversed, stored 2: keyed 8 - 2

    QVERIFY(Press(form.next));
    VerifyInstructionScreen(form);
    QCOMPARE(ResultCaptions(form), PlaceholderCaptions());
    for (int item = 1; item <= 20; ++item)
        QCOMPARE(Answers[item], 0);
    QCOMPARE(CurrentItem, 20);  // until the instruction's "Продолжить"

    QVERIFY(Press(form.next));
    VerifyItemScreen(form, 1);
    QVERIFY(AnswerOnScreen(form, Sheet("44444444444444444444")));
    QCOMPARE(ResultCaptions(form), AllFoursOnPlaceholders());
    QCOMPARE(form.ojLab->Caption(), QString("Осмысленность жизни ______  80"));  // two spaces before the total
}

void tst_OnScreen::optionEvents_data()
{
    // c<k>: click option k; k<key>: an arrow key on the focused option;
    // z: forget the stored code, to see whether a later event stores again
    QTest::addColumn<QString>("actions");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("selected");
    QTest::addColumn<bool>("next3Enabled");
    QTest::addRow("nothing selected yet") << "" << 0 << 0 << false;
    QTest::addRow("option 3 then option 6 stores 6") << "c3 c6" << 6 << 6 << true;
    QTest::addRow("a click on the selected option stores nothing") << "c3 z c3" << 0 << 3 << true;
    QTest::addRow("the right arrow moves on and stores") << "c3 kRight" << 4 << 4 << true;
    QTest::addRow("the left arrow moves back and stores") << "c3 kLeft kLeft" << 1 << 1 << true;
    QTest::addRow("each end option stores its own code") << "c1 c7" << 7 << 7 << true;
}

void tst_OnScreen::optionEvents()
{
    QFETCH(QString, actions);
    QFETCH(int, stored);
    QFETCH(int, selected);
    QFETCH(bool, next3Enabled);
    Windows windows;
    ui::TtulForm& form = windows.Main();
    QVERIFY(Choose(form.bgntest));
    QVERIFY(Press(form.next));
    for (const QString& action : actions.split(u' ', Qt::SkipEmptyParts)) {
        if (action[0] == u'c') {
            QVERIFY(Press(Options(form)[action.mid(1).toInt() - 1]));
        } else if (action == "z") {
            Answers[CurrentItem] = 0;
        } else {
            QWidget* focused = QApplication::focusWidget();
            QVERIFY(focused);
            QTest::keyClick(focused, action == "kRight" ? Qt::Key_Right : Qt::Key_Left);
        }
    }
    QCOMPARE(Answers[1], stored);
    QCOMPARE(SelectedOption(form), selected);
    QCOMPARE(form.next3->isEnabled(), next3Enabled);
    for (int item = 2; item <= 20; ++item)
        QCOMPARE(Answers[item], 0);

    // Moving on clears the options without storing anything for the next item.
    if (next3Enabled) {
        QVERIFY(Press(form.next3));
        QCOMPARE(SelectedOption(form), 0);
        QCOMPARE(Answers[2], 0);
        QVERIFY(!form.next3->isEnabled());
    }
}

void tst_OnScreen::noAnswerIsStoredOutsideTheItems_data()
{
    QTest::addColumn<int>("currentItem");
    QTest::addRow("before the first item") << 0;
    QTest::addRow("past the last item") << 21;
}

// The options are out of reach then; selected by code all the same, the checked store
// refuses the number and the error is reported rather than written next to the store.
void tst_OnScreen::noAnswerIsStoredOutsideTheItems()
{
    QFETCH(int, currentItem);
    Windows windows;
    ui::TtulForm& form = windows.Main();
    const AnswerSheet before = Answers;
    CurrentItem = static_cast<std::uint8_t>(currentItem);
    DialogCatcher dialogs;
    form.R3->setChecked(true);
    QCOMPARE(Answers, before);
    QCOMPARE(dialogs.Seen().size(), std::size_t(1));
    QVERIFY(dialogs.Seen().front().text.contains("outside 1 to 20"));
}

// The labels wrap and centre the statements inside a fixed box: every statement must fit,
// in lines and in the longest word.
void tst_OnScreen::statementsFitTheirLabels()
{
    Windows windows;
    ui::TtulForm& form = windows.Main();
    for (int item = 1; item <= 20; ++item) {
        for (platform::Label* label : {form.Lableft, form.Labright}) {
            const QString text =
                ui::FromWindows1251(label == form.Lableft ? Items[item].Left.view() : Items[item].Right.view());
            label->SetCaption(text);
            const QRect needed = label->fontMetrics().boundingRect(QRect(0, 0, label->width(), 1000),
                                                                   Qt::TextWordWrap | Qt::AlignHCenter, text);
            QVERIFY2(needed.width() <= label->width() && needed.height() <= label->height(),
                     qPrintable(QString("item %1 needs %2 x %3").arg(item).arg(needed.width()).arg(needed.height())));
        }
    }
}

void tst_OnScreen::instructionFollowsTheWindowWidth()
{
    Windows windows;
    ui::TtulForm& form = windows.Main();
    const QMargins frame = form.windowHandle()->frameMargins();
    form.resize(300 - frame.left() - frame.right(), form.height());  // the user drags the frame
    QTRY_COMPARE(form.OuterWidth(), 300);
    QVERIFY(Choose(form.bgntest));
    QCOMPARE(form.Memo1->pos(), QPoint(-34, 10));  // (300 - 369) div 2, truncated toward zero
}

void tst_OnScreen::nextOnTheInstructionActsOnOneScreenOnly()
{
    Windows windows;
    ui::TtulForm& form = windows.Main();
    QVERIFY(Choose(form.bgntest));
    QVERIFY(Press(form.next));
    VerifyItemScreen(form, 1);  // not straight through to a second instruction
    QVERIFY(form.Box3->isHidden());
}

// A key typed ahead does not go on past the scores: for half a second after they come up, Return
// and Space on «Продолжить» do nothing. A click goes on at once, and the instruction it leads to,
// with the same button, takes its keys at once: the hold was for the results.
void tst_OnScreen::theResultsButtonTakesKeysOnlyOnceSeen()
{
    Windows windows;
    ui::TtulForm& form = windows.Main();
    QVERIFY(Choose(form.bgntest));
    QVERIFY(Press(form.next));
    QVERIFY(AnswerOnScreen(form, QList<int>(20, 4)));
    QVERIFY(form.Box3->isVisible());
    form.next->setFocus();
    QTest::keyClick(form.windowHandle(), Qt::Key_Return);
    QTest::keyClick(form.windowHandle(), Qt::Key_Space);
    QVERIFY(form.Box3->isVisible());
    QTest::qWait(600);
    QTest::keyClick(form.windowHandle(), Qt::Key_Space);
    VerifyInstructionScreen(form);

    QVERIFY(Press(form.next));
    QVERIFY(AnswerOnScreen(form, QList<int>(20, 4)));
    QVERIFY(form.Box3->isVisible());
    QVERIFY(Press(form.next));  // the mouse at once
    VerifyInstructionScreen(form);
    QCOMPARE(QApplication::focusWidget(), form.next);
    QTest::keyClick(form.windowHandle(), Qt::Key_Return);
    VerifyItemScreen(form, 1);
}

void tst_OnScreen::tabOrderOnEachScreen()
{
    Windows windows;
    ui::TtulForm& form = windows.Main();
    auto cycle = [&](QWidget* start) {
        start->setFocus();
        QStringList visited;
        for (int i = 0; i < 4; ++i) {
            visited << FocusedControl()->objectName();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        return visited;
    };
    QVERIFY(Choose(form.bgntest));
    QCOMPARE(cycle(form.Memo1), (QStringList{"Memo1", "next", "Memo1", "next"}));
    QVERIFY(Press(form.next));
    QVERIFY(Press(form.R5));
    QCOMPARE(cycle(form.R5), (QStringList{"R5", "next3", "R5", "next3"}));
    QVERIFY(Press(form.next3));  // nothing selected on the next item: the first option is the stop
    QCOMPARE(cycle(form.R1), (QStringList{"R1", "R1", "R1", "R1"}));  // next3 is disabled
    QVERIFY(Press(form.R2));
    QVERIFY(form.R2->isChecked());
    QCOMPARE(cycle(form.R2), (QStringList{"R2", "next3", "R2", "next3"}));
}

void tst_OnScreen::failedReportStepCanBeTriedAgain()
{
    Windows windows;
    ui::TtulForm& form = windows.Main();
    QVERIFY(Choose(form.bgntest));
    QVERIFY(Press(form.next));
    const QList<int> sheet = Sheet(MixedSheet);
    QVERIFY(AnswerOnScreen(form, sheet.first(19)));
    QVERIFY(Press(Options(form)[sheet[19] - 1]));

    QVERIFY(QDir(directory_->Path()).mkdir("report.txt"));
    {
        DialogCatcher dialogs;
        QVERIFY(Press(form.next3));
        QCOMPARE(dialogs.Seen().size(), std::size_t(1));
        QCOMPARE(dialogs.Seen().front().text, QString("File access denied."));
    }
    QVERIFY(form.Box1->isVisible());
    QVERIFY(form.next3->isVisible());
    QVERIFY(form.next3->isEnabled());
    QVERIFY(form.next->isHidden());
    QVERIFY(form.Box3->isVisible());
    QCOMPARE(form.OuterHeight(), 300);
    for (int item = 1; item <= 20; ++item)
        QCOMPARE(Answers[item], sheet[item - 1]);  // still the stored codes

    QVERIFY(QDir(directory_->Path()).rmdir("report.txt"));
    DialogCatcher none;
    QVERIFY(Press(form.next3));
    QCOMPARE(none.Seen().size(), std::size_t(0));
    QCOMPARE(ResultCaptions(form), MixedOnDesignCaptions());
    QVERIFY(form.Box1->isHidden());
    QVERIFY(form.next3->isHidden());
    QVERIFY(form.next->isVisible());
}

void tst_OnScreen::repeatedFailuresLeakNoDescriptors()
{
    Windows windows;
    ui::TtulForm& form = windows.Main();
    QVERIFY(Choose(form.bgntest));
    QVERIFY(Press(form.next));
    QVERIFY(AnswerOnScreen(form, Sheet("4444444444444444444")));
    QVERIFY(Press(form.R4));
    QVERIFY(QDir(directory_->Path()).mkdir("report.txt"));
    DialogCatcher dialogs;
    // The first error box may open what the system keeps for every later one (Windows does).
    QVERIFY(Press(form.next3));
    const int before = OpenFdCount();
    for (int i = 1; i < 50; ++i)
        QVERIFY(Press(form.next3));
    QCOMPARE(dialogs.Seen().size(), std::size_t(50));
    // Each report step runs on a thread of its own; once threads have come and gone, wine opens
    // one handle for good at a moment of its choosing. A handle left by each failure would show
    // as forty-nine.
    const int left = OpenFdCount() - before;
    QVERIFY2(left <= 1, qPrintable(QString("%1 handles left after 49 failures").arg(left)));
}

QTEST_MAIN(tst_OnScreen)
#include "tst_onscreen.moc"
