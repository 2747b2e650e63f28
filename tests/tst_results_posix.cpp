// The results screen against the failures only POSIX systems have: a deleted working directory,
// a link loop, the open-file limit, an unprivileged user, and every kind of entry under the name.
// What every system shares is in tst_results.cpp.

#include "osfixtures.h"
#include "platform/offthread.h"
#include "questionnaire/answers.h"
#include "textfixtures.h"
#include "uifixtures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <QProcess>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <mutex>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace tul;
using namespace tul::testsupport;

Q_DECLARE_METATYPE(tul::testsupport::EntryKind)

namespace {

// Twenty presses of "0": the scores every test here expects unless it says otherwise.
const QString AllZeros = "44444444444444444444";
QStringList AllZerosOnDesignCaptions() { return CaptionsWithScores({"80", "24", "24", "20", "16", "24"}, false); }

const char* const UnprivilegedScenarioOption = "--unprivileged-scenario";
const int CouldNotDropPrivileges = 77;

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

// While it lives, the process's address space may grow by `room` bytes at most.
class ScopedAddressSpaceLimit {
public:
    explicit ScopedAddressSpaceLimit(std::size_t room)
    {
        long pages = 0;
        if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%ld", &pages) != 1)
                pages = 0;
            std::fclose(statm);
        }
        valid_ = pages > 0 && ::getrlimit(RLIMIT_AS, &before_) == 0;
        if (!valid_)
            return;
        rlimit limit = before_;
        limit.rlim_cur = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + room;
        valid_ = ::setrlimit(RLIMIT_AS, &limit) == 0;
    }
    ~ScopedAddressSpaceLimit()
    {
        if (valid_)
            ::setrlimit(RLIMIT_AS, &before_);
    }
    ScopedAddressSpaceLimit(const ScopedAddressSpaceLimit&) = delete;
    ScopedAddressSpaceLimit& operator=(const ScopedAddressSpaceLimit&) = delete;

    bool IsValid() const { return valid_; }

private:
    rlimit before_{};
    bool valid_ = false;
};

// Threads that wait until it ends, each on a stack of its own.
class StackHolders {
public:
    StackHolders() = default;
    ~StackHolders()
    {
        {
            const std::lock_guard lock(mutex_);
            ending_ = true;
        }
        ended_.notify_all();
        for (std::thread& thread : threads_)
            thread.join();
    }
    StackHolders(const StackHolders&) = delete;
    StackHolders& operator=(const StackHolders&) = delete;

    void Start(int count = 16)
    {
        for (int i = 0; i < count; ++i)
            threads_.emplace_back([this] {
                std::unique_lock lock(mutex_);
                ended_.wait(lock, [this] { return ending_; });
            });
    }

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    bool ending_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace

class tst_ResultsPosix : public QObject {
    Q_OBJECT
private slots:
    void failingReportStep_data();
    void failingReportStep();
    void failingReportStepForAnUnprivilegedUser_data();
    void failingReportStepForAnUnprivilegedUser();
    void anyKindOfReportEntryLeavesTheWindowAnswering_data();
    void anyKindOfReportEntryLeavesTheWindowAnswering();
};

void tst_ResultsPosix::failingReportStep_data()
{
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("message");
    // No address space left for the worker's stack: the thread cannot be started. First, before
    // any step has run: the thread a step runs on is kept for the steps after it.
    QTest::addRow("a worker thread that cannot be started") << "no thread" << QString("I/O error %1.").arg(EAGAIN);
    QTest::addRow("a directory named report.txt") << "directory"
                                                  << "File access denied.";
    QTest::addRow("the working directory deleted") << "deleted"
                                                   << "File not found.";
    QTest::addRow("report.txt a symbolic link to itself") << "loop" << QString("I/O error %1.").arg(ELOOP);
    QTest::addRow("the open-file limit reached") << "limit"
                                                 << "Too many open files.";
}

void tst_ResultsPosix::failingReportStep()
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

    if (cause == "no thread") {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the address sanitizer's own allocator needs the address space that is taken away here");
#endif
    }

    DialogCatcher dialogs;
    {
        StackHolders holders;
        std::unique_ptr<ScopedOpenFileLimit> limit;
        std::unique_ptr<ScopedAddressSpaceLimit> space;
        if (cause == "limit") {
            limit = std::make_unique<ScopedOpenFileLimit>(LowestFreeFd());
            QVERIFY(limit->IsValid());
        } else if (cause == "no thread") {
            // The C library keeps the stacks of ended threads for new ones: these take them all.
            holders.Start();
            // Room for the window's own small needs, none for a new thread's stack (8 MiB here).
            space = std::make_unique<ScopedAddressSpaceLimit>(std::size_t{2} << 20);
            QVERIFY(space->IsValid());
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

void tst_ResultsPosix::failingReportStepForAnUnprivilegedUser_data()
{
    QTest::addColumn<QString>("cause");
    QTest::addRow("report.txt present but not readable") << "unreadable";
    QTest::addRow("report.txt missing and the directory not writable") << "unwritable";
}

// Permissions do not stop root, so the program runs in a child process as another user.
// The child is this test program started afresh (a forked copy would inherit Qt's paint
// threads as dead ones); it drops privileges before it makes its application object.
void tst_ResultsPosix::failingReportStepForAnUnprivilegedUser()
{
    QFETCH(QString, cause);
    ScopedWorkingDirectory directory;
    QVERIFY(directory.IsValid());
    if (cause == "unreadable") {
        QVERIFY(WriteBytes(directory.Path() + "/report.txt", "secret\n"));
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

void tst_ResultsPosix::anyKindOfReportEntryLeavesTheWindowAnswering_data()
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
void tst_ResultsPosix::anyKindOfReportEntryLeavesTheWindowAnswering()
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
    tst_ResultsPosix test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_results_posix.moc"
