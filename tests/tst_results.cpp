// The results screen: the six scores after the captions, the window and the follow-on
// button of the running mode, and the report file "report.txt" in the working directory, against
// real files, on every system. tst_results_posix.cpp meets the failures only POSIX systems have.

#include "questionnaire/answers.h"
#include "system.h"
#include "textfixtures.h"
#include "uifixtures.h"
#include "workdir.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <memory>
#include <vector>

using namespace tul;
using namespace tul::testsupport;

namespace {

// Twenty presses of "0": the scores every test here expects unless it says otherwise.
const QString AllZeros = "44444444444444444444";
QStringList AllZerosOnDesignCaptions() { return CaptionsWithScores({"80", "24", "24", "20", "16", "24"}, false); }

// The captions a label showed, one for each time it was painted.
class PaintedCaptions : public QObject {
public:
    explicit PaintedCaptions(QLabel* label) : label_(label) { label->installEventFilter(this); }
    QStringList seen;

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            seen << label_->text();
        return false;
    }

private:
    QLabel* label_;
};

}  // namespace

class tst_Results : public QObject {
    Q_OBJECT
private slots:
    void missingReportFileIsCreatedEmptyAndStaysEmpty();
    void reportFileContentIsReadThroughAndLeftAlone_data();
    void reportFileContentIsReadThroughAndLeftAlone();
    void blankModeResultsScreen();
    void resultsComeBackToTheirSizeAfterAResize();
    void scoresFitTheResultsBox();
    void resultsArePaintedOnlyWithTheirScores_data();
    void resultsArePaintedOnlyWithTheirScores();
    void firstResultsLookLikeEveryLaterOne_data();
    void firstResultsLookLikeEveryLaterOne();

    void exitStillWorksAfterAFailure();
    void resultsBoxHidesTheItemBeneathIt();
};

void tst_Results::missingReportFileIsCreatedEmptyAndStaysEmpty()
{
    ScopedWorkingDirectory directory;
    QVERIFY(directory.IsValid());
    Windows windows;
    ui::TtulForm& form = windows.Main();
    QVERIFY(Choose(form.blank));
    for (int sheet = 0; sheet < 3; ++sheet) {
        QVERIFY(PressAnswerButtons(form, Sheet(AllZeros)));
        QVERIFY(QFileInfo(directory.Path() + "/report.txt").isFile());
        QCOMPARE(QFileInfo(directory.Path() + "/report.txt").size(), 0);
        QVERIFY(Press(form.next1));
    }
    QCOMPARE(QDir(directory.Path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"report.txt"});
}

void tst_Results::reportFileContentIsReadThroughAndLeftAlone_data()
{
    QTest::addColumn<QByteArray>("content");
    QByteArray thousandLines;
    for (int i = 0; i < 1000; ++i)
        thousandLines += "строка " + QByteArray::number(i) + "\n";
    QTest::addRow("a thousand lines") << thousandLines;
    QTest::addRow("lines several hundred characters long")
        << (QByteArray(700, 'x') + "\n" + QByteArray(900, 'y') + "\n");
    QTest::addRow("CR LF line ends") << QByteArray("one\r\ntwo\r\nthree\r\n");
    QTest::addRow("a byte 26 in the middle") << QByteArray("before\n\x1a"
                                                           "after\nmore\n");
    QTest::addRow("no newline at the end") << QByteArray("last line without an end");
    QTest::addRow("bytes that are no text") << QByteArray("\x00\xff\xfe\r\r\n\x00", 7);
}

void tst_Results::reportFileContentIsReadThroughAndLeftAlone()
{
    QFETCH(QByteArray, content);
    ScopedWorkingDirectory directory;
    QVERIFY(directory.IsValid());
    const QString report = directory.Path() + "/report.txt";
    QVERIFY(WriteBytes(report, content));
    QVERIFY(SetTimesInThePast(report));
    const QString before = ModificationTime(report);

    Windows windows;
    ui::TtulForm& form = windows.Main();
    DialogCatcher dialogs;
    QVERIFY(Choose(form.blank));
    QVERIFY(PressAnswerButtons(form, Sheet(AllZeros)));
    QCOMPARE(dialogs.Seen().size(), std::size_t(0));
    QCOMPARE(ResultCaptions(form), AllZerosOnDesignCaptions());

    QCOMPARE(ReadBytes(report), content);
    QCOMPARE(ModificationTime(report), before);
}

void tst_Results::blankModeResultsScreen()
{
    ScopedWorkingDirectory directory;
    Windows windows;
    ui::TtulForm& form = windows.Main();
    QVERIFY(Choose(form.blank));
    QVERIFY(PressAnswerButtons(form, Sheet(AllZeros)));
    QVERIFY(platform::Visible(form.Box3));
    QCOMPARE(form.Box3->geometry(), QRect(40, 8, 377, 137));
    QCOMPARE(form.OuterWidth(), 450);
    QCOMPARE(form.OuterHeight(), 250);
    QTRY_COMPARE(form.frameGeometry().size(), QSize(450, 250));
    QCOMPARE(form.next1->geometry(), QRect(145, 160, 160, 25));
    QVERIFY(form.next1->isVisible());
    QCOMPARE(form.next->pos(), QPoint(186, 160));  // placed in either mode, shown only on screen
    QVERIFY(form.next->isHidden());
    QCOMPARE(CurrentItem, 20);
    // The store holds keyed codes now: every "0" keys to 4 either way.
    for (int item = 1; item <= 20; ++item)
        QCOMPARE(Answers[item], 4);
}

void tst_Results::resultsComeBackToTheirSizeAfterAResize()
{
    ScopedWorkingDirectory directory;
    Windows windows;
    ui::TtulForm& form = windows.Main();
    QVERIFY(Choose(form.blank));
    QVERIFY(PressAnswerButtons(form, Sheet("4444444444444444444")));
    form.resize(600, 400);  // the user drags the frame before the last answer
    QTRY_COMPARE(form.size(), QSize(600, 400));
    QVERIFY(PressAnswerButtons(form, {4}));
    QCOMPARE(form.OuterWidth(), 450);
    QCOMPARE(form.OuterHeight(), 250);
    QTRY_COMPARE(form.frameGeometry().size(), QSize(450, 250));
    QCOMPARE(form.next1->pos(), QPoint(145, 160));
}

// The report step runs off the window's thread while the window waits; a quick one does not
// let the results box paint its placeholders before the scores are in.
void tst_Results::resultsArePaintedOnlyWithTheirScores_data()
{
    QTest::addColumn<bool>("onScreen");
    QTest::addRow("blank entry") << false;
    QTest::addRow("on screen") << true;
}

void tst_Results::resultsArePaintedOnlyWithTheirScores()
{
    QFETCH(bool, onScreen);
    ScopedWorkingDirectory directory;
    Windows windows;
    ui::TtulForm& form = windows.Main();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(Choose(onScreen ? form.bgntest : form.blank));
    for (int sheet = 0; sheet < 2; ++sheet) {
        if (onScreen) {
            QVERIFY(Press(form.next));
            QVERIFY(AnswerOnScreen(form, Sheet(AllZeros).first(19)));
            QVERIFY(Press(form.R4));
        } else {
            QVERIFY(PressAnswerButtons(form, Sheet(AllZeros).first(19)));
        }
        QTest::qWait(50);  // item 20's screen painted
        std::vector<std::unique_ptr<PaintedCaptions>> labels;
        for (platform::Label* label : {form.ojLab, form.s1Lab, form.s2Lab, form.s3lab, form.s4lab, form.s5lab})
            labels.push_back(std::make_unique<PaintedCaptions>(label));
        QVERIFY(onScreen ? Press(form.next3) : PressAnswerButtons(form, {4}));
        QTRY_VERIFY(!labels.back()->seen.isEmpty());
        QTest::qWait(50);
        // Every paint shows the scores: none the placeholders or the captions before them. (A
        // label that takes the focus lays its caption out as a document, and asks for a second
        // paint from within its first.)
        const QStringList expected = CaptionsWithScores({"80", "24", "24", "20", "16", "24"}, sheet > 0);
        for (std::size_t i = 0; i < labels.size(); ++i) {
            const QStringList& seen = labels[i]->seen;
            QCOMPARE(QStringList(seen.size(), expected[static_cast<qsizetype>(i)]), seen);
        }
        QVERIFY(Press(onScreen ? form.next : form.next1));
    }
}

void tst_Results::scoresFitTheResultsBox()
{
    ScopedWorkingDirectory directory;
    Windows windows;
    ui::TtulForm& form = windows.Main();
    QVERIFY(Choose(form.blank));
    QVERIFY(PressAnswerButtons(form, Sheet("71177771777777777777")));  // three-digit scores
    for (int sheet = 0; sheet < 2; ++sheet) {
        for (platform::Label* label : {form.ojLab, form.s1Lab, form.s2Lab, form.s3lab, form.s4lab, form.s5lab}) {
            QCOMPARE(label->size(), label->sizeHint());
            QVERIFY2(label->geometry().right() < form.Box3->width() - 2,
                     qPrintable(label->Caption() + QString(" ends at %1").arg(label->geometry().right())));
        }
        QVERIFY(form.Box3->geometry().bottom() < form.next1->y());
        QVERIFY(form.next1->geometry().bottom() < form.ClientArea()->height());
        QVERIFY(Press(form.next1));
        QVERIFY(PressAnswerButtons(form, Sheet("17777777777777777777")));
    }
}

void tst_Results::firstResultsLookLikeEveryLaterOne_data()
{
    QTest::addColumn<bool>("onScreen");
    QTest::addRow("blank-entry mode") << false;
    QTest::addRow("on screen") << true;
}

// A respondent's results look alike whoever comes first in a run: the first results screen is
// pixel for pixel the third, with the same answers, but for the respondent's number in the run;
// the second, with other scores, differs from it only where the scores and the number stand.
void tst_Results::firstResultsLookLikeEveryLaterOne()
{
    QFETCH(bool, onScreen);
    ScopedWorkingDirectory directory;
    Windows windows;
    ui::TtulForm& form = windows.Main();
    const QList<platform::Label*> labels{form.ojLab, form.s1Lab, form.s2Lab, form.s3lab, form.s4lab, form.s5lab};
    const auto results = [&](const QString& sheet) {
        if (onScreen) {
            if (!(Press(form.next) && AnswerOnScreen(form, Sheet(sheet))))
                return QImage();
        } else if (!PressAnswerButtons(form, Sheet(sheet))) {
            return QImage();
        }
        // A style may fade a button's hover or press over some frames (Windows does): the
        // screen is taken once it stands still.
        QImage shot = form.ClientArea()->grab().toImage();
        for (int frame = 0, still = 0; frame < 200 && still < 8; ++frame) {
            QTest::qWait(20);
            QImage next = form.ClientArea()->grab().toImage();
            still = next == shot ? still + 1 : 0;
            shot = std::move(next);
        }
        // The respondent's number, «Испытуемый № n», is each one's own: painted over.
        QPainter painter(&shot);
        painter.fillRect(form.numberLab->geometry().translated(form.Box3->pos()), Qt::magenta);
        return shot;
    };
    const auto goOn = [&] { return Press(onScreen ? form.next : form.next1); };
    QVERIFY(Choose(onScreen ? form.bgntest : form.blank));
    const QImage first = results("71263544712635441235");  // 91, 26, 36, 27, 20, 27
    QVERIFY(!first.isNull());
    // Where the scores stand: right of each caption's text, as the first screen has it.
    QRegion scores;
    for (const platform::Label* label : labels) {
        const QString caption = label->Caption();
        const int titleWidth = label->fontMetrics().horizontalAdvance(caption.left(caption.lastIndexOf(u' ')));
        const QRect shown = label->geometry().translated(form.Box3->pos());
        scores += QRect(shown.left() + titleWidth, shown.top(), shown.width() - titleWidth + 20, shown.height());
    }
    QVERIFY(goOn());
    const QImage second = results("17777777777777777777");  // 70, 30, 30, 23, 19, 11: other digits
    QVERIFY(goOn());
    const QImage third = results("71263544712635441235");
    QCOMPARE(ResultCaptions(form), CaptionsWithScores({"91", "26", "36", "27", "20", "27"}, true));
    QCOMPARE(form.numberLab->Caption(), QString("Испытуемый № 3"));
    QCOMPARE(third.size(), first.size());
    QRect apart;
    for (int y = 0; y < first.height(); ++y)
        for (int x = 0; x < first.width(); ++x)
            if (first.pixel(x, y) != third.pixel(x, y))
                apart |= QRect(x, y, 1, 1);
    QVERIFY2(apart.isEmpty(), qPrintable(QStringLiteral("the first and the third results screens differ in %1,%2 %3x%4")
                                             .arg(apart.x())
                                             .arg(apart.y())
                                             .arg(apart.width())
                                             .arg(apart.height())));
    QCOMPARE(second.size(), first.size());
    int differing = 0;
    int outsideScores = 0;
    for (int y = 0; y < first.height(); ++y)
        for (int x = 0; x < first.width(); ++x)
            if (first.pixel(x, y) != second.pixel(x, y)) {
                ++differing;
                if (!scores.contains(QPoint(x, y)))
                    ++outsideScores;
            }
    QVERIFY2(differing > 0, "other scores show");
    QCOMPARE(outsideScores, 0);
}

void tst_Results::exitStillWorksAfterAFailure()
{
    ScopedWorkingDirectory directory;
    QVERIFY(QDir(directory.Path()).mkdir("report.txt"));
    Windows windows;
    ui::TtulForm& form = windows.Main();
    DialogCatcher dialogs;
    QVERIFY(Choose(form.blank));
    QVERIFY(PressAnswerButtons(form, Sheet(AllZeros)));
    QCOMPARE(dialogs.Seen().size(), std::size_t(1));
    QObject timers;  // the timers below die with this test, whatever its outcome
    QTimer::singleShot(0, &timers, [&] { QVERIFY(Choose(form.exit)); });
    QTimer::singleShot(5000, &timers, [] { QCoreApplication::exit(99); });
    QCOMPARE(QCoreApplication::exec(), 0);
}

// After a failed report step in on-screen mode the results box stands over the item box, which
// stays shown: where the results box has nothing of its own, nothing of the item (statements,
// digits, options) may show through it.
void tst_Results::resultsBoxHidesTheItemBeneathIt()
{
    ScopedWorkingDirectory directory;
    QVERIFY(QDir(directory.Path()).mkdir("report.txt"));
    Windows windows;
    ui::TtulForm& form = windows.Main();
    QVERIFY(Choose(form.bgntest));
    QVERIFY(Press(form.next));
    QVERIFY(AnswerOnScreen(form, Sheet("4444444444444444444")));
    QVERIFY(Press(form.R7));
    DialogCatcher dialogs;
    QVERIFY(Press(form.next3));
    QCOMPARE(dialogs.Seen().size(), std::size_t(1));
    QVERIFY(form.Box1->isVisible());
    QVERIFY(form.Box3->isVisible());
    QVERIFY(form.Box1->geometry().intersects(form.Box3->geometry()));

    const QImage shot = form.ClientArea()->grab().toImage();
    const QRgb face = platform::ToQColor(platform::Colour::BtnFace).rgb();
    // The inside of the results box, without its frame, its title and its labels.
    QRegion own = form.Box3->geometry().adjusted(3, form.Box3->fontMetrics().height() + 2, -3, -3);
    for (const QWidget* child : form.Box3->findChildren<QWidget*>())
        own -= child->geometry().translated(form.Box3->pos()).adjusted(-1, -1, 1, 1);
    int showingThrough = 0;
    for (const QRect& rect : own)
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                if ((shot.pixel(x, y) & 0xffffff) != (face & 0xffffff))
                    ++showingThrough;
    QCOMPARE(showingThrough, 0);
    // What it covers has something to show: the statement on the right lies beneath it.
    QVERIFY(!form.Labright->Caption().isEmpty());
    QVERIFY(own.intersects(form.Labright->geometry().translated(form.Box1->pos())));
}

QTEST_MAIN(tst_Results)
#include "tst_results.moc"
