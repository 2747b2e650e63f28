// Text files on POSIX systems, against the failures the system itself produces: errno and the
// codes, links, devices, FIFOs and sockets under the name, limits, permissions, failing reads,
// full and read-only file systems. What every system shares is in tst_textfile.cpp.

#include "osfixtures.h"
#include "text/inouterror.h"
#include "text/report.h"
#include "text/textfile.h"
#include "textfixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using tul::testsupport::ChildOutcome;
using tul::testsupport::EntriesOf;
using tul::testsupport::EntryKind;
using tul::testsupport::FailureOf;
using tul::testsupport::IoErrorText;
using tul::testsupport::Lines;
using tul::testsupport::ModificationTime;
using tul::testsupport::MountTmpfs;
using tul::testsupport::OpenFdCount;
using tul::testsupport::QFailureOf;
using tul::testsupport::ReadBytes;
using tul::testsupport::ReportStepBytes;
using tul::testsupport::RunAsUnprivilegedUser;
using tul::testsupport::RunInChild;
using tul::testsupport::RunInPrivateMounts;
using tul::testsupport::RunProgram;
using tul::testsupport::ScopedOpenFileLimit;
using tul::testsupport::ScopedWorkingDirectory;
using tul::testsupport::SetTimesInThePast;
using tul::testsupport::SpecialEntry;
using tul::testsupport::WriteBytes;
using tul::text::FileExists;
using tul::text::InOutError;
using tul::text::IoDirection;
using tul::text::OsCodeFromErrno;
using tul::text::RaiseLastOsError;
using tul::text::TextFile;

namespace {

// The name is relative, so it is looked up in the current directory. The tests that create this
// file therefore enter a ScopedWorkingDirectory first. Calls to Qt and the system spell out the
// same literal, so a changed name has to change in both places.
const std::string kReport = "report.txt";

// A regular file that the system gives a size (4096) but whose read fails at once: the link speed
// of the loopback device, which has none (EINVAL). Every network namespace has a loopback device.
const char* const kFailingReadFile = "/sys/class/net/lo/speed";

// Empty if kFailingReadFile fails to read as described here, else why not.
QString FailingReadFileMissing()
{
    struct stat st {};
    // Three things must hold: the name resolves, it is a regular file, and its size is not zero.
    // The size matters because a file of size 0 reads as empty without an error, as
    // pseudoFileWithoutASizeReadsAsEmpty shows, so the failing read would never be reached.
    if (::stat(kFailingReadFile, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0)
        return QStringLiteral("%1 is no regular file with a size here").arg(kFailingReadFile);
    const int fd = ::open(kFailingReadFile, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return QStringLiteral("%1 cannot be opened here").arg(kFailingReadFile);
    char byte;
    // The && looks at errno only after read() has returned a negative value, when it is
    // meaningful. The result is kept in a bool because the close() that follows may change errno.
    const bool fails = ::read(fd, &byte, 1) < 0 && errno == EINVAL;
    ::close(fd);
    return fails ? QString() : QStringLiteral("reading %1 does not fail with EINVAL here").arg(kFailingReadFile);
}

// The ways a file gets opened: each on its own, and the report step, which does all it needs.
enum class Opening { CreateNew, Reset, ReportStep };

// Opens `file` the way a row asks; true unless creating found the file already there.
bool Open(TextFile& file, Opening opening)
{
    // Failures leave this function as exceptions, so the return value says nothing about errors.
    // Only CreateNew can give false; the other two openings reach the final return whenever they
    // do not throw.
    switch (opening) {
    case Opening::CreateNew: return file.CreateNew();
    case Opening::Reset: file.Reset(); break;
    case Opening::ReportStep: tul::text::RunReportStep(file); break;
    }
    return true;
}

// What sits under the name a FileExists row asks about.
enum class Entry {
    Missing,
    RegularFile,
    Directory,
    LinkToFile,
    LinkToDirectory,
    DanglingLink,
    LinkToItself,
    EmptyName
};

// Ways a report step can fail again and again.
enum class RepeatedFailure { ResetOnDirectory, FailingRead, FailingReadOneFileReused };

}  // namespace

// The macro specializes a Qt template, which has to happen outside the unnamed namespace and
// before a test uses the type in addColumn or QFETCH. That is why the unnamed namespace is closed
// above and opened again below.
Q_DECLARE_METATYPE(Opening)
Q_DECLARE_METATYPE(Entry)
Q_DECLARE_METATYPE(RepeatedFailure)
Q_DECLARE_METATYPE(IoDirection)
Q_DECLARE_METATYPE(EntryKind)

namespace {

// The report step's outcome as text: "read N bytes", or the message of its error.
std::string ReportStepOutcome()
{
    // FailureOf gives "(no error)" when the step completes, and only then has bytes been assigned.
    // A report of "line\r\n" thus becomes "read 6 bytes". Putting both outcomes into one string
    // lets a child process hand its result back to the test.
    std::uint64_t bytes = 0;
    const std::string failure = FailureOf([&] { bytes = ReportStepBytes(); });
    return failure == "(no error)" ? "read " + std::to_string(bytes) + " bytes" : failure;
}

// The size is signed like the other Qt sizes here, so rows can compute with it. Files of 3 *
// kBuffer + 10 bytes make the reader fill its buffer several times and end on a partly filled one.
constexpr qsizetype kBuffer = static_cast<qsizetype>(TextFile::BufferSize);

// The descriptor this process has open on `path`, or -1.
int FdOpenOn(const QString& path)
{
    // The links in /proc/self/fd name the resolved path. Without resolving the wanted path as
    // well, a temporary directory reached through a link would never match. The file must exist,
    // as the canonical path of a missing file is empty.
    const QString wanted = QFileInfo(path).canonicalFilePath();
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& entry : fds.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System)) {
        if (QFileInfo(fds.filePath(entry)).symLinkTarget() == wanted)
            return entry.toInt();
    }
    return -1;
}

// The open flags the kernel records for descriptor `fd`, or -1.
long OpenFlagsOf(int fd)
{
    // /proc/self/fdinfo describes the descriptors of this very process, so the caller has to ask
    // while the file is still open.
    QFile info(QStringLiteral("/proc/self/fdinfo/%1").arg(fd));
    if (!info.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : info.readAll().split('\n')) {
        // The prefix "flags:" has six characters, so mid(6) leaves the tab and the number, and
        // trimming removes the tab. The kernel prints the value in octal: "flags:\t02000000" is
        // read in base 8 as 524288.
        if (line.startsWith("flags:"))
            return line.mid(6).trimmed().toLong(nullptr, 8);
    }
    return -1;
}

}  // namespace

// Runs each slot once per row of the slot with the same name plus "_data", or once if there is
// none. Tests that change something belonging to the whole process (user, umask, mounts), or that
// might never finish, do their work in a child and bring back one string to compare. Where the
// machine does not allow the setup, they skip rather than fail. The open file limit is the
// exception: it is lowered in the test process itself, for one scope.
class tst_TextFilePosix : public QObject {
    Q_OBJECT

private slots:
    void codeForErrno_data();
    void codeForErrno();
    void raiseLastOsErrorTakesErrno();

    void fileExists_data();
    void fileExists();

    void danglingLinkCreatesNothing_data();
    void danglingLinkCreatesNothing();
    void opensAreCloseOnExec_data();
    void opensAreCloseOnExec();

    void deletedWorkingDirectory();
    void linkToItself();
    void openFileLimitReached_data();
    void openFileLimitReached();
    void unreadableFile();
    void unwritableDirectory();
    void failingRead();
    void pseudoFileWithoutASizeReadsAsEmpty();
    void whatTheNameLeadsTo_data();
    void whatTheNameLeadsTo();
    void whatTheNameLeadsToWithoutProc_data();
    void whatTheNameLeadsToWithoutProc();
    void swapBetweenLookAndOpenCannotSlipPast_data();
    void swapBetweenLookAndOpenCannotSlipPast();
    void fileSystemFailures_data();
    void fileSystemFailures();
    void injectedReadFailure_data();
    void injectedReadFailure();
    void interruptedRead_data();
    void interruptedRead();
    void createdFileFollowsUmask_data();
    void createdFileFollowsUmask();
    void invalidNames_data();
    void invalidNames();
    void failedStepsLeakNoHandles_data();
    void failedStepsLeakNoHandles();
};

void tst_TextFilePosix::codeForErrno_data()
{
    // The column names and types have to match the QFETCH lines of the test. Each row gives an
    // errno and the code expected for it when reading and when writing.
    QTest::addColumn<int>("err");
    QTest::addColumn<int>("whileReading");
    QTest::addColumn<int>("whileWriting");
    QTest::addRow("a missing file is not found") << ENOENT << 2 << 2;
    QTest::addRow("a file where a directory should be is an invalid name") << ENOTDIR << 3 << 3;
    QTest::addRow("a name too long is an invalid name") << ENAMETOOLONG << 3 << 3;
    QTest::addRow("the process limit is too many open files") << EMFILE << 4 << 4;
    QTest::addRow("the system limit is too many open files") << ENFILE << 4 << 4;
    QTest::addRow("no permission is access denied") << EACCES << 5 << 5;
    QTest::addRow("an operation not permitted is access denied") << EPERM << 5 << 5;
    QTest::addRow("a read-only file system is access denied") << EROFS << 5 << 5;
    QTest::addRow("a directory is access denied") << EISDIR << 5 << 5;
    QTest::addRow("a socket or a device without a driver is access denied") << ENXIO << 5 << 5;
    // This is the only row where the direction decides: the same EIO gives 100 while reading and
    // 101 while writing.
    QTest::addRow("an I/O error is a disk read error or a disk write error") << EIO << 100 << 101;
    // A lack of space gives the write error even when the direction passed is Reading, unlike EIO
    // above.
    QTest::addRow("a full disk is a disk write error") << ENOSPC << 101 << 101;
    QTest::addRow("a full quota is a disk write error") << EDQUOT << 101 << 101;
    // From here on the errno has no code of its own and comes back unchanged in both directions. A
    // caller therefore sees the system's own number.
    QTest::addRow("a link loop keeps its own number") << ELOOP << ELOOP << ELOOP;
    QTest::addRow("a busy text file keeps its own number") << ETXTBSY << ETXTBSY << ETXTBSY;
    QTest::addRow("a file too large keeps its own number") << EFBIG << EFBIG << EFBIG;
    QTest::addRow("a stale network handle keeps its own number") << ESTALE << ESTALE << ESTALE;
}

void tst_TextFilePosix::codeForErrno()
{
    QFETCH(int, err);
    QFETCH(int, whileReading);
    QFETCH(int, whileWriting);
    QCOMPARE(OsCodeFromErrno(err, IoDirection::Reading), whileReading);
    QCOMPARE(OsCodeFromErrno(err, IoDirection::Writing), whileWriting);
}

void tst_TextFilePosix::raiseLastOsErrorTakesErrno()
{
    // The code starts at 0 so that a call that does not throw fails the comparison below instead
    // of passing unnoticed.
    int code = 0;
    std::string message;
    // errno is set directly before the call, with nothing in between that could overwrite it.
    // ENAMETOOLONG becomes code 3, whose message is "Invalid filename".
    errno = ENAMETOOLONG;
    try {
        RaiseLastOsError(IoDirection::Reading);
    } catch (const InOutError& e) {
        code = e.ErrorCode();
        message = e.what();
    }
    QCOMPARE(code, 3);
    QCOMPARE(QString::fromStdString(message), QStringLiteral("Invalid filename"));
}

void tst_TextFilePosix::fileExists_data()
{
    QTest::addColumn<Entry>("entry");
    QTest::addColumn<bool>("exists");
    QTest::addRow("a missing name is absent") << Entry::Missing << false;
    QTest::addRow("a regular file exists") << Entry::RegularFile << true;
    QTest::addRow("a directory counts as absent") << Entry::Directory << false;
    QTest::addRow("a link to a file exists") << Entry::LinkToFile << true;
    QTest::addRow("a link to a directory counts as absent") << Entry::LinkToDirectory << false;
    QTest::addRow("a dangling link counts as absent") << Entry::DanglingLink << false;
    QTest::addRow("a link to itself counts as absent") << Entry::LinkToItself << false;
    QTest::addRow("an empty name is absent") << Entry::EmptyName << false;
}

void tst_TextFilePosix::fileExists()
{
    QFETCH(Entry, entry);
    QFETCH(bool, exists);
    ScopedWorkingDirectory wd;
    QVERIFY(wd.IsValid());
    // This is a copy, so the EmptyName case can clear it without touching the shared constant.
    std::string name = kReport;
    switch (entry) {
    case Entry::Missing: break;
    case Entry::RegularFile: QVERIFY(WriteBytes("report.txt", "x\n")); break;
    case Entry::Directory: QVERIFY(QDir().mkdir("report.txt")); break;
    case Entry::LinkToFile:
        QVERIFY(WriteBytes("target", "x\n"));
        // The target is stored as plain text and resolved from the directory that holds the link,
        // so "target" means the file made in the line above.
        QCOMPARE(::symlink("target", "report.txt"), 0);
        break;
    case Entry::LinkToDirectory:
        QVERIFY(QDir().mkdir("target"));
        QCOMPARE(::symlink("target", "report.txt"), 0);
        break;
    // symlink() does not check its target, so the call succeeds although no "target" exists.
    case Entry::DanglingLink: QCOMPARE(::symlink("target", "report.txt"), 0); break;
    case Entry::LinkToItself: QCOMPARE(::symlink("report.txt", "report.txt"), 0); break;
    case Entry::EmptyName: name.clear(); break;
    }
    // Among these rows only a regular file counts, whether reached directly or through a link.
    // Names that cannot be resolved, such as the link to itself, must give false and not an
    // exception.
    QCOMPARE(FileExists(name), exists);
}

void tst_TextFilePosix::danglingLinkCreatesNothing_data()
{
    QTest::addColumn<Opening>("opening");
    QTest::addRow("the report step") << Opening::ReportStep;
    QTest::addRow("creating exclusively") << Opening::CreateNew;
}

void tst_TextFilePosix::danglingLinkCreatesNothing()
{
    QFETCH(Opening, opening);
    ScopedWorkingDirectory wd;
    QVERIFY(wd.IsValid());
    const SpecialEntry link(EntryKind::DanglingLink, "report.txt");
    QVERIFY2(link.IsValid(), qPrintable(link.Error()));
    // The link counts as absent, so the report step has reason to create the file. This is the
    // situation in which following the link would make a new file somewhere else.
    QCOMPARE(FileExists(kReport), false);

    TextFile file;
    file.Assign(kReport);
    // The result of Open is dropped on purpose. If CreateNew merely returned false here, the
    // failure text would be "(no error)" and the next line would fail, so both openings are
    // required to throw.
    const QString failure = QFailureOf([&] { Open(file, opening); });
    QCOMPARE(failure, QStringLiteral("File access denied"));
    // Nothing where the link points, nothing new here, and the link is still a link to nowhere.
    QCOMPARE(EntriesOf(link.ElsewhereDir()), QStringList());
    QCOMPARE(EntriesOf(wd.Path()), QStringList{"report.txt"});
    QCOMPARE(QFileInfo("report.txt").symLinkTarget(), link.LinkTarget());
    QCOMPARE(QFileInfo::exists(link.LinkTarget()), false);
    // The failed opening must leave the file assigned but not open, which is why closing it is an
    // error of its own, 103.
    QCOMPARE(QFailureOf([&] { file.Close(); }), IoErrorText(103));
}

void tst_TextFilePosix::opensAreCloseOnExec_data()
{
    QTest::addColumn<Opening>("opening");
    QTest::addRow("a created file") << Opening::CreateNew;
    QTest::addRow("a file opened for reading") << Opening::Reset;
}

void tst_TextFilePosix::opensAreCloseOnExec()
{
    QFETCH(Opening, opening);
    ScopedWorkingDirectory wd;
    QVERIFY(wd.IsValid());
    // Reset needs a file to open, while CreateNew succeeds only if there is none, so just one of
    // the two rows writes it first.
    if (opening == Opening::Reset)
        QVERIFY(WriteBytes("report.txt", "x\n"));
    TextFile file;
    file.Assign(kReport);
    // A false result would mean the file was already there and nothing had been opened, leaving no
    // descriptor to look for.
    QCOMPARE(Open(file, opening), true);
    const int fd = FdOpenOn("report.txt");
    QVERIFY(fd >= 0);
    // The flag has to be part of the recorded open flags, so that a program started later by this
    // process does not inherit the descriptor.
    QCOMPARE(OpenFlagsOf(fd) & O_CLOEXEC, long(O_CLOEXEC));
    file.Close();
}

void tst_TextFilePosix::deletedWorkingDirectory()
{
    ScopedWorkingDirectory wd;
    QVERIFY(wd.IsValid());
    // Linux lets a process remove the directory it is working in. Relative names then fail with
    // ENOENT, for creating as well as for opening, which is why both calls below report "File not
    // found".
    QVERIFY(QDir().rmdir(wd.Path()));
    QCOMPARE(FileExists(kReport), false);
    QCOMPARE(QFailureOf([] { ReportStepBytes(); }), QStringLiteral("File not found"));
    TextFile file;
    file.Assign(kReport);
    QCOMPARE(QFailureOf([&] { file.Reset(); }), QStringLiteral("File not found"));
}

void tst_TextFilePosix::linkToItself()
{
    ScopedWorkingDirectory wd;
    QVERIFY(wd.IsValid());
    QCOMPARE(::symlink("report.txt", "report.txt"), 0);
    const QString loop = IoErrorText(ELOOP);
    // The existence check swallows the link loop and answers false, while the three openings below
    // report it with its number.
    QCOMPARE(FileExists(kReport), false);

    TextFile file;
    file.Assign(kReport);
    // CreateNew must throw here rather than return false, as a link loop is not a file that is
    // already there. The same object is then used for Reset, so a failed creation must not stop a
    // later attempt.
    QCOMPARE(QFailureOf([&] { file.CreateNew(); }), loop);
    QCOMPARE(QFailureOf([&] { file.Reset(); }), loop);
    QCOMPARE(QFailureOf([] { ReportStepBytes(); }), loop);
}

void tst_TextFilePosix::openFileLimitReached_data()
{
    QTest::addColumn<bool>("present");
    QTest::addRow("creating the missing file") << false;
    QTest::addRow("opening the present file for reading") << true;
}

void tst_TextFilePosix::openFileLimitReached()
{
    QFETCH(bool, present);
    ScopedWorkingDirectory wd;
    QVERIFY(wd.IsValid());
    if (present)
        QVERIFY(WriteBytes("report.txt", "line\n"));
    std::string failure;
    {
        // The limit is one more than the highest descriptor allowed. If 0 to 6 are in use, the
        // lowest free number is 7, and with a limit of 7 the next open() would need exactly that
        // number and fails with EMFILE.
        ScopedOpenFileLimit noRoom(static_cast<rlim_t>(tul::testsupport::LowestFreeFd()));
        QVERIFY(noRoom.IsValid());
        // The text is kept in a variable outside the block, so the comparisons below run after the
        // old limit has come back.
        failure = FailureOf([] { ReportStepBytes(); });
    }
    QCOMPARE(QString::fromStdString(failure), QStringLiteral("Too many open files"));
    // A failed creation must leave no file behind, and a failed opening must not remove the one
    // that was present.
    QCOMPARE(QFileInfo::exists("report.txt"), present);
    // With the limit back the same step succeeds.
    QCOMPARE(ReportStepBytes(), std::uint64_t(present ? 5 : 0));
}

void tst_TextFilePosix::unreadableFile()
{
    ScopedWorkingDirectory wd;
    QVERIFY(wd.IsValid());
    // Other users need to enter the directory. Otherwise the child would be stopped on the way to
    // the file, and the test would say nothing about the file's own permissions.
    QVERIFY(wd.Chmod(0755));
    QVERIFY(WriteBytes("report.txt", "private\n"));
    // Mode 0 takes away every permission, but root may still read such a file. The step therefore
    // runs as an unprivileged user.
    QCOMPARE(::chmod("report.txt", 0), 0);

    const ChildOutcome outcome = RunAsUnprivilegedUser([] {
        // Present first: the failure must come from the file, not from the way to it.
        return std::string(FileExists(kReport) ? "present, " : "absent, ") + FailureOf([] { ReportStepBytes(); });
    });
    // Failing to change the user is a property of the machine and skips the test. Every other
    // status except Ran is a failure.
    if (outcome.status == ChildOutcome::Status::CouldNotDrop)
        QSKIP(("cannot run as an unprivileged user: " + outcome.text).c_str());
    QVERIFY2(outcome.status == ChildOutcome::Status::Ran, outcome.text.c_str());
    // Asking whether a file exists needs permission on the directories only, so the file is
    // "present" even though opening it is denied.
    QCOMPARE(QString::fromStdString(outcome.text), QStringLiteral("present, File access denied"));

    // Permission to read returns so that the test can see that the refused step left the content
    // as it was.
    QCOMPARE(::chmod("report.txt", 0644), 0);
    QCOMPARE(ReadBytes("report.txt"), QByteArray("private\n"));
}

void tst_TextFilePosix::unwritableDirectory()
{
    ScopedWorkingDirectory wd;
    QVERIFY(wd.IsValid());
    // Mode 0555 lets everyone list and enter the directory but takes away writing, which creating
    // a file in it needs.
    QVERIFY(wd.Chmod(0555));

    const ChildOutcome outcome = RunAsUnprivilegedUser([] {
        // Entering the directory works, so only the creation can be refused.
        return std::string(::access(".", R_OK | X_OK) == 0 ? "entered, " : "not entered, ") +
               FailureOf([] { ReportStepBytes(); });
    });
    // Write permission returns before the first check, because QSKIP and a failing QVERIFY2 leave
    // the function at once and would otherwise leave the directory read-only.
    QVERIFY(wd.Chmod(0700));
    if (outcome.status == ChildOutcome::Status::CouldNotDrop)
        QSKIP(("cannot run as an unprivileged user: " + outcome.text).c_str());
    QVERIFY2(outcome.status == ChildOutcome::Status::Ran, outcome.text.c_str());
    QCOMPARE(QString::fromStdString(outcome.text), QStringLiteral("entered, File access denied"));
    QCOMPARE(QFileInfo::exists("report.txt"), false);
}

void tst_TextFilePosix::failingRead()
{
    // A real read error on an open file, with the number of its errno.
    if (const QString missing = FailingReadFileMissing(); !missing.isEmpty())
        QSKIP(qPrintable(missing));
    // EINVAL has no code of its own, so the error is expected to carry the errno itself.
    const QString expected = IoErrorText(EINVAL);
    TextFile file;
    file.Assign(kFailingReadFile);
    // Opening must succeed: the failure belongs to the first read. An exception here would escape
    // and fail the test.
    file.Reset();
    QCOMPARE(QFailureOf([&] { file.Eof(); }), expected);
    // The error has to come again on the next call. A failed read must not make the file look as
    // if it had ended, which would turn a damaged file into a short one.
    QCOMPARE(QFailureOf([&] { file.ReadLine(); }), expected);
    file.Close();
}

// The system's pseudo-files have no size (st_size 0) though a read would give text: nothing is
// read past the size at opening, so they read as empty.
void tst_TextFilePosix::pseudoFileWithoutASizeReadsAsEmpty()
{
    QFile status(QStringLiteral("/proc/self/status"));
    QVERIFY(status.open(QIODevice::ReadOnly));
    QVERIFY(!status.readAll().isEmpty());
    // Together with the line above this proves the premise: the kernel has text to give although
    // the size is 0. Without it the test could pass on a file that is really empty.
    QCOMPARE(status.size(), qint64(0));
    TextFile file;
    file.Assign("/proc/self/status");
    file.Reset();
    QVERIFY(file.Eof());
    QCOMPARE(file.BytesRead(), std::uint64_t{0});
    file.Close();
}

void tst_TextFilePosix::whatTheNameLeadsTo_data()
{
    QTest::addColumn<EntryKind>("kind");
    QTest::addColumn<QString>("outcome");  // "read" stands for reading the whole file elsewhere
    const QString denied = QStringLiteral("File access denied");
    QTest::addRow("a dangling link is not followed to create its target") << EntryKind::DanglingLink << denied;
    QTest::addRow("a link to /dev/zero is not read") << EntryKind::LinkToDevZero << denied;
    QTest::addRow("a chain of links to a device is not read") << EntryKind::LinkChainToDevice << denied;
    QTest::addRow("a link to a directory is no file") << EntryKind::LinkToDirectory << denied;
    QTest::addRow("a directory is no file") << EntryKind::Directory << denied;
    QTest::addRow("a FIFO that is being written is not read") << EntryKind::FifoWithWriter << denied;
    // Opening a FIFO for reading normally blocks until a writer appears, so this row also requires
    // that the step does not wait.
    QTest::addRow("a FIFO without a writer does not wait for one") << EntryKind::FifoWithoutWriter << denied;
    QTest::addRow("a UNIX socket is no file") << EntryKind::UnixSocket << denied;
    QTest::addRow("a link loop keeps its own number") << EntryKind::LinkLoop << IoErrorText(ELOOP);
    QTest::addRow("a regular file elsewhere is read through a link") << EntryKind::LinkToFileElsewhere << "read";
}

// Whatever "report.txt" is, the step ends at once with its message, and creates or changes nothing
// here or where a link points. Run in a child, so that a step that would read for ever fails the
// test instead of hanging it.
void tst_TextFilePosix::whatTheNameLeadsTo()
{
    QFETCH(EntryKind, kind);
    QFETCH(QString, outcome);
    ScopedWorkingDirectory wd;
    QVERIFY(wd.IsValid());
    const SpecialEntry entry(kind, "report.txt");
    QVERIFY2(entry.IsValid(), qPrintable(entry.Error()));
    // Both listings are taken after the entry has been made, so "report.txt" is already among the
    // names here and anything new afterwards comes from the step.
    const QStringList here = EntriesOf(wd.Path());
    const QStringList there = EntriesOf(entry.ElsewhereDir());
    if (outcome == "read")
        outcome = QStringLiteral("read %1 bytes").arg(entry.Content().size());

    const ChildOutcome step = RunInChild([] { return ReportStepOutcome(); }, 10000);
    QVERIFY2(step.status == ChildOutcome::Status::Ran, step.text.c_str());
    QCOMPARE(QString::fromStdString(step.text), outcome);

    QCOMPARE(EntriesOf(wd.Path()), here);
    // The directory elsewhere is compared only for the kinds that have one.
    if (!entry.ElsewhereDir().isEmpty())
        QCOMPARE(EntriesOf(entry.ElsewhereDir()), there);
    // Following a link to a regular file is allowed, but just for reading. Content and
    // modification time must stay as they were, and the link must not have been replaced by a
    // file.
    if (kind == EntryKind::LinkToFileElsewhere) {
        QCOMPARE(ReadBytes(entry.LinkTarget()), entry.Content());
        QCOMPARE(ModificationTime(entry.LinkTarget()), entry.ContentModificationTime());
        QCOMPARE(QFileInfo("report.txt").isSymLink(), true);
    }
}

void tst_TextFilePosix::whatTheNameLeadsToWithoutProc_data() { whatTheNameLeadsTo_data(); }

// Where /proc is not mounted the file is opened again by its name; the same rules hold.
void tst_TextFilePosix::whatTheNameLeadsToWithoutProc()
{
    QFETCH(EntryKind, kind);
    QFETCH(QString, outcome);
    ScopedWorkingDirectory wd;
    QVERIFY(wd.IsValid());
    const SpecialEntry entry(kind, "report.txt");
    QVERIFY2(entry.IsValid(), qPrintable(entry.Error()));
    const QStringList here = EntriesOf(wd.Path());
    if (outcome == "read")
        outcome = QStringLiteral("read %1 bytes").arg(entry.Content().size());

    const ChildOutcome step = RunInPrivateMounts([] {
        // An empty result means the mount worked; otherwise it holds the reason. The mount is made
        // inside the child's private mounts, so /proc stays visible to the test process.
        const std::string hidden = MountTmpfs("/proc", "size=4k");
        if (!hidden.empty())
            return "cannot hide /proc: " + hidden;
        // This makes sure that /proc is really gone. If it were still there, the step would take
        // its usual route and the test would pass without covering the other one.
        if (::access("/proc/self/fd", F_OK) == 0)
            return std::string("cannot hide /proc: it is still there");
        return ReportStepOutcome();
    });
    // rfind with position 0 tests whether the text starts with the prefix. These messages mean the
    // setup was impossible, so the test skips and does not count them as a wrong outcome.
    if (step.status == ChildOutcome::Status::CouldNotSetUp || step.text.rfind("cannot hide /proc", 0) == 0)
        QSKIP(("no mounts of its own for a child here: " + step.text).c_str());
    QVERIFY2(step.status == ChildOutcome::Status::Ran, step.text.c_str());
    QCOMPARE(QString::fromStdString(step.text), outcome);
    QCOMPARE(EntriesOf(wd.Path()), here);
    if (kind == EntryKind::LinkToFileElsewhere)
        QCOMPARE(ReadBytes(entry.LinkTarget()), entry.Content());
}

void tst_TextFilePosix::swapBetweenLookAndOpenCannotSlipPast_data()
{
    QTest::addColumn<bool>("hideProc");
    QTest::addRow("opened through /proc") << false;
    QTest::addRow("opened again by name where /proc is missing") << true;
}

// A thread swaps "report.txt" between a regular file and a link to /dev/zero as fast as it can
// while the file is opened and read again and again: each opening either reads the regular file
// or is refused, and the device is never read.
void tst_TextFilePosix::swapBetweenLookAndOpenCannotSlipPast()
{
    QFETCH(bool, hideProc);
    ScopedWorkingDirectory wd;
    QVERIFY(wd.IsValid());
    // The content is exactly two bytes long. The checks on BytesRead in the loop below depend on
    // that number.
    QVERIFY(WriteBytes("report.txt", "x\n"));
    QCOMPARE(::symlink("/dev/zero", "other"), 0);
    // The exchange is atomic, so "report.txt" exists at every moment and no opening can fail just
    // because the name is briefly missing. This first call also finds out whether the file system
    // supports it, and leaves "report.txt" as the link to the device.
    if (::renameat2(AT_FDCWD, "report.txt", AT_FDCWD, "other", RENAME_EXCHANGE) != 0)
        QSKIP("this file system cannot exchange two names");

    const auto race = [hideProc] {
        if (hideProc) {
            const std::string hidden = MountTmpfs("/proc", "size=4k");
            if (!hidden.empty())
                return "cannot hide /proc: " + hidden;
        }
        // Both threads use this flag, so it is atomic. It is declared before the thread that
        // refers to it.
        std::atomic<bool> stop{false};
        std::thread swapper([&] {
            while (!stop.load())
                ::renameat2(AT_FDCWD, "report.txt", AT_FDCWD, "other", RENAME_EXCHANGE);
        });
        int read = 0;
        int refused = 0;
        std::string wrong;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (wrong.empty() && std::chrono::steady_clock::now() < until) {
            // Each round starts with a new object, so a refused opening cannot affect the next
            // one.
            TextFile file;
            file.Assign(kReport);
            try {
                file.Reset();
                // For the regular file the count goes from 0 to 2 with the first line, and Eof
                // then ends the loop. The bound stops the loop as soon as more than two bytes have
                // been read, since a device that never ends would not do so.
                while (!file.Eof() && file.BytesRead() <= 2)
                    file.ReadLine();
                if (file.BytesRead() != 2)
                    wrong = "read " + std::to_string(file.BytesRead()) + " bytes from the device";
                ++read;
            } catch (const InOutError& e) {
                // Code 5, access denied, is the one refusal allowed. A different code means that
                // the swap led to some other failure, and its message ends the loop.
                if (e.ErrorCode() != 5)
                    wrong = e.what();
                ++refused;
            }
        }
        // The thread has to be stopped and joined before either return below, because destroying a
        // std::thread that is still joinable terminates the process.
        stop = true;
        swapper.join();
        if (!wrong.empty())
            return wrong;
        // Each outcome must have occurred at least once. If the file had only been read or only
        // been refused, the swap would never have met an opening and the run would prove nothing.
        return std::string(read > 0 && refused > 0 ? "both seen" : "the swap was never seen");
    };
    // Hiding /proc needs mounts of the child's own; the other row needs just a separate process.
    const ChildOutcome outcome = hideProc ? RunInPrivateMounts(race, 20000) : RunInChild(race, 20000);
    if (outcome.status == ChildOutcome::Status::CouldNotSetUp || outcome.text.rfind("cannot hide /proc", 0) == 0)
        QSKIP(("no mounts of its own for a child here: " + outcome.text).c_str());
    QVERIFY2(outcome.status == ChildOutcome::Status::Ran, outcome.text.c_str());
    QCOMPARE(QString::fromStdString(outcome.text), QStringLiteral("both seen"));
}

void tst_TextFilePosix::fileSystemFailures_data()
{
    QTest::addColumn<QString>("options");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("present");  // a file made before the step, if any
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QStringList>("entriesAfter");
    // The root directory of the tmpfs takes one inode and "other.txt" the second. With nr_inodes=2
    // none is left for "report.txt", so creating it fails with ENOSPC, which becomes 101.
    QTest::addRow("creating on a full file system is a disk write error")
        << "size=64k,nr_inodes=2" << false << "other.txt" << IoErrorText(101) << QStringList{"other.txt"};
    QTest::addRow("creating on a read-only file system is access denied") << "size=64k" << true << ""
                                                                          << "File access denied" << QStringList();
    QTest::addRow("a present file on a read-only file system is read") << "size=64k" << true << "report.txt"
                                                                       << "read 6 bytes" << QStringList{"report.txt"};
    // Here the present "report.txt" itself uses the last inode. Reading it needs no new one, so a
    // full file system must not get in the way.
    QTest::addRow("a present file on a full file system is read") << "size=64k,nr_inodes=2" << false << "report.txt"
                                                                  << "read 6 bytes" << QStringList{"report.txt"};
}

// A tmpfs of its own in a child's private mounts: really full, or really read-only.
void tst_TextFilePosix::fileSystemFailures()
{
    QFETCH(QString, options);
    QFETCH(bool, readOnly);
    QFETCH(QString, present);
    QFETCH(QString, outcome);
    QFETCH(QStringList, entriesAfter);
    ScopedWorkingDirectory wd;
    QVERIFY(wd.IsValid());
    QVERIFY(QDir().mkdir("mnt"));

    const std::string opts = options.toStdString();
    const std::string made = present.toStdString();
    const ChildOutcome step = RunInPrivateMounts([&] {
        std::string failure = MountTmpfs("mnt", opts);
        if (!failure.empty())
            return "cannot mount: " + failure;
        // The mount covers "mnt" only for names looked up after it, so entering the directory
        // comes second. From then on "report.txt" and "." refer to the tmpfs.
        if (::chdir("mnt") != 0)
            return std::string("cannot enter the mount");
        // The file has to be written before the remount below, after which nothing can be created.
        if (!made.empty() && !WriteBytes(QString::fromStdString(made), "line\r\n"))
            return std::string("cannot make ") + made;
        if (readOnly && ::mount(nullptr, ".", nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
            return std::string("cannot remount read-only");
        // The step's result and the listing are joined into one string, for instance "read 6 bytes
        // | report.txt". This also shows whether a failed step left a file behind.
        const std::string result = ReportStepOutcome();
        return result + " | " + EntriesOf(".").join(',').toStdString();
    });
    // Only a failed mount skips the test. The other messages, such as "cannot remount read-only",
    // do not start with "cannot mount", so they reach the comparison and fail it.
    if (step.status == ChildOutcome::Status::CouldNotSetUp || step.text.rfind("cannot mount", 0) == 0)
        QSKIP(("no mounts of its own for a child here: " + step.text).c_str());
    QVERIFY2(step.status == ChildOutcome::Status::Ran, step.text.c_str());
    QCOMPARE(QString::fromStdString(step.text), outcome + " | " + entriesAfter.join(','));
}

void tst_TextFilePosix::injectedReadFailure_data()
{
    QTest::addColumn<int>("err");
    QTest::addColumn<int>("failAfter");
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<QString>("outcome");
    QTest::addRow("EIO on the first read is a disk read error")
        << EIO << 0 << qsizetype(1000) << "I/O error 100 (code 100) after 0 bytes";
    // Two reads fill the buffer twice before the third fails, so 2 * kBuffer bytes have been
    // counted. The file is longer than that, so the error cannot be confused with its end.
    QTest::addRow("EIO deep in a long file is a disk read error")
        << EIO << 2 << 3 * kBuffer + 10 << QStringLiteral("I/O error 100 (code 100) after %1 bytes").arg(2 * kBuffer);
    QTest::addRow("another read error keeps its number")
        << EOVERFLOW << 0 << qsizetype(1000) << QStringLiteral("I/O error %1 (code %1) after 0 bytes").arg(EOVERFLOW);
    QTest::addRow("with no failure injected the file is read through")
        << 0 << 0 << 3 * kBuffer + 10 << QStringLiteral("read %1 bytes").arg(3 * kBuffer + 10);
}

namespace {

// The report step in a freshly started process with the read() stand-in preloaded and set by
// `settings` (NAME=VALUE); what the probe printed.
QString ReportStepWithReadShim(std::vector<std::string> settings)
{
    // Options already set for the sanitizer are kept and the new one is added after a colon, as
    // replacing the variable would lose them.
    const char* asan = std::getenv("ASAN_OPTIONS");
    settings.push_back(std::string("LD_PRELOAD=") + TUL_READSHIM);
    // The stand-in is loaded before the sanitizer's runtime; that is what it is for.
    settings.push_back(std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : std::string()) +
                       "verify_asan_link_order=0");
    const ChildOutcome step = RunProgram(TUL_REPORT_PROBE, {}, settings, 30000);
    // The text in parentheses matches none of the expected outcomes, so a probe that did not run
    // fails the comparison and shows its reason there.
    if (step.status != ChildOutcome::Status::Ran)
        return QString::fromStdString("(the probe did not run: " + step.text + ")");
    return QString::fromStdString(step.text).trimmed();
}

}  // namespace

// The report step in a freshly started process whose read() of "report.txt" fails as a failing
// disk would.
void tst_TextFilePosix::injectedReadFailure()
{
    QFETCH(int, err);
    QFETCH(int, failAfter);
    QFETCH(qsizetype, size);
    QFETCH(QString, outcome);
    ScopedWorkingDirectory wd;
    QVERIFY(wd.IsValid());
    // A line is 48 characters plus "\r\n", or 50 bytes. One line more than needed is made and the
    // rest cut off: for 1000 bytes that is 21 lines, 1050 bytes, cut to 1000. The file thus has
    // exactly the size the row expects, even if its last line is incomplete.
    QVERIFY(WriteBytes("report.txt", Lines(int(size / 50) + 1, 48, "\r\n").left(size)));
    QCOMPARE(ReportStepWithReadShim(
                 {"TUL_READSHIM_ERRNO=" + std::to_string(err), "TUL_READSHIM_FAIL_AFTER=" + std::to_string(failAfter)}),
             outcome);
}

void tst_TextFilePosix::interruptedRead_data()
{
    QTest::addColumn<int>("interruptAt");  // which read fails once with EINTR (from 1)
    QTest::addColumn<int>("shortAt");      // which read returns half of what it asks for (0: none)
    // Three full buffers and ten bytes: four reads with data, the fifth finds the end.
    QTest::addRow("a signal before the first read reads anything") << 1 << 0;
    QTest::addRow("a signal in the middle of the file") << 3 << 0;
    // Reading on must also work when no data is left: the interrupted call is repeated, and only
    // the repetition finds the end.
    QTest::addRow("a signal on the read that would find the end") << 5 << 0;
    // The second read returns half of what was asked for and the third fails with EINTR. The short
    // read must not be taken for the end of the file, and the interruption must not lose the bytes
    // already delivered.
    QTest::addRow("a signal midway through a read, then one before the next") << 3 << 2;
}

// On a network file system or FUSE a signal can interrupt a read: before the first byte it fails
// with EINTR, midway it returns what it has. Either way the file is read on to its end.
void tst_TextFilePosix::interruptedRead()
{
    QFETCH(int, interruptAt);
    QFETCH(int, shortAt);
    ScopedWorkingDirectory wd;
    QVERIFY(wd.IsValid());
    const qsizetype size = 3 * kBuffer + 10;
    QVERIFY(WriteBytes("report.txt", Lines(int(size / 50) + 1, 48, "\r\n").left(size)));
    // The count must equal the size of the file exactly, so bytes skipped or counted twice after
    // an interruption would show.
    QCOMPARE(ReportStepWithReadShim({"TUL_READSHIM_INTERRUPT_AT=" + std::to_string(interruptAt),
                                     "TUL_READSHIM_SHORT_AT=" + std::to_string(shortAt)}),
             QStringLiteral("read %1 bytes").arg(size));
}

void tst_TextFilePosix::createdFileFollowsUmask_data()
{
    QTest::addColumn<int>("mask");
    // The masks are octal, as the leading 0 of the others shows. Each bit set in a mask is a
    // permission the new file must not get.
    QTest::addRow("umask 0: read and write for everyone") << 0;
    QTest::addRow("umask 002 of a shared folder: the group keeps write") << 002;
    QTest::addRow("umask 022: read-only for group and others") << 022;
    QTest::addRow("umask 077: the owner's alone") << 077;
}

// A new "report.txt" is made for reading and writing by everyone, less what the user's umask
// takes away, as every program that makes a plain file does.
void tst_TextFilePosix::createdFileFollowsUmask()
{
    QFETCH(int, mask);
    ScopedWorkingDirectory wd;
    QVERIFY(wd.IsValid());
    // The umask belongs to the whole process: it is set in a child.
    const ChildOutcome step = RunInChild([mask] {
        ::umask(static_cast<mode_t>(mask));
        const std::string outcome = ReportStepOutcome();
        struct stat st {};
        // The mode is read inside the child, right after the step. If the step made no file, the
        // added text makes the comparison fail with the step's own outcome still visible.
        if (::stat(kReport.c_str(), &st) != 0)
            return outcome + ", no file";
        char mode[16];
        // st_mode also holds the file type, which 07777 removes before printing. What remains is
        // always four octal digits, such as "0644".
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        return outcome + ", mode " + mode;
    });
    QVERIFY2(step.status == ChildOutcome::Status::Ran, step.text.c_str());
    // The expected mode is computed as the system does it and printed with four digits in base 8,
    // to match the child's text. For mask 022, 0666 & ~022 is 0644; for 077 it is 0600.
    QCOMPARE(QString::fromStdString(step.text),
             QStringLiteral("read 0 bytes, mode %1").arg(0666 & ~mask, 4, 8, QChar(u'0')));
}

void tst_TextFilePosix::invalidNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<Opening>("opening");
    // "plain.txt" is a regular file, so it cannot lead to anything below it. The system answers
    // ENOTDIR, which becomes the invalid name error.
    const QString throughFile = QStringLiteral("plain.txt/report.txt");
    // File systems on Linux usually limit one name to 255 bytes, so 300 characters give
    // ENAMETOOLONG.
    const QString tooLong = QString(300, u'n');
    QTest::addRow("a path through a regular file, opened for reading") << throughFile << Opening::Reset;
    QTest::addRow("a path through a regular file, created") << throughFile << Opening::CreateNew;
    QTest::addRow("a name longer than the system allows, opened for reading") << tooLong << Opening::Reset;
    QTest::addRow("a name longer than the system allows, created") << tooLong << Opening::CreateNew;
}

void tst_TextFilePosix::invalidNames()
{
    QFETCH(QString, name);
    QFETCH(Opening, opening);
    ScopedWorkingDirectory wd;
    QVERIFY(wd.IsValid());
    QVERIFY(WriteBytes("plain.txt", "x\n"));
    TextFile file;
    file.Assign(name.toStdString());
    const QString failure = QFailureOf([&] { Open(file, opening); });
    QCOMPARE(failure, QStringLiteral("Invalid filename"));
    // Neither opening may leave anything behind, and the file used as a directory in the path must
    // keep its content, as the next line checks.
    QCOMPARE(EntriesOf(wd.Path()), QStringList{"plain.txt"});
    QCOMPARE(ReadBytes("plain.txt"), QByteArray("x\n"));
}

void tst_TextFilePosix::failedStepsLeakNoHandles_data()
{
    QTest::addColumn<RepeatedFailure>("failure");
    // A directory can be opened for reading, so the refusal comes when a descriptor already
    // exists. It has to be closed on the way out of the error.
    QTest::addRow("Reset on a directory, after the open succeeded") << RepeatedFailure::ResetOnDirectory;
    QTest::addRow("a failing read, a new file each time") << RepeatedFailure::FailingRead;
    QTest::addRow("a failing read, one file for every step") << RepeatedFailure::FailingReadOneFileReused;
}

void tst_TextFilePosix::failedStepsLeakNoHandles()
{
    QFETCH(RepeatedFailure, failure);
    ScopedWorkingDirectory wd;
    QVERIFY(wd.IsValid());
    QVERIFY(QDir().mkdir("report.txt"));
    // The directory row does not use the failing file, so it still runs on machines where that
    // file does not behave as needed.
    if (const QString missing = FailingReadFileMissing();
        failure != RepeatedFailure::ResetOnDirectory && !missing.isEmpty())
        QSKIP(qPrintable(missing));
    const std::string name = failure == RepeatedFailure::ResetOnDirectory ? kReport : kFailingReadFile;
    // When a step fails, the exception skips Close. Giving back the descriptor is then up to the
    // destructor of the file or to the next Assign, which is what this test measures.
    auto failingStep = [&](TextFile& file) {
        file.Assign(name);
        file.Reset();
        while (!file.Eof())
            file.ReadLine();
        file.Close();
    };
    {
        TextFile warmUp;  // lets any lazily opened descriptor appear before counting
        FailureOf([&] { failingStep(warmUp); });
    }
    // The count is taken after the warm-up file has been destroyed, so it contains no descriptor
    // of a TextFile from this test.
    const int before = OpenFdCount();
    QVERIFY(before > 0);

    int failures = 0;
    {
        TextFile kept;
        for (int i = 0; i < 1000; ++i) {
            if (failure == RepeatedFailure::FailingReadOneFileReused) {
                // The comparison adds 1 for each failed step. Since the same object is bound again
                // every time, a descriptor not dropped by Assign would pile up over the rounds.
                failures += FailureOf([&] { failingStep(kept); }) != "(no error)";
            } else {
                TextFile file;
                failures += FailureOf([&] { failingStep(file); }) != "(no error)";
            }
        }
        // The kept file holds the handle of its last failed step, and rebinding drops it.
        const int heldByKept = failure == RepeatedFailure::FailingReadOneFileReused ? 1 : 0;
        QCOMPARE(OpenFdCount(), before + heldByKept);
        // Assign only binds the name and opens nothing, so the count falls back to the starting
        // value while the object is still alive.
        kept.Assign(kReport);
        QCOMPARE(OpenFdCount(), before);
    }
    // Every round must really have failed. Steps that succeeded would have closed their file in
    // the normal way and shown nothing about the error path.
    QCOMPARE(failures, 1000);
    // By now the kept file has been destroyed too, and that must not change the count again.
    QCOMPARE(OpenFdCount(), before);
}

// This main function creates an application object without a graphical interface, so the tests run
// without a display. The .moc file is included after it because the class with Q_OBJECT is defined
// in a source file and not in a header.
QTEST_GUILESS_MAIN(tst_TextFilePosix)
#include "tst_textfile_posix.moc"
