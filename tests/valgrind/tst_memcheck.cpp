// One whole respondent in each mode through the real widgets, with the about window opened and
// closed, a report file to read through, one failed report step with its error box and one
// stopped from its progress window: small
// enough to run under valgrind's memcheck in the test command, and checked all the way, so that
// a run that did less cannot pass.

#include "osfixtures.h"
#include "uifixtures.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>

using namespace tul;
using namespace tul::testsupport;

namespace {

// Keyed: 5 5 6 2 1 | 7 4 6 3 6 | 5 6 7 2 5 | 4 2 3 1 7, worked out by hand.
const QString MixedSheet = "53627146325616342571";
const QStringList MixedScores{"87", "23", "20", "28", "15", "21"};

// A few lines, a CR LF, one longer than the reader's buffer, and a byte 26 with text after it.
bool WriteReportFile()
{
    QFile file("report.txt");
    return file.open(QIODevice::WriteOnly) &&
           file.write("first\nsecond\r\n" + QByteArray(5000, 'x') + "\n\x1a" + "after\n") > 0;
}

void OpenAndCloseAbout(Windows& windows)
{
    QVERIFY(Choose(windows.Main().about));
    QVERIFY(QTest::qWaitForWindowExposed(&windows.About()));
    windows.About().close();
    QVERIFY(windows.About().isHidden());
}

}  // namespace

class tst_Memcheck : public QObject {
    Q_OBJECT
private slots:
    void onScreenRespondent();
    void blankEntrySheet();
};

void tst_Memcheck::onScreenRespondent()
{
    ScopedWorkingDirectory directory;
    QVERIFY(directory.IsValid());
    QVERIFY(WriteReportFile());
    Windows windows;
    ui::TtulForm& form = windows.Main();
    OpenAndCloseAbout(windows);
    QVERIFY(Choose(form.bgntest));
    QVERIFY(Press(form.next));

    // The first try of the results meets a directory named report.txt: the error box, then
    // "Продолжить" once more with the file in its place.
    QVERIFY(QDir().rename("report.txt", "report.kept"));
    QVERIFY(QDir().mkdir("report.txt"));
    {
        DialogCatcher dialogs;
        QVERIFY(AnswerOnScreen(form, Sheet(MixedSheet)));
        QCOMPARE(dialogs.Seen().size(), std::size_t(1));
        QCOMPARE(dialogs.Seen().front().text, QString("File access denied."));
    }
    QVERIFY(QDir().rmdir("report.txt"));
    QVERIFY(QDir().rename("report.kept", "report.txt"));
    QVERIFY(Press(form.next3));
    QCOMPARE(ResultCaptions(form), CaptionsWithScores(MixedScores, false));
    QVERIFY(Press(form.next));  // the next respondent's instruction
    QVERIFY(form.Memo1->isVisible());
    QCOMPARE(ResultCaptions(form), PlaceholderCaptions());
}

void tst_Memcheck::blankEntrySheet()
{
    ScopedWorkingDirectory directory;
    QVERIFY(directory.IsValid());
    Windows windows;
    ui::TtulForm& form = windows.Main();
    QVERIFY(Choose(form.blank));
    QVERIFY(PressAnswerButtons(form, Sheet(MixedSheet).first(19)));

    // The last answer meets a report.txt of 64 GiB (a sparse one): the step is stopped with
    // «Прервать» once its progress window is up, and its worker ends at its next read. It runs
    // on the thread kept from the step before, which ends with it.
    KeepStepThread();
    const int threadsBefore = UnnamedThreadCount() - 1;
    QVERIFY(MakeSparseFile("report.txt", qint64{64} << 30));
    bool stopped = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->objectName() == "progressWindow" && window->isVisible() && !stopped) {
                stopped = true;
                auto* stop = window->findChild<QPushButton*>("progressStop");
                QTest::mouseClick(stop, Qt::LeftButton, {}, stop->rect().center());
            }
        }
    });
    watch.start(20);
    {
        DialogCatcher none;
        QVERIFY(PressAnswerButtons(form, Sheet(MixedSheet).mid(19)));
        QCOMPARE(none.Seen().size(), std::size_t(0));
    }
    watch.stop();
    QVERIFY(stopped);
    QCOMPARE(form.blankLabel->Caption(), QString("Утверждение № 20"));
    QTRY_COMPARE_WITH_TIMEOUT(UnnamedThreadCount(), threadsBefore, 20000);  // the worker has ended

    QVERIFY(WriteReportFile());
    QVERIFY(PressAnswerButtons(form, Sheet(MixedSheet).mid(19)));
    QCOMPARE(ResultCaptions(form), CaptionsWithScores(MixedScores, false));
    QVERIFY(QFile::exists("report.txt"));
    QVERIFY(Press(form.next1));  // the next sheet
    QCOMPARE(form.blankLabel->Caption(), QString("Утверждение № 1"));
    QCOMPARE(ResultCaptions(form), PlaceholderCaptions());
}

QTEST_MAIN(tst_Memcheck)
#include "tst_memcheck.moc"
