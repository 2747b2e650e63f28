// The results screen: the six scores after the captions, the window and the follow-on
// button of the running mode, and the report file "report.txt" in the working directory,
// against real files and real failures.

#include "osfixtures.h"
#include "platform/offthread.h"
#include "questionnaire/answers.h"
#include "uifixtures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <QProcess>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tul;
using namespace tul::testsupport;

Q_DECLARE_METATYPE(tul::testsupport::EntryKind)

namespace {

// Twenty presses of "0": the scores every test here expects unless it says otherwise.
const QString AllZeros = "44444444444444444444";
QStringList AllZerosOnDesignCaptions() { return CaptionsWithScores({"80", "24", "24", "20", "16", "24"}, false); }

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

const char* const UnprivilegedScenarioOption = "--unprivileged-scenario";
const int CouldNotDropPrivileges = 77;

bool WriteFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// The screen left by a failed report step in blank-entry mode: the last item's screen as it
// was before the press, with nothing of the results done.
void VerifySheetGivenBack(const ui::TtulForm& form, QSize outerBefore)
{
    QVERIFY(platform::Visible(form.Box2));
    QCOMPARE(form.blankLabel->Caption(), QString("Утверждение № 20"));
    QCOMPARE(CurrentItem, 20);
    QVERIFY(form.Box3->isHidden());
    QCOMPARE(ResultCaptions(form), DesignCaptions());
    QCOMPARE(QSize(form.OuterWidth(), form.OuterHeight()), outerBefore);
    QVERIFY(form.next->isHidden());
    QVERIFY(form.next1->isHidden());
    QCOMPARE(form.next->pos(), QPoint(440, 16));
    QCOMPARE(form.next1->pos(), QPoint(440, 48));
}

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

    void failingReportStep_data();
    void failingReportStep();
    void failingReportStepForAnUnprivilegedUser_data();
    void failingReportStepForAnUnprivilegedUser();
    void exitStillWorksAfterAFailure();
    void resultsBoxHidesTheItemBeneathIt();
    void anyKindOfReportEntryLeavesTheWindowAnswering_data();
    void anyKindOfReportEntryLeavesTheWindowAnswering();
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
    QVERIFY(WriteFile(report, content));
    struct stat before {};
    QCOMPARE(::stat("report.txt", &before), 0);

    Windows windows;
    ui::TtulForm& form = windows.Main();
    DialogCatcher dialogs;
    QVERIFY(Choose(form.blank));
    QVERIFY(PressAnswerButtons(form, Sheet(AllZeros)));
    QCOMPARE(dialogs.Seen().size(), std::size_t(0));
    QCOMPARE(ResultCaptions(form), AllZerosOnDesignCaptions());

    QCOMPARE(ReadAll(report), content);
    struct stat after {};
    QCOMPARE(::stat("report.txt", &after), 0);
    QCOMPARE(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    QCOMPARE(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    QCOMPARE(after.st_size, before.st_size);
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

void tst_Results::failingReportStep_data()
{
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("message");
    QTest::addRow("a directory named report.txt") << "directory"
                                                  << "File access denied.";
    QTest::addRow("the working directory deleted") << "deleted"
                                                   << "File not found.";
    QTest::addRow("report.txt a symbolic link to itself") << "loop" << QString("I/O error %1.").arg(ELOOP);
    QTest::addRow("the open-file limit reached") << "limit"
                                                 << "Too many open files.";
}

void tst_Results::failingReportStep()
{
    QFETCH(QString, cause);
    QFETCH(QString, message);
    ScopedWorkingDirectory directory;
    QVERIFY(directory.IsValid());
    Windows windows;
    ui::TtulForm& form = windows.Main();
    QVERIFY(Choose(form.blank));
    // Item 2 and item 20 are reversed: their keyed codes (7 and 1) differ from the stored ones.
    QVERIFY(PressAnswerButtons(form, Sheet("4144444444444444444")));
    const QSize outerBefore(form.OuterWidth(), form.OuterHeight());
    const int descriptorsBefore = OpenFdCount();

    if (cause == "directory")
        QVERIFY(QDir(directory.Path()).mkdir("report.txt"));
    else if (cause == "deleted")
        QVERIFY(QDir(directory.Path()).removeRecursively());
    else if (cause == "loop")
        QCOMPARE(::symlink("report.txt", "report.txt"), 0);

    DialogCatcher dialogs;
    {
        std::unique_ptr<ScopedOpenFileLimit> limit;
        if (cause == "limit") {
            limit = std::make_unique<ScopedOpenFileLimit>(LowestFreeFd());
            QVERIFY(limit->IsValid());
        }
        QVERIFY(PressAnswerButtons(form, {7}));
    }
    QCOMPARE(dialogs.Seen().size(), std::size_t(1));
    QCOMPARE(dialogs.Seen().front().text, message);
    QCOMPARE(dialogs.Seen().front().icon, QMessageBox::Critical);
    VerifySheetGivenBack(form, outerBefore);
    QCOMPARE(OpenFdCount(), descriptorsBefore);
    // The stored codes are kept: the failed step did not key them.
    QCOMPARE(Answers[1], 4);
    QCOMPARE(Answers[2], 1);
    QCOMPARE(Answers[20], 7);

    // Once the cause is gone, the last answer pressed again shows this sheet's scores.
    if (cause == "deleted")
        return;  // a working directory once deleted cannot come back
    if (cause == "directory")
        QVERIFY(QDir(directory.Path()).rmdir("report.txt"));
    else if (cause == "loop")
        QCOMPARE(::unlink("report.txt"), 0);
    QVERIFY(PressAnswerButtons(form, {7}));
    QCOMPARE(dialogs.Seen().size(), std::size_t(1));
    QCOMPARE(ResultCaptions(form), CaptionsWithScores({"80", "24", "27", "17", "16", "24"}, false));
    QVERIFY(form.next1->isVisible());
}

void tst_Results::failingReportStepForAnUnprivilegedUser_data()
{
    QTest::addColumn<QString>("cause");
    QTest::addRow("report.txt present but not readable") << "unreadable";
    QTest::addRow("report.txt missing and the directory not writable") << "unwritable";
}

// Permissions do not stop root, so the program runs in a child process as another user.
// The child is this test program started afresh (a forked copy would inherit Qt's paint
// threads as dead ones); it drops privileges before it makes its application object.
void tst_Results::failingReportStepForAnUnprivilegedUser()
{
    QFETCH(QString, cause);
    ScopedWorkingDirectory directory;
    QVERIFY(directory.IsValid());
    if (cause == "unreadable") {
        QVERIFY(WriteFile(directory.Path() + "/report.txt", "secret\n"));
        QVERIFY(QFile::setPermissions(directory.Path() + "/report.txt", {}));
        QVERIFY(directory.Chmod(0777));
    } else {
        QVERIFY(directory.Chmod(0555));
    }

    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({UnprivilegedScenarioOption});
    child.start();
    QVERIFY(child.waitForFinished(30000));
    const QString said = QString::fromUtf8(child.readAllStandardOutput()).trimmed();
    if (child.exitCode() == CouldNotDropPrivileges)
        QSKIP(qPrintable("cannot run as another user: " + said));
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             qPrintable(said + QString::fromUtf8(child.readAllStandardError())));
    QCOMPARE(said, QString("File access denied."));
    if (cause == "unwritable")
        QVERIFY(!QFileInfo::exists(directory.Path() + "/report.txt"));
    directory.Chmod(0700);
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

void tst_Results::anyKindOfReportEntryLeavesTheWindowAnswering_data()
{
    QTest::addColumn<EntryKind>("kind");
    QTest::addColumn<QString>("message");  // empty: the results are shown
    const QString denied = "File access denied.";
    QTest::addRow("a dangling link") << EntryKind::DanglingLink << denied;
    QTest::addRow("a link to /dev/zero") << EntryKind::LinkToDevZero << denied;
    QTest::addRow("a chain of links to a device") << EntryKind::LinkChainToDevice << denied;
    QTest::addRow("a link to a directory") << EntryKind::LinkToDirectory << denied;
    QTest::addRow("a FIFO that a writer keeps filling") << EntryKind::FifoWithWriter << denied;
    QTest::addRow("a FIFO that nobody writes") << EntryKind::FifoWithoutWriter << denied;
    QTest::addRow("a UNIX socket") << EntryKind::UnixSocket << denied;
    QTest::addRow("a link to itself") << EntryKind::LinkLoop << QString("I/O error %1.").arg(ELOOP);
    QTest::addRow("a link to a regular file elsewhere") << EntryKind::LinkToFileElsewhere << QString();
}

// Whatever stands under the name, the last answer is answered at once, without the progress
// window: the error box, then the sheet given back and a window that takes the next press, or
// the results. (What the report step does with each kind is tst_textfile's.)
void tst_Results::anyKindOfReportEntryLeavesTheWindowAnswering()
{
    QFETCH(EntryKind, kind);
    QFETCH(QString, message);
    ScopedWorkingDirectory directory;
    QVERIFY(directory.IsValid());
    const SpecialEntry entry(kind, "report.txt");
    QVERIFY2(entry.IsValid(), qPrintable(entry.Error()));
    Windows windows;
    ui::TtulForm& form = windows.Main();
    QVERIFY(Choose(form.blank));
    QVERIFY(PressAnswerButtons(form, Sheet("4444444444444444444")));

    bool progressSeen = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const QWidgetList windowsNow = QApplication::topLevelWidgets();
        progressSeen = progressSeen || std::any_of(windowsNow.begin(), windowsNow.end(), [](const QWidget* w) {
                           return w->objectName() == "progressWindow" && w->isVisible();
                       });
    });
    watch.start(10);
    // Should a read never end, the wait is given up as if the program ended, and the row fails
    // on its time instead of hanging. A short event loop then clears the application's quit, so
    // that the next row starts afresh.
    struct GuardAfterwards {
        bool fired = false;
        ~GuardAfterwards()
        {
            if (!fired)
                return;
            QTimer::singleShot(0, [] { QCoreApplication::quit(); });
            QCoreApplication::exec();
        }
    } guard;
    QObject timers;
    QTimer::singleShot(3000, &timers, [&guard] {
        guard.fired = true;
        QCoreApplication::exit(99);
    });
    DialogCatcher dialogs;
    for (int press = 1; press <= (message.isEmpty() ? 1 : 2); ++press) {
        QElapsedTimer clock;
        clock.start();
        QVERIFY(PressAnswerButtons(form, {4}));
        const qint64 took = clock.elapsed();
        QVERIFY2(took < platform::ProgressDelay.count(),
                 qPrintable(QString("press %1 took %2 ms").arg(press).arg(took)));
        if (message.isEmpty()) {
            QCOMPARE(dialogs.Seen().size(), std::size_t(0));
            QCOMPARE(ResultCaptions(form), AllZerosOnDesignCaptions());
        } else {
            QCOMPARE(dialogs.Seen().size(), std::size_t(press));
            QCOMPARE(dialogs.Seen().back().text, message);
            QCOMPARE(form.blankLabel->Caption(), QString("Утверждение № 20"));
            QVERIFY(form.Box2->isVisible());
        }
    }
    QVERIFY(!progressSeen);
}

// The child of failingReportStepForAnUnprivilegedUser: keys one sheet in blank-entry mode
// as user nobody and prints what the error box said.
int RunUnprivilegedScenario(int argc, char* argv[])
{
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
        std::printf("%s\n", std::strerror(errno));
        return CouldNotDropPrivileges;
    }
    QApplication application(argc, argv);
    Windows windows;
    ui::TtulForm& form = windows.Main();
    DialogCatcher dialogs;
    if (!Choose(form.blank) || !PressAnswerButtons(form, Sheet(AllZeros)))
        std::printf("could not key the sheet\n");
    else if (dialogs.Seen().size() != 1)
        std::printf("dialogs seen: %zu\n", dialogs.Seen().size());
    else if (form.next1->isVisible() || ResultCaptions(form) != DesignCaptions() || !form.Box3->isHidden() ||
             !form.Box2->isVisible())
        std::printf("the screen went on as if the step had worked\n");
    else
        std::printf("%s\n", qPrintable(dialogs.Seen().front().text));
    return 0;
}

int main(int argc, char* argv[])
{
    if (argc == 2 && std::strcmp(argv[1], UnprivilegedScenarioOption) == 0)
        return RunUnprivilegedScenario(argc, argv);
    QApplication application(argc, argv);
    tst_Results test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_results.moc"
