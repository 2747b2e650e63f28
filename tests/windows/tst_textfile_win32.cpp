// Text files on Windows, against real files and the failures Windows itself produces: the
// codes of the messages are the system's own, names are wide, reads are binary, and only a file
// on a disk is read. What every system shares (a directory named report.txt among it) is in
// tests/tst_textfile.cpp, which runs here too.

#include "system.h"
#include "text/inouterror.h"
#include "text/report.h"
#include "text/textfile.h"
#include "textfixtures.h"
#include "workdir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

using tul::testsupport::LinesReadThrough;
using tul::testsupport::ModificationTime;
using tul::testsupport::OpenFdCount;
using tul::testsupport::QFailureOf;
using tul::testsupport::ReadBytes;
using tul::testsupport::ReportStepBytes;
using tul::testsupport::ScopedWorkingDirectory;
using tul::testsupport::SetTimesInThePast;
using tul::testsupport::WriteBytes;
using tul::text::FileExists;
using tul::text::InOutError;
using tul::text::TextFile;

namespace {

// TextFile and FileExists take this name; the Qt and Win32 calls below repeat it as their own
// literals, so a change here has to be made in those too.
const std::string kReport = "report.txt";

// A handle, closed when it goes.
class Handle {
public:
    // Takes ownership: whoever passes a handle in must not close it as well.
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle()
    {
        if (IsValid())
            ::CloseHandle(handle_);
    }
    // A copy would close the same handle twice, and by the second time Windows may have given that
    // value to something else.
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    // CreateFileW and CreateNamedPipeW report failure with INVALID_HANDLE_VALUE, not null, so both
    // values count as no handle and neither reaches CloseHandle.
    bool IsValid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }

private:
    HANDLE handle_;
};

// A handle another program holds on an existing file.
HANDLE Hold(const wchar_t* name, DWORD access, DWORD share)
{
    // OPEN_EXISTING never creates the file, so a missing one gives INVALID_HANDLE_VALUE. The
    // caller owns the result and wraps it in a Handle.
    return ::CreateFileW(name, access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

class tst_TextFileWin32 : public QObject {
    Q_OBJECT

private slots:
    void missingFileIsNotFound();
    void missingDirectoryIsAnInvalidFilename();
    void readOnlyFileIsReadAndLeftAlone();
    void fileHeldExclusivelyIsASharingViolation();
    void fileAnotherProgramWritesIsStillRead();
    void readsAreBinary_data();
    void readsAreBinary();
    void cyrillicNamesAreWide();
    void onlyDiskFilesAreRead_data();
    void onlyDiskFilesAreRead();
    void failedStepsLeakNoHandles();
};

void tst_TextFileWin32::missingFileIsNotFound()
{
    ScopedWorkingDirectory wd;
    QVERIFY(wd.IsValid());
    QCOMPARE(FileExists(kReport), false);
    TextFile file;
    file.Assign(kReport);
    QCOMPARE(QFailureOf([&] { file.Reset(); }), QStringLiteral("File not found"));
}

void tst_TextFileWin32::missingDirectoryIsAnInvalidFilename()
{
    ScopedWorkingDirectory wd;
    QVERIFY(wd.IsValid());
    TextFile file;
    // Windows tells a missing directory on the way (error 3) from a missing last name (error 2),
    // hence a different message from the test above.
    file.Assign("no such directory\\report.txt");
    QCOMPARE(QFailureOf([&] { file.Reset(); }), QStringLiteral("Invalid filename"));
    QCOMPARE(QFailureOf([&] { file.CreateNew(); }), QStringLiteral("Invalid filename"));
    // The failed CreateNew must have made neither the directory nor a file elsewhere.
    QCOMPARE(QDir().entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

void tst_TextFileWin32::readOnlyFileIsReadAndLeftAlone()
{
    ScopedWorkingDirectory wd;
    QVERIFY(wd.IsValid());
    const QByteArray content = "first\r\nsecond\r\n";
    QVERIFY(WriteBytes("report.txt", content));
    QVERIFY(::SetFileAttributesW(L"report.txt", FILE_ATTRIBUTE_READONLY));
    // With an old time, a write during the test shows up in the comparison below; a fresh one
    // could fall within the same clock tick.
    QVERIFY(SetTimesInThePast("report.txt"));
    const QString before = ModificationTime("report.txt");

    QCOMPARE(QFailureOf([] { ReportStepBytes(); }), QStringLiteral("(no error)"));
    // The second run meets the file as the first left it.
    QCOMPARE(QFailureOf([] { ReportStepBytes(); }), QStringLiteral("(no error)"));

    QCOMPARE(ReadBytes("report.txt"), content);
    QCOMPARE(ModificationTime("report.txt"), before);
    // Masked to the one bit, since Windows may set others, such as the archive attribute.
    QCOMPARE(::GetFileAttributesW(L"report.txt") & FILE_ATTRIBUTE_READONLY, DWORD(FILE_ATTRIBUTE_READONLY));
    QVERIFY(::SetFileAttributesW(L"report.txt", FILE_ATTRIBUTE_NORMAL));  // so the directory can go
}

void tst_TextFileWin32::fileHeldExclusivelyIsASharingViolation()
{
    ScopedWorkingDirectory wd;
    QVERIFY(wd.IsValid());
    QVERIFY(WriteBytes("report.txt", "line\r\n"));
    {
        // Share mode 0 refuses every other open for reading or writing until this handle closes at
        // the end of the block.
        const Handle exclusive(Hold(L"report.txt", GENERIC_READ, 0));
        QVERIFY(exclusive.IsValid());
        // A file that cannot be opened must still count as existing.
        QCOMPARE(FileExists(kReport), true);
        // ERROR_SHARING_VIOLATION is 32, so the text expected is "I/O error 32".
        QCOMPARE(QFailureOf([] { ReportStepBytes(); }), QStringLiteral("I/O error %1").arg(ERROR_SHARING_VIOLATION));
    }
    // Once the other program lets go, the same step reads the file.
    QCOMPARE(QFailureOf([] { ReportStepBytes(); }), QStringLiteral("(no error)"));
}

void tst_TextFileWin32::fileAnotherProgramWritesIsStillRead()
{
    ScopedWorkingDirectory wd;
    QVERIFY(wd.IsValid());
    QVERIFY(WriteBytes("report.txt", "a log\r\nthat grows\r\n"));
    // As a program that keeps its log open for writing and lets others read it.
    const Handle writer(Hold(L"report.txt", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE));
    QVERIFY(writer.IsValid());
    TextFile file;
    file.Assign(kReport);
    // Windows checks sharing both ways: the writer allows readers, but this open must also allow
    // writing, or it fails with a sharing violation.
    file.Reset();
    QCOMPARE(LinesReadThrough(file), 2);
    file.Close();
}

void tst_TextFileWin32::readsAreBinary_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("lines");
    QByteArray crlf;
    // Each line is 20 letters and CR LF, 22 bytes, so 22000 in all; text mode would deliver 21000.
    for (int i = 0; i < 1000; ++i)
        crlf += QByteArray(20, char('a' + i % 26)) + "\r\n";
    QTest::addRow("CR LF stays two bytes") << crlf << 1000;
    // The lines are "one\rtwo" and "three"; taking the CR for an end would give 3.
    QTest::addRow("a lone CR is no line end") << QByteArray("one\rtwo\r\nthree\n") << 2;
    // Two lines stand before the Ctrl-Z, yet readsAreBinary expects all 18 bytes to be read:
    // BytesRead counts what came from the file, not what the lines used.
    QTest::addRow("Ctrl-Z ends the file where it stands") << QByteArray("one\r\ntwo\r\n\x1A"
                                                                        "three\r\n")
                                                          << 2;
    // The length 7 is given because the array would otherwise end at the leading NUL and be empty.
    QTest::addRow("NUL and high bytes are plain bytes") << QByteArray("\0\xFF\xCE\r\n\x98\n", 7) << 2;
}

void tst_TextFileWin32::readsAreBinary()
{
    QFETCH(QByteArray, content);
    QFETCH(int, lines);
    ScopedWorkingDirectory wd;
    QVERIFY(wd.IsValid());
    QVERIFY(WriteBytes("report.txt", content));
    TextFile file;
    file.Assign(kReport);
    file.Reset();
    // Reading through comes first, as the byte count below is compared with the whole file.
    QCOMPARE(LinesReadThrough(file), lines);
    // Every byte of the file came through as it is: text mode would have turned CR LF into LF.
    QCOMPARE(qint64(file.BytesRead()), qint64(content.size()));
    file.Close();
}

void tst_TextFileWin32::cyrillicNamesAreWide()
{
    ScopedWorkingDirectory wd;
    QVERIFY(wd.IsValid());
    const QString name = QString::fromUtf8(u8"отчёт № 1.txt");
    TextFile file;
    // toStdString gives UTF-8, so TextFile has to convert the name to UTF-16 itself.
    file.Assign(name.toStdString());
    bool created = false;
    QCOMPARE(QFailureOf([&] { created = file.CreateNew(); }), QStringLiteral("(no error)"));
    QCOMPARE(created, true);
    file.Close();
    // A name passed through the ANSI code page could come out garbled here.
    QCOMPARE(QDir().entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{name});
    QVERIFY(FileExists(name.toStdString()));
    QVERIFY(WriteBytes(name, "x\r\ny\r\n"));
    // Qt wrote the content and TextFile reads it, so both must mean the same file.
    QCOMPARE(QFailureOf([&] { file.Reset(); }), QStringLiteral("(no error)"));
    QCOMPARE(LinesReadThrough(file), 2);
    file.Close();
}

void tst_TextFileWin32::onlyDiskFilesAreRead_data()
{
    QTest::addColumn<QString>("name");
    QTest::addRow("the null device") << "NUL";
    QTest::addRow("a named pipe with a server waiting") << R"(\\.\pipe\tul-textfile-test)";
}

void tst_TextFileWin32::onlyDiskFilesAreRead()
{
    QFETCH(QString, name);
    // A pipe server that would wait for ever for a client to write.
    const Handle pipe(::CreateNamedPipeW(LR"(\\.\pipe\tul-textfile-test)", PIPE_ACCESS_DUPLEX,
                                         PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr));
    QVERIFY(pipe.IsValid());
    const int before = OpenFdCount();
    TextFile file;
    file.Assign(name.toStdString());
    QCOMPARE(QFailureOf([&] { file.Reset(); }), QStringLiteral("File access denied"));
    QCOMPARE(OpenFdCount(), before);
}

void tst_TextFileWin32::failedStepsLeakNoHandles()
{
    ScopedWorkingDirectory wd;
    QVERIFY(wd.IsValid());
    // A directory in the file's place makes each step below fail.
    QVERIFY(QDir().mkdir("report.txt"));
    QFailureOf([] { ReportStepBytes(); });  // lets anything opened once and kept appear first
    const int before = OpenFdCount();
    // A counter that could not count and gave 0 both times would pass the comparison below.
    QVERIFY(before > 0);
    int failures = 0;
    for (int i = 0; i < 1000; ++i)
        failures += QFailureOf([] { ReportStepBytes(); }) == QStringLiteral("File access denied");
    // Each round must have failed with this very message; one leaked handle per failure would
    // raise the count by 1000.
    QCOMPARE(failures, 1000);
    QCOMPARE(OpenFdCount(), before);

    // An open file holds exactly one handle, and closing gives it back.
    QVERIFY(QDir().rmdir("report.txt"));
    QVERIFY(WriteBytes("report.txt", "x\r\n"));
    TextFile file;
    file.Assign(kReport);
    file.Reset();
    QCOMPARE(OpenFdCount(), before + 1);
    file.Close();
    QCOMPARE(OpenFdCount(), before);
}

// No widgets are used, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(tst_TextFileWin32)
#include "tst_textfile_win32.moc"
