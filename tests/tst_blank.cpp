// Blank-entry mode through the real buttons: paper answer sheets keyed one after another.

#include "questionnaire/answers.h"
#include "uifixtures.h"
#include "workdir.h"

#include <QDir>
#include <QTest>

#include <memory>

using namespace tul;
using namespace tul::testsupport;

namespace {

QStringList Captions(const QString& total, const QString& goals, const QString& process, const QString& result,
                     const QString& self, const QString& life, bool afterPlaceholders)
{
    return CaptionsWithScores({total, goals, process, result, self, life}, afterPlaceholders);
}

void VerifyBlankEntryScreen(const ui::TtulForm& form, int item)
{
    QCOMPARE(CurrentItem, item);
    QVERIFY(form.Box2->isVisible());
    QCOMPARE(form.Box2->pos(), QPoint(65, 20));
    QCOMPARE(form.blankLabel->Caption(), "Утверждение № " + QString::number(item));
    QCOMPARE(form.blankLabel->size(), form.blankLabel->sizeHint());  // never a stale or clipped number
    QVERIFY(form.Box3->isHidden());
    QVERIFY(form.next1->isHidden());
    QVERIFY(!form.bgntest->isVisible());
    QVERIFY(form.blank->isVisible());
    QVERIFY(!form.blank->isEnabled());
}

}  // namespace

class tst_Blank : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void sheetsKeyedThroughTheButtons_data();
    void sheetsKeyedThroughTheButtons();
    void itemCaptionAfterEachPress_data();
    void itemCaptionAfterEachPress();
    void manySheetsInARow();
    void quickPressesEachStoreOneAnswer();
    void keyboardPressesCountLikeClicks();
    void failedReportStepGivesTheSheetBack();
    void keyboardRetryAfterAFailedReportStep();
    void exitStillWorksAfterAFailedReportStep();
    void aScaleWithNoAnswerIsNotScored_data();
    void aScaleWithNoAnswerIsNotScored();
    void backspaceOnTheResultsTakesTheLastAnswerBack();
    void theResultsButtonTakesKeysOnlyOnceSeen();

private:
    std::unique_ptr<ScopedWorkingDirectory> directory_;
};

void tst_Blank::init()
{
    directory_ = std::make_unique<ScopedWorkingDirectory>();
    QVERIFY(directory_->IsValid());
}

void tst_Blank::cleanup() { directory_.reset(); }

void tst_Blank::sheetsKeyedThroughTheButtons_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QStringList>("firstCaptions");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QStringList>("secondCaptions");
    QTest::addRow("twenty of 0, then twenty of the right 3")
        << "44444444444444444444" << Captions("80", "24", "24", "20", "16", "24", false) << "77777777777777777777"
        << Captions("74", "30", "24", "23", "16", "12", true);
    QTest::addRow("twenty of the right 3, then twenty of 0")
        << "77777777777777777777" << Captions("74", "30", "24", "23", "16", "12", false) << "44444444444444444444"
        << Captions("80", "24", "24", "20", "16", "24", true);
    QTest::addRow("the highest sheet, then the lowest")
        << "71771117717711177111" << Captions("140", "42", "42", "35", "28", "42", false) << "17117771171177711777"
        << Captions("20", "6", "6", "5", "4", "6", true);
    QTest::addRow("a mixed sheet, then twenty of the left 3")
        << "52634172536425173624" << Captions("92", "26", "24", "20", "25", "23", false) << "11111111111111111111"
        << Captions("86", "18", "24", "17", "16", "36", true);
}

void tst_Blank::sheetsKeyedThroughTheButtons()
{
    QFETCH(QString, first);
    QFETCH(QStringList, firstCaptions);
    QFETCH(QString, second);
    QFETCH(QStringList, secondCaptions);
    Windows windows;
    ui::TtulForm& form = windows.Main();
    QVERIFY(Choose(form.blank));
    QVERIFY(PressAnswerButtons(form, Sheet(first)));
    QCOMPARE(ResultCaptions(form), firstCaptions);
    QVERIFY(form.Box2->isHidden());
    QVERIFY(form.next1->isVisible());
    QCOMPARE(form.next1->pos(), QPoint(145, 160));
    QVERIFY(form.next->isHidden());

    QVERIFY(Press(form.next1));
    VerifyBlankEntryScreen(form, 1);
    for (int item = 1; item <= 20; ++item)
        QCOMPARE(Answers[item], 0);
    QVERIFY(PressAnswerButtons(form, Sheet(second)));
    QCOMPARE(ResultCaptions(form), secondCaptions);
}

void tst_Blank::itemCaptionAfterEachPress_data()
{
    QTest::addColumn<int>("presses");
    QTest::addRow("no press yet") << 0;
    QTest::addRow("one press") << 1;
    QTest::addRow("nine presses") << 9;
    QTest::addRow("nineteen presses") << 19;
}

void tst_Blank::itemCaptionAfterEachPress()
{
    QFETCH(int, presses);
    Windows windows;
    ui::TtulForm& form = windows.Main();
    QVERIFY(Choose(form.blank));
    QVERIFY(PressAnswerButtons(form, QList<int>(presses, 2)));
    VerifyBlankEntryScreen(form, presses + 1);
    for (int item = 1; item <= 20; ++item)
        QCOMPARE(Answers[item], item <= presses ? 2 : 0);
    if (presses == 19) {  // the twentieth press goes straight to the results
        QVERIFY(PressAnswerButtons(form, {2}));
        QVERIFY(form.Box2->isHidden());
        QVERIFY(form.Box3->isVisible());
        QVERIFY(form.next1->isVisible());
        QCOMPARE(CurrentItem, 20);
    }
}

void tst_Blank::manySheetsInARow()
{
    Windows windows;
    ui::TtulForm& form = windows.Main();
    QVERIFY(Choose(form.blank));
    // Each sheet leaves a different total, so a store not cleared in between would show.
    for (int code = 1; code <= 7; ++code) {
        QVERIFY(PressAnswerButtons(form, QList<int>(20, code)));
        const int reversed = 11 * (8 - code), plain = 9 * code;
        QCOMPARE(form.ojLab->Caption().section(u' ', -1), QString::number(reversed + plain));
        QVERIFY(Press(form.next1));
        VerifyBlankEntryScreen(form, 1);
    }
    QCOMPARE(form.ojLab->Caption(), QString("Осмысленность жизни ______ "));
}

void tst_Blank::quickPressesEachStoreOneAnswer()
{
    Windows windows;
    ui::TtulForm& form = windows.Main();
    QVERIFY(Choose(form.blank));
    // Double clicks, as an operator's quick hand gives them, are two presses each.
    const QList<platform::Button*> buttons{form.B1, form.B2, form.B3, form.B4, form.B5, form.B6, form.B7};
    for (int pair = 0; pair < 10; ++pair) {
        platform::Button* button = buttons[pair % 7];
        // Through the window, as the windowing system delivers them, so that Qt itself
        // recognises the double click.
        QTest::mouseDClick(form.windowHandle(), Qt::LeftButton, {}, button->mapTo(&form, button->rect().center()));
        if (pair < 9)
            VerifyBlankEntryScreen(form, 2 * pair + 3);
    }
    QVERIFY(form.Box3->isVisible());
    for (int item = 1; item <= 20; ++item)
        QCOMPARE(Answers[item] == 0, false);
}

void tst_Blank::keyboardPressesCountLikeClicks()
{
    Windows windows;
    ui::TtulForm& form = windows.Main();
    QVERIFY(Choose(form.blank));
    form.B4->setFocus();
    for (int item = 1; item <= 19; ++item) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        VerifyBlankEntryScreen(form, item + 1);
    }
    QTest::keyClick(form.B4, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form.B5);
    QTest::keyClick(form.B5, Qt::Key_Space);
    QVERIFY(form.Box3->isVisible());
    QCOMPARE(Answers[1], 4);
    QCOMPARE(Answers[20], 8 - 5);  // item 20 is reversed: stored 5, keyed 3
}

// The twentieth press fails in the report step: the error box, then the screen of item 20 as
// it was, the keyed answers kept. Once the cause is gone, the twentieth answer pressed again
// (another one this time) is stored and the sheet's own scores appear. (The failures that only
// POSIX systems give are tried in tst_results.)
void tst_Blank::failedReportStepGivesTheSheetBack()
{
    Windows windows;
    ui::TtulForm& form = windows.Main();
    QVERIFY(Choose(form.blank));
    const QList<int> sheet = Sheet("52634172536425173624");
    QVERIFY(PressAnswerButtons(form, sheet.first(19)));
    const QSize outerBefore(form.OuterWidth(), form.OuterHeight());
    QVERIFY(QDir(directory_->Path()).mkdir("report.txt"));
    {
        DialogCatcher dialogs;
        QVERIFY(PressAnswerButtons(form, {1}));
        QCOMPARE(dialogs.Seen().size(), std::size_t(1));
        QCOMPARE(dialogs.Seen().front().text, QString("File access denied."));
    }
    VerifyBlankEntryScreen(form, 20);
    QCOMPARE(ResultCaptions(form), DesignCaptions());
    QCOMPARE(QSize(form.OuterWidth(), form.OuterHeight()), outerBefore);
    QCOMPARE(form.next1->pos(), QPoint(440, 48));  // not even placed
    for (int item = 1; item <= 19; ++item)
        QCOMPARE(Answers[item], sheet[item - 1]);  // as keyed, not scored
    QCOMPARE(Answers[20], 1);

    QVERIFY(QDir(directory_->Path()).rmdir("report.txt"));
    DialogCatcher none;
    QVERIFY(PressAnswerButtons(form, {sheet[19]}));
    QCOMPARE(none.Seen().size(), std::size_t(0));
    QCOMPARE(ResultCaptions(form), Captions("92", "26", "24", "20", "25", "23", false));
    QVERIFY(form.Box2->isHidden());
    QVERIFY(form.next1->isVisible());
    QCOMPARE(form.next1->pos(), QPoint(145, 160));

    // And the sheets go on.
    QVERIFY(Press(form.next1));
    VerifyBlankEntryScreen(form, 1);
    QVERIFY(PressAnswerButtons(form, Sheet("44444444444444444444")));
    QCOMPARE(ResultCaptions(form), Captions("80", "24", "24", "20", "16", "24", true));
}

// An operator who keys with the keyboard presses the space bar again after the error box: the
// button that had the focus has it again once the main window is active.
void tst_Blank::keyboardRetryAfterAFailedReportStep()
{
    Windows windows;
    ui::TtulForm& form = windows.Main();
    QVERIFY(Choose(form.blank));
    QVERIFY(PressAnswerButtons(form, Sheet("4444444444444444444")));
    form.B4->setFocus();
    QVERIFY(QDir(directory_->Path()).mkdir("report.txt"));
    {
        DialogCatcher dialogs;
        QTest::keyClick(form.B4, Qt::Key_Space);
        QCOMPARE(dialogs.Seen().size(), std::size_t(1));
    }
    VerifyBlankEntryScreen(form, 20);
    // A window manager makes the main window active again once the error box has gone; the
    // offscreen platform leaves that to the program.
    form.activateWindow();
    QTRY_COMPARE(QApplication::focusWidget(), form.B4);
    QVERIFY(QDir(directory_->Path()).rmdir("report.txt"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(ResultCaptions(form), Captions("80", "24", "24", "20", "16", "24", false));
}

// A sheet that keeps failing can always be given up: "Выход" still ends the program.
void tst_Blank::exitStillWorksAfterAFailedReportStep()
{
    Windows windows;
    ui::TtulForm& form = windows.Main();
    QVERIFY(Choose(form.blank));
    QVERIFY(PressAnswerButtons(form, Sheet("4444444444444444444")));
    QVERIFY(QDir(directory_->Path()).mkdir("report.txt"));
    DialogCatcher dialogs;
    QVERIFY(PressAnswerButtons(form, {4, 4, 4}));
    QCOMPARE(dialogs.Seen().size(), std::size_t(3));
    VerifyBlankEntryScreen(form, 20);

    QObject timers;  // the timers below die with this test, whatever its outcome
    QTimer::singleShot(0, &timers, [&] { QVERIFY(Choose(form.exit)); });
    QTimer::singleShot(5000, &timers, [] { QCoreApplication::exit(99); });
    QCOMPARE(QCoreApplication::exec(), 0);
}

void tst_Blank::aScaleWithNoAnswerIsNotScored_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QString>("missing");  // the line below the scores; empty: not shown
    const QString dash = "—";
    // Item 5 counts to the process scale, item 17 to the goals; the other scales are complete.
    QTest::addRow("items 5 and 17 without an answer")
        << "44440444444444440444" << Captions(dash, dash, dash, "20", "16", "24", false) << "Нет ответа: 2 (№ 5, 17)";
    // Item 6 counts only to the total.
    QTest::addRow("item 6 alone without an answer")
        << "44444044444444444444" << Captions(dash, "24", "24", "20", "16", "24", false) << "Нет ответа: 1 (№ 6)";
    QTest::addRow("no answer at all") << "00000000000000000000" << Captions(dash, dash, dash, dash, dash, dash, false)
                                      << "Нет ответа: 20 (№ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, "
                                         "18, 19, 20)";
    QTest::addRow("a complete sheet scores as ever")
        << "52634172536425173624" << Captions("92", "26", "24", "20", "25", "23", false) << "";
}

// «Нет ответа» keys code 0: no scale counts a missing answer as anything, and the results say
// which items have none, without a clipped line.
void tst_Blank::aScaleWithNoAnswerIsNotScored()
{
    QFETCH(QString, sheet);
    QFETCH(QStringList, captions);
    QFETCH(QString, missing);
    Windows windows;
    ui::TtulForm& form = windows.Main();
    QVERIFY(Choose(form.blank));
    QVERIFY(PressAnswerButtons(form, Sheet(sheet)));
    QCOMPARE(ResultCaptions(form), captions);
    QCOMPARE(form.missingLab->isVisible(), !missing.isEmpty());
    if (!missing.isEmpty()) {
        QCOMPARE(form.missingLab->Caption(), missing);
        // All of it inside the box, and clear of the scores at its left.
        const QRect line = form.missingLab->geometry();
        QVERIFY(form.Box3->rect().contains(line));
        QVERIFY(form.missingLab->heightForWidth(line.width()) <= line.height());
        for (const platform::Label* label : {form.ojLab, form.s1Lab, form.s2Lab, form.s3lab, form.s4lab, form.s5lab})
            QVERIFY2(label->geometry().right() < line.left(), qPrintable(label->Caption()));
    }
    // The next sheet starts without the line.
    QVERIFY(Press(form.next1));
    QVERIFY(form.missingLab->isHidden());
    QVERIFY(PressAnswerButtons(form, Sheet("44444444444444444444")));
    QVERIFY(form.missingLab->isHidden());
    QCOMPARE(ResultCaptions(form), Captions("80", "24", "24", "20", "16", "24", true));
}

// The sheet stays open on its results: Backspace brings item 20 back without its answer and the
// other answers as keyed; the next press shows the new scores, onto the same captions.
void tst_Blank::backspaceOnTheResultsTakesTheLastAnswerBack()
{
    Windows windows;
    ui::TtulForm& form = windows.Main();
    QVERIFY(Choose(form.blank));
    const QList<int> sheet = Sheet("44440444444444440447");
    QVERIFY(PressAnswerButtons(form, sheet));
    QCOMPARE(ResultCaptions(form), Captions("—", "—", "—", "17", "16", "24", false));
    QTest::keyClick(form.windowHandle(), Qt::Key_Backspace);
    VerifyBlankEntryScreen(form, 20);
    QVERIFY(form.missingLab->isHidden());
    QCOMPARE(ResultCaptions(form), DesignCaptions());
    for (int item = 1; item <= 19; ++item)
        QCOMPARE(Answers[item], sheet[item - 1]);
    QCOMPARE(Answers[20], 0);
    QVERIFY(PressAnswerButtons(form, {4}));
    QCOMPARE(ResultCaptions(form), Captions("—", "—", "—", "20", "16", "24", false));
    QCOMPARE(form.missingLab->Caption(), QString("Нет ответа: 2 (№ 5, 17)"));
    // Back once more and a no-answer on item 20 too.
    QTest::keyClick(form.windowHandle(), Qt::Key_Backspace);
    QVERIFY(PressAnswerButtons(form, {0}));
    QCOMPARE(ResultCaptions(form), Captions("—", "—", "—", "—", "16", "24", false));
    QCOMPARE(form.missingLab->Caption(), QString("Нет ответа: 3 (№ 5, 17, 20)"));
    // Once the operator goes on, Backspace has nothing to take back.
    QVERIFY(Press(form.next1));
    VerifyBlankEntryScreen(form, 1);
    QTest::keyClick(form.windowHandle(), Qt::Key_Backspace);
    VerifyBlankEntryScreen(form, 1);
}

// A key typed ahead does not go on past the scores: for half a second after they come up,
// Space and Return on «Следующий испытуемый» do nothing; a click goes on at once.
void tst_Blank::theResultsButtonTakesKeysOnlyOnceSeen()
{
    Windows windows;
    ui::TtulForm& form = windows.Main();
    QVERIFY(Choose(form.blank));
    QVERIFY(PressAnswerButtons(form, QList<int>(20, 4)));
    QCOMPARE(QApplication::focusWidget(), form.next1);
    QTest::keyClick(form.windowHandle(), Qt::Key_Return);
    QTest::keyClick(form.windowHandle(), Qt::Key_Space);
    QVERIFY(form.next1->isVisible());
    QTest::qWait(600);
    QTest::keyClick(form.windowHandle(), Qt::Key_Space);
    VerifyBlankEntryScreen(form, 1);

    QVERIFY(PressAnswerButtons(form, QList<int>(20, 4)));
    QVERIFY(Press(form.next1));  // the mouse at once
    VerifyBlankEntryScreen(form, 1);
}

QTEST_MAIN(tst_Blank)
#include "tst_blank.moc"
