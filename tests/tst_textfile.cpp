// Text files and their input/output errors, against real files and real failures of the OS.

#include "osfixtures.h"
#include "platform/inouterror.h"
#include "platform/textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using tul::platform::FileExists;
using tul::platform::InOutError;
using tul::platform::OsCodeFromErrno;
using tul::platform::RaiseLastOsError;
using tul::platform::TextFile;
using tul::testsupport::ChildOutcome;
using tul::testsupport::OpenFdCount;
using tul::testsupport::RunAsUnprivilegedUser;
using tul::testsupport::RunInChild;
using tul::testsupport::ScopedOpenFileLimit;
using tul::testsupport::ScopedWorkingDirectory;

namespace {

const std::string kReport = "report.txt";

// What a file is put into before an operation is tried on it.
enum class FileState { NeverOpened, Closed, OpenForWriting };
enum class Operation { Eof, ReadLine, Close };

// The three ways a file gets opened.
enum class Opening { CreateNew, Rewrite, Reset };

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

Q_DECLARE_METATYPE(FileState)
Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(Opening)
Q_DECLARE_METATYPE(Entry)
Q_DECLARE_METATYPE(RepeatedFailure)

namespace {

// The message of the InOutError that `op` throws, or a text saying it threw none.
std::string FailureOf(const std::function<void()>& op)
{
    try {
        op();
    } catch (const InOutError& e) {
        return e.what();
    }
    return "(no error)";
}

QString QFailureOf(const std::function<void()>& op) { return QString::fromStdString(FailureOf(op)); }

QString IoErrorText(int code) { return QStringLiteral("I/O error %1").arg(code); }

// Lines read through the public calls, one ReadLine per Eof that says more follows.
// The cap turns a reader that never reaches the end into a wrong count instead of a hang.
int LinesReadThrough(TextFile& file)
{
    constexpr int kCap = 10'000'000;
    int lines = 0;
    while (!file.Eof() && lines < kCap) {
        file.ReadLine();
        ++lines;
    }
    return lines;
}

// The report step as the results screen runs it; returns the number of lines read.
int RunReportStep(TextFile& file)
{
    file.Assign(kReport);
    if (!FileExists(kReport))
        file.CreateNew();
    file.Reset();
    const int lines = LinesReadThrough(file);
    file.Close();
    return lines;
}

int RunReportStep()
{
    TextFile file;
    return RunReportStep(file);
}

bool WriteBytes(const QString& name, const QByteArray& bytes)
{
    QFile f(name);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray ReadBytes(const QString& name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}

QByteArray Lines(int count, int length, const char* ending)
{
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += QByteArray(length, char('a' + i % 26)) + ending;
    return out;
}

QString ModificationTime(const char* name)
{
    struct stat st {};
    if (::stat(name, &st) != 0)
        return QStringLiteral("(no file)");
    return QStringLiteral("%1.%2").arg(st.st_mtim.tv_sec).arg(st.st_mtim.tv_nsec, 9, 10, QLatin1Char('0'));
}

// The descriptor this process has open on `path`, or -1.
int FdOpenOn(const QString& path)
{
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
    QFile info(QStringLiteral("/proc/self/fdinfo/%1").arg(fd));
    if (!info.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : info.readAll().split('\n')) {
        if (line.startsWith("flags:"))
            return line.mid(6).trimmed().toLong(nullptr, 8);
    }
    return -1;
}

}  // namespace

class tst_TextFile : public QObject {
    Q_OBJECT

private slots:
    void messageForCode_data();
    void messageForCode();
    void codeForErrno_data();
    void codeForErrno();
    void raiseLastOsErrorTakesErrno();

    void fileExists_data();
    void fileExists();

    void readThrough_data();
    void readThrough();
    void eofAndReadLineAtTheEndChangeNothing();
    void readThroughLeavesFileUntouched();

    void reportStepCreatesEmptyFile();
    void createNewNeverTruncates();
    void createNewOnDanglingLinkCreatesTarget();
    void rewriteTruncates();
    void resetClosesWritingHandle();
    void opensAreCloseOnExec_data();
    void opensAreCloseOnExec();
    void wrongStateIsAnError_data();
    void wrongStateIsAnError();

    void directoryNamedLikeFile();
    void deletedWorkingDirectory();
    void linkToItself();
    void openFileLimitReached_data();
    void openFileLimitReached();
    void unreadableFile();
    void unwritableDirectory();
    void failingRead();
    void fifoDoesNotHang();
    void failedStepsLeakNoHandles_data();
    void failedStepsLeakNoHandles();
};

void tst_TextFile::messageForCode_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::addRow("code 2 is file not found") << 2 << "File not found";
    QTest::addRow("code 3 is an invalid filename") << 3 << "Invalid filename";
    QTest::addRow("code 4 is too many open files") << 4 << "Too many open files";
    QTest::addRow("code 5 is access denied") << 5 << "File access denied";
    QTest::addRow("code 1 has no text of its own") << 1 << "I/O error 1";
    QTest::addRow("code 6 has no text of its own") << 6 << "I/O error 6";
    QTest::addRow("code 40 is shown in decimal") << 40 << "I/O error 40";
    QTest::addRow("code 103 is shown in decimal") << 103 << "I/O error 103";
    QTest::addRow("a code above 255 is shown whole") << 1234 << "I/O error 1234";
}

void tst_TextFile::messageForCode()
{
    QFETCH(int, code);
    QFETCH(QString, message);
    const InOutError error(code);
    QCOMPARE(QString::fromStdString(error.what()), message);
    QCOMPARE(error.ErrorCode(), code);
    const std::runtime_error& asRuntimeError = error;
    QCOMPARE(QString::fromStdString(asRuntimeError.what()), message);
}

void tst_TextFile::codeForErrno_data()
{
    QTest::addColumn<int>("err");
    QTest::addColumn<int>("code");
    QTest::addRow("a missing file is not found") << ENOENT << 2;
    QTest::addRow("a file where a directory should be is an invalid name") << ENOTDIR << 3;
    QTest::addRow("a name too long is an invalid name") << ENAMETOOLONG << 3;
    QTest::addRow("the process limit is too many open files") << EMFILE << 4;
    QTest::addRow("the system limit is too many open files") << ENFILE << 4;
    QTest::addRow("no permission is access denied") << EACCES << 5;
    QTest::addRow("an operation not permitted is access denied") << EPERM << 5;
    QTest::addRow("a read-only file system is access denied") << EROFS << 5;
    QTest::addRow("a directory is access denied") << EISDIR << 5;
    QTest::addRow("a link loop keeps its own number") << ELOOP << ELOOP;
    QTest::addRow("a full disk keeps its own number") << ENOSPC << ENOSPC;
    QTest::addRow("a busy text file keeps its own number") << ETXTBSY << ETXTBSY;
}

void tst_TextFile::codeForErrno()
{
    QFETCH(int, err);
    QFETCH(int, code);
    QCOMPARE(OsCodeFromErrno(err), code);
}

void tst_TextFile::raiseLastOsErrorTakesErrno()
{
    int code = 0;
    std::string message;
    errno = ENAMETOOLONG;
    try {
        RaiseLastOsError();
    } catch (const InOutError& e) {
        code = e.ErrorCode();
        message = e.what();
    }
    QCOMPARE(code, 3);
    QCOMPARE(QString::fromStdString(message), QStringLiteral("Invalid filename"));
}

void tst_TextFile::fileExists_data()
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

void tst_TextFile::fileExists()
{
    QFETCH(Entry, entry);
    QFETCH(bool, exists);
    ScopedWorkingDirectory wd;
    QVERIFY(wd.IsValid());
    std::string name = kReport;
    switch (entry) {
    case Entry::Missing: break;
    case Entry::RegularFile: QVERIFY(WriteBytes("report.txt", "x\n")); break;
    case Entry::Directory: QVERIFY(QDir().mkdir("report.txt")); break;
    case Entry::LinkToFile:
        QVERIFY(WriteBytes("target", "x\n"));
        QCOMPARE(::symlink("target", "report.txt"), 0);
        break;
    case Entry::LinkToDirectory:
        QVERIFY(QDir().mkdir("target"));
        QCOMPARE(::symlink("target", "report.txt"), 0);
        break;
    case Entry::DanglingLink: QCOMPARE(::symlink("target", "report.txt"), 0); break;
    case Entry::LinkToItself: QCOMPARE(::symlink("report.txt", "report.txt"), 0); break;
    case Entry::EmptyName: name.clear(); break;
    }
    QCOMPARE(FileExists(name), exists);
}

void tst_TextFile::readThrough_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("lines");
    QTest::addRow("an empty file has no line") << QByteArray() << 0;
    QTest::addRow("a lone LF is one empty line") << QByteArray("\n") << 1;
    QTest::addRow("blank lines count") << QByteArray("\n\r\n\n") << 3;
    QTest::addRow("a thousand LF lines") << Lines(1000, 20, "\n") << 1000;
    QTest::addRow("a thousand CR LF lines") << Lines(1000, 20, "\r\n") << 1000;
    QTest::addRow("LF and CR LF mixed") << QByteArray("one\r\ntwo\nthree\r\nfour\n") << 4;
    QTest::addRow("lines several hundred characters long") << Lines(60, 700, "\r\n") << 60;
    QTest::addRow("a line far longer than a buffer") << QByteArray(100'000, 'x') + "\nend\n" << 2;
    QTest::addRow("a last line without a newline still counts") << QByteArray("one\ntwo\nthree") << 3;
    QTest::addRow("a single line without a newline") << QByteArray("only") << 1;
    QTest::addRow("Ctrl-Z between lines ends the file") << QByteArray("one\ntwo\n\x1Athree\nfour\n") << 2;
    QTest::addRow("Ctrl-Z inside a line ends it and the file") << QByteArray("one\ntw\x1Ao\nthree\n") << 2;
    QTest::addRow("Ctrl-Z as the first byte leaves nothing to read") << QByteArray("\x1Aone\ntwo\n") << 0;
    QTest::addRow("Ctrl-Z beyond the first buffer")
        << QByteArray(5000, 'x') + "\n" + QByteArray(3000, 'y') + "\x1A" + "z\nz\n"
        << 2;
    QTest::addRow("Ctrl-Z right after a buffer's worth") << QByteArray(4095, 'x') + "\n\x1Amore\n" << 1;
    QTest::addRow("CR LF split by a buffer's end") << QByteArray(4095, 'x') + "\r\nnext\n" << 2;
    QTest::addRow("single-byte Cyrillic and a NUL are plain text")
        << QByteArray("\xCE\xF2\xE2\xE5\xF2\n\0\xFF\n", 9) << 2;
}

void tst_TextFile::readThrough()
{
    QFETCH(QByteArray, content);
    QFETCH(int, lines);
    ScopedWorkingDirectory wd;
    QVERIFY(wd.IsValid());
    QVERIFY(WriteBytes("report.txt", content));
    TextFile file;
    file.Assign(kReport);
    file.Reset();
    QCOMPARE(LinesReadThrough(file), lines);
    file.Close();
}

void tst_TextFile::eofAndReadLineAtTheEndChangeNothing()
{
    ScopedWorkingDirectory wd;
    QVERIFY(wd.IsValid());
    QVERIFY(WriteBytes("report.txt", "a\nb\x1A"
                                     "c\n"));
    TextFile file;
    file.Assign(kReport);
    file.Reset();
    // Eof only looks: asking again and again reads nothing away.
    QCOMPARE(file.Eof(), false);
    QCOMPARE(file.Eof(), false);
    file.ReadLine();
    QCOMPARE(file.Eof(), false);
    QCOMPARE(file.Eof(), false);
    file.ReadLine();
    QCOMPARE(file.Eof(), true);
    // At Ctrl-Z a further ReadLine stays put: nothing after it becomes readable.
    file.ReadLine();
    file.ReadLine();
    QCOMPARE(file.Eof(), true);
    file.Close();
}

void tst_TextFile::readThroughLeavesFileUntouched()
{
    ScopedWorkingDirectory wd;
    QVERIFY(wd.IsValid());
    const QByteArray content = Lines(1000, 300, "\r\n") + "tail without newline";
    QVERIFY(WriteBytes("report.txt", content));
    const timespec past[2] = {{978307200, 123456789}, {978307200, 123456789}};
    QCOMPARE(::utimensat(AT_FDCWD, "report.txt", past, 0), 0);
    const QString before = ModificationTime("report.txt");

    QCOMPARE(RunReportStep(), 1001);
    QCOMPARE(RunReportStep(), 1001);

    QCOMPARE(ReadBytes("report.txt"), content);
    QCOMPARE(ModificationTime("report.txt"), before);
}

void tst_TextFile::reportStepCreatesEmptyFile()
{
    ScopedWorkingDirectory wd;
    QVERIFY(wd.IsValid());
    QCOMPARE(FileExists(kReport), false);
    TextFile file;  // one file for every step, as the main window keeps it
    for (int respondent = 1; respondent <= 5; ++respondent) {
        QCOMPARE(RunReportStep(file), 0);
        QCOMPARE(QFileInfo("report.txt").isFile(), true);
        QCOMPARE(QFileInfo("report.txt").size(), 0);
    }
}

void tst_TextFile::createNewNeverTruncates()
{
    ScopedWorkingDirectory wd;
    QVERIFY(wd.IsValid());
    QVERIFY(WriteBytes("report.txt", "keep me\n"));
    const timespec past[2] = {{978307200, 0}, {978307200, 0}};
    QCOMPARE(::utimensat(AT_FDCWD, "report.txt", past, 0), 0);
    const QString before = ModificationTime("report.txt");

    TextFile file;
    file.Assign(kReport);
    QCOMPARE(file.CreateNew(), false);
    QCOMPARE(ReadBytes("report.txt"), QByteArray("keep me\n"));
    QCOMPARE(ModificationTime("report.txt"), before);
    // Nothing was left open.
    QCOMPARE(QFailureOf([&] { file.Close(); }), IoErrorText(103));

    // A missing file is created, empty and open for writing.
    QVERIFY(QFile::remove("report.txt"));
    QCOMPARE(file.CreateNew(), true);
    QCOMPARE(QFileInfo("report.txt").size(), 0);
    QCOMPARE(QFailureOf([&] { file.Eof(); }), IoErrorText(104));
    file.Close();
}

void tst_TextFile::createNewOnDanglingLinkCreatesTarget()
{
    ScopedWorkingDirectory wd;
    QVERIFY(wd.IsValid());
    QCOMPARE(::symlink("target.txt", "report.txt"), 0);
    QCOMPARE(FileExists(kReport), false);
    QCOMPARE(RunReportStep(), 0);
    QCOMPARE(QFileInfo("report.txt").isSymLink(), true);
    QCOMPARE(QFileInfo("target.txt").isFile(), true);
    QCOMPARE(QFileInfo("target.txt").size(), 0);
}

void tst_TextFile::rewriteTruncates()
{
    ScopedWorkingDirectory wd;
    QVERIFY(wd.IsValid());
    QVERIFY(WriteBytes("report.txt", "old content\n"));
    TextFile file;
    file.Assign(kReport);
    file.Rewrite();
    file.Close();
    QCOMPARE(QFileInfo("report.txt").size(), 0);
}

void tst_TextFile::resetClosesWritingHandle()
{
    ScopedWorkingDirectory wd;
    QVERIFY(wd.IsValid());
    const int before = OpenFdCount();
    TextFile file;
    file.Assign(kReport);
    QCOMPARE(file.CreateNew(), true);
    QCOMPARE(OpenFdCount(), before + 1);
    file.Reset();
    QCOMPARE(OpenFdCount(), before + 1);
    QCOMPARE(file.Eof(), true);
    file.Close();
    QCOMPARE(OpenFdCount(), before);
}

void tst_TextFile::opensAreCloseOnExec_data()
{
    QTest::addColumn<Opening>("opening");
    QTest::addRow("a created file") << Opening::CreateNew;
    QTest::addRow("a rewritten file") << Opening::Rewrite;
    QTest::addRow("a file opened for reading") << Opening::Reset;
}

void tst_TextFile::opensAreCloseOnExec()
{
    QFETCH(Opening, opening);
    ScopedWorkingDirectory wd;
    QVERIFY(wd.IsValid());
    if (opening == Opening::Reset)
        QVERIFY(WriteBytes("report.txt", "x\n"));
    TextFile file;
    file.Assign(kReport);
    switch (opening) {
    case Opening::CreateNew: QCOMPARE(file.CreateNew(), true); break;
    case Opening::Rewrite: file.Rewrite(); break;
    case Opening::Reset: file.Reset(); break;
    }
    const int fd = FdOpenOn("report.txt");
    QVERIFY(fd >= 0);
    QCOMPARE(OpenFlagsOf(fd) & O_CLOEXEC, long(O_CLOEXEC));
    file.Close();
}

void tst_TextFile::wrongStateIsAnError_data()
{
    QTest::addColumn<FileState>("state");
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<int>("code");
    QTest::addRow("Eof on a file never opened") << FileState::NeverOpened << Operation::Eof << 103;
    QTest::addRow("ReadLine on a file never opened") << FileState::NeverOpened << Operation::ReadLine << 103;
    QTest::addRow("Close on a file never opened") << FileState::NeverOpened << Operation::Close << 103;
    QTest::addRow("Eof after Close") << FileState::Closed << Operation::Eof << 103;
    QTest::addRow("ReadLine after Close") << FileState::Closed << Operation::ReadLine << 103;
    QTest::addRow("a second Close") << FileState::Closed << Operation::Close << 103;
    QTest::addRow("Eof on a file open for writing") << FileState::OpenForWriting << Operation::Eof << 104;
    QTest::addRow("ReadLine on a file open for writing") << FileState::OpenForWriting << Operation::ReadLine << 104;
}

void tst_TextFile::wrongStateIsAnError()
{
    QFETCH(FileState, state);
    QFETCH(Operation, operation);
    QFETCH(int, code);
    ScopedWorkingDirectory wd;
    QVERIFY(wd.IsValid());
    QVERIFY(WriteBytes("report.txt", "line\n"));
    TextFile file;
    file.Assign(kReport);
    if (state == FileState::Closed) {
        file.Reset();
        file.Close();
    } else if (state == FileState::OpenForWriting) {
        file.Rewrite();
    }
    int thrownCode = 0;
    try {
        switch (operation) {
        case Operation::Eof: file.Eof(); break;
        case Operation::ReadLine: file.ReadLine(); break;
        case Operation::Close: file.Close(); break;
        }
    } catch (const InOutError& e) {
        thrownCode = e.ErrorCode();
        QCOMPARE(QString::fromStdString(e.what()), IoErrorText(code));
    }
    QCOMPARE(thrownCode, code);
}

void tst_TextFile::directoryNamedLikeFile()
{
    ScopedWorkingDirectory wd;
    QVERIFY(wd.IsValid());
    QVERIFY(QDir().mkdir("report.txt"));
    const QString denied = QStringLiteral("File access denied");
    QCOMPARE(FileExists(kReport), false);

    TextFile file;
    file.Assign(kReport);
    QCOMPARE(QFailureOf([&] { file.CreateNew(); }), denied);
    QCOMPARE(QFailureOf([&] { file.Reset(); }), denied);
    QCOMPARE(QFailureOf([&] { file.Rewrite(); }), denied);
    QCOMPARE(QFailureOf([] { RunReportStep(); }), denied);
    // The failed Reset left nothing open.
    QCOMPARE(QFailureOf([&] { file.Eof(); }), IoErrorText(103));
    QCOMPARE(QFileInfo("report.txt").isDir(), true);
}

void tst_TextFile::deletedWorkingDirectory()
{
    ScopedWorkingDirectory wd;
    QVERIFY(wd.IsValid());
    QVERIFY(QDir().rmdir(wd.Path()));
    QCOMPARE(FileExists(kReport), false);
    QCOMPARE(QFailureOf([] { RunReportStep(); }), QStringLiteral("File not found"));
    TextFile file;
    file.Assign(kReport);
    QCOMPARE(QFailureOf([&] { file.Reset(); }), QStringLiteral("File not found"));
}

void tst_TextFile::linkToItself()
{
    ScopedWorkingDirectory wd;
    QVERIFY(wd.IsValid());
    QCOMPARE(::symlink("report.txt", "report.txt"), 0);
    const QString loop = IoErrorText(ELOOP);
    QCOMPARE(FileExists(kReport), false);

    TextFile file;
    file.Assign(kReport);
    QCOMPARE(QFailureOf([&] { file.CreateNew(); }), loop);
    QCOMPARE(QFailureOf([&] { file.Reset(); }), loop);
    QCOMPARE(QFailureOf([] { RunReportStep(); }), loop);
}

void tst_TextFile::openFileLimitReached_data()
{
    QTest::addColumn<bool>("present");
    QTest::addRow("creating the missing file") << false;
    QTest::addRow("opening the present file for reading") << true;
}

void tst_TextFile::openFileLimitReached()
{
    QFETCH(bool, present);
    ScopedWorkingDirectory wd;
    QVERIFY(wd.IsValid());
    if (present)
        QVERIFY(WriteBytes("report.txt", "line\n"));
    std::string failure;
    {
        ScopedOpenFileLimit noRoom(static_cast<rlim_t>(tul::testsupport::LowestFreeFd()));
        QVERIFY(noRoom.IsValid());
        failure = FailureOf([] { RunReportStep(); });
    }
    QCOMPARE(QString::fromStdString(failure), QStringLiteral("Too many open files"));
    QCOMPARE(QFileInfo::exists("report.txt"), present);
    // With the limit back the same step succeeds.
    QCOMPARE(RunReportStep(), present ? 1 : 0);
}

void tst_TextFile::unreadableFile()
{
    ScopedWorkingDirectory wd;
    QVERIFY(wd.IsValid());
    QVERIFY(wd.Chmod(0755));
    QVERIFY(WriteBytes("report.txt", "private\n"));
    QCOMPARE(::chmod("report.txt", 0), 0);

    const ChildOutcome outcome = RunAsUnprivilegedUser([] {
        // Present first: the failure must come from the file, not from the way to it.
        return std::string(FileExists(kReport) ? "present, " : "absent, ") + FailureOf([] { RunReportStep(); });
    });
    if (outcome.status == ChildOutcome::Status::CouldNotDrop)
        QSKIP(("cannot run as an unprivileged user: " + outcome.text).c_str());
    QVERIFY2(outcome.status == ChildOutcome::Status::Ran, outcome.text.c_str());
    QCOMPARE(QString::fromStdString(outcome.text), QStringLiteral("present, File access denied"));

    QCOMPARE(::chmod("report.txt", 0644), 0);
    QCOMPARE(ReadBytes("report.txt"), QByteArray("private\n"));
}

void tst_TextFile::unwritableDirectory()
{
    ScopedWorkingDirectory wd;
    QVERIFY(wd.IsValid());
    QVERIFY(wd.Chmod(0555));

    const ChildOutcome outcome = RunAsUnprivilegedUser([] {
        // Entering the directory works, so only the creation can be refused.
        return std::string(::access(".", R_OK | X_OK) == 0 ? "entered, " : "not entered, ") +
               FailureOf([] { RunReportStep(); });
    });
    QVERIFY(wd.Chmod(0700));
    if (outcome.status == ChildOutcome::Status::CouldNotDrop)
        QSKIP(("cannot run as an unprivileged user: " + outcome.text).c_str());
    QVERIFY2(outcome.status == ChildOutcome::Status::Ran, outcome.text.c_str());
    QCOMPARE(QString::fromStdString(outcome.text), QStringLiteral("entered, File access denied"));
    QCOMPARE(QFileInfo::exists("report.txt"), false);
}

void tst_TextFile::failingRead()
{
    // Reading this process's memory at offset 0 fails with EIO: a real read error on an open file.
    const QString expected = QString::fromStdString(InOutError(OsCodeFromErrno(EIO)).what());
    TextFile file;
    file.Assign("/proc/self/mem");
    file.Reset();
    QCOMPARE(QFailureOf([&] { file.Eof(); }), expected);
    QCOMPARE(QFailureOf([&] { file.ReadLine(); }), expected);
    file.Close();
}

void tst_TextFile::fifoDoesNotHang()
{
    ScopedWorkingDirectory wd;
    QVERIFY(wd.IsValid());
    QCOMPARE(::mkfifo("report.txt", 0644), 0);
    QCOMPARE(FileExists(kReport), true);
    // No writer: the read-through finds the end at once instead of waiting for one.
    const ChildOutcome outcome = RunInChild([] { return std::to_string(RunReportStep()) + " lines"; }, 5000);
    QVERIFY2(outcome.status == ChildOutcome::Status::Ran, outcome.text.c_str());
    QCOMPARE(QString::fromStdString(outcome.text), QStringLiteral("0 lines"));
}

void tst_TextFile::failedStepsLeakNoHandles_data()
{
    QTest::addColumn<RepeatedFailure>("failure");
    QTest::addRow("Reset on a directory, after the open succeeded") << RepeatedFailure::ResetOnDirectory;
    QTest::addRow("a failing read, a new file each time") << RepeatedFailure::FailingRead;
    QTest::addRow("a failing read, one file for every step") << RepeatedFailure::FailingReadOneFileReused;
}

void tst_TextFile::failedStepsLeakNoHandles()
{
    QFETCH(RepeatedFailure, failure);
    ScopedWorkingDirectory wd;
    QVERIFY(wd.IsValid());
    QVERIFY(QDir().mkdir("report.txt"));
    const std::string name = failure == RepeatedFailure::ResetOnDirectory ? kReport : "/proc/self/mem";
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
    const int before = OpenFdCount();
    QVERIFY(before > 0);

    int failures = 0;
    {
        TextFile kept;
        for (int i = 0; i < 1000; ++i) {
            if (failure == RepeatedFailure::FailingReadOneFileReused) {
                failures += FailureOf([&] { failingStep(kept); }) != "(no error)";
            } else {
                TextFile file;
                failures += FailureOf([&] { failingStep(file); }) != "(no error)";
            }
        }
        // The kept file holds the handle of its last failed step, and rebinding drops it.
        const int heldByKept = failure == RepeatedFailure::FailingReadOneFileReused ? 1 : 0;
        QCOMPARE(OpenFdCount(), before + heldByKept);
        kept.Assign(kReport);
        QCOMPARE(OpenFdCount(), before);
    }
    QCOMPARE(failures, 1000);
    QCOMPARE(OpenFdCount(), before);
}

QTEST_GUILESS_MAIN(tst_TextFile)
#include "tst_textfile.moc"
