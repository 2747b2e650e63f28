// Text files on every system, against real files: reading through to the end of the file or to
// a byte 26 and no further than the size at opening, a read stopped from another thread, the
// states a file passes through, creating without truncating, and the messages of the codes. tst_textfile_posix.cpp and
// windows/tst_textfile_win32.cpp meet each system's own failures.

#include "system.h"
#include "text/inouterror.h"
#include "text/report.h"
#include "text/textfile.h"
#include "text/textscan.h"
#include "textfixtures.h"
#include "workdir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

using tul::testsupport::FailureOf;
using tul::testsupport::IoErrorText;
using tul::testsupport::Lines;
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
using tul::text::ReadStopped;
using tul::text::TextFile;

namespace {

// Relative, so each test finds it in its own working directory. The text must stay the name
// RunReportStep uses, since reportStepCreatesEmptyFile looks for that name without ever assigning
// it, and it must match the "report.txt" literals given to the Qt helpers.
const std::string kReport = "report.txt";

// What a file is put into before an operation is tried on it.
enum class FileState { NeverOpened, Closed, OpenForWriting };
// Tried against each FileState by wrongStateIsAnError. Close on a file open for writing has no row
// there because it is allowed: createNewNeverTruncates ends with exactly that call.
enum class Operation { Eof, ReadLine, Close };

// Signed, to mix with QByteArray sizes without conversions. The rows below are built from it, so
// bytes placed on a buffer's edge stay on the edge if BufferSize changes.
constexpr qsizetype kBuffer = static_cast<qsizetype>(TextFile::BufferSize);

// How another program makes a file longer while it is read.
enum class Growth { Appending, Extending };

// Makes "report.txt" longer on a thread of its own until destroyed: by appending lines, or by
// moving its end on by 64 MiB a time (holes, read as zeros and fast), far faster than any read.
class Grower {
public:
    // The thread may run before this constructor returns, so everything Grow touches has to be
    // initialised already; see the order of the members.
    explicit Grower(Growth growth) : thread_([this, growth] { Grow(growth); }) {}
    // The flag is set under the mutex, but the join has to come after the lock is released: Grow
    // takes the same mutex in every round and would otherwise wait for it while being waited for.
    ~Grower()
    {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        thread_.join();
    }
    // The thread holds this object's address, so a copy could not share or take over the running
    // thread.
    Grower(const Grower&) = delete;
    Grower& operator=(const Grower&) = delete;

    // Waits until the file has grown at least once; false if it could not be grown.
    bool HasGrown()
    {
        // The predicate is tested before waiting, so a growth that came before this call is not
        // missed. After ten seconds without growth or failure the wait gives up and the result is
        // false; a failure after a first success still returns true.
        std::unique_lock lock(mutex_);
        grown_.wait_for(lock, std::chrono::seconds(10), [this] { return times_ > 0 || failed_; });
        return times_ > 0;
    }
    // Read without the mutex while Grow may be writing it, which is why size_ is atomic.
    qint64 Size() const { return size_; }

private:
    // Runs on thread_ until told to stop or until the file cannot be grown. stop_ is looked at
    // only after a round, so even a Grower destroyed at once tries to grow the file one time.
    void Grow(Growth growth)
    {
        QFile file("report.txt");
        // A failed opening is not reported here: it makes the first round "done", which sets
        // failed_ and wakes HasGrown instead of leaving it to its timeout.
        const bool opened = file.open(growth == Growth::Appending ? QIODevice::Append : QIODevice::ReadWrite);
        // 1024 lines of 63 characters and an LF make 65,536 bytes for each append.
        const QByteArray more = Lines(1024, 63, "\n");  // 64 KiB of lines
        for (;;) {
            bool done = !opened;
            // QFile buffers its writes, so the flush is what makes the file longer for the reader;
            // a short write or a failed flush ends the growing.
            if (!done && growth == Growth::Appending)
                done = file.write(more) != more.size() || !file.flush();
            else if (!done)
                done = !file.resize(file.size() + (qint64{64} << 20));
            {
                // The result of the round is published and stop_ read under one lock. The file
                // work stays outside it, so HasGrown and the destructor are not held up by the
                // disk.
                const std::lock_guard lock(mutex_);
                failed_ = done;
                if (!done) {
                    ++times_;
                    // Set only after a successful round, so after a failure Size still gives the
                    // last length reached.
                    size_ = file.size();
                }
                grown_.notify_all();
                if (stop_ || done)
                    return;
            }
            // Outside the lock, giving a waiting HasGrown or destructor a chance to take the mutex
            // between rounds.
            std::this_thread::yield();
        }
    }

    // Guards stop_, failed_ and times_; grown_ is waited on with it.
    std::mutex mutex_;
    std::condition_variable grown_;
    bool stop_ = false;
    bool failed_ = false;
    int times_ = 0;
    std::atomic<qint64> size_{0};
    // Declared last on purpose: members are initialised in order of declaration, so the mutex, the
    // condition and the flags exist before the thread starts using them.
    std::thread thread_;
};

}  // namespace

// Lets the enums be columns of a test table. The macro specialises a Qt template, so it has to
// stand at global scope, after the unnamed namespace is closed.
Q_DECLARE_METATYPE(FileState)
Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(Growth)

class tst_TextFile : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with its table by name: X_data fills the rows, then X runs once for
    // each. Renaming one without the other leaves QFETCH with no data.
    void messageForCode_data();
    void messageForCode();

    // From here on every test works in a ScopedWorkingDirectory of its own, so none relies on
    // files left by another and they can be run singly.
    void readThrough_data();
    void readThrough();
    void eofAndReadLineAtTheEndChangeNothing();
    void readThroughLeavesFileUntouched();

    void reportStepCreatesEmptyFile();
    void createNewNeverTruncates();
    void resetClosesWritingHandle();
    void wrongStateIsAnError_data();
    void wrongStateIsAnError();

    void directoryNamedLikeFile();
    void bytesReadCountsWhatWasRead();
    void readingEndsAtTheSizeAtOpening_data();
    void readingEndsAtTheSizeAtOpening();
    void stopEndsTheReadAtItsNextRead();
    void stopBeforeTheFirstReadReadsNothing();
    void readThroughMatchesAPlainCount_data();
    void readThroughMatchesAPlainCount();
    void everyScanAgreesWithThePlainLoop_data();
    void everyScanAgreesWithThePlainLoop();
};

// Codes 2 to 5 have texts of their own; the rows on either side, 1 and 6, fix where that range
// ends. Other codes appear as a decimal number after "I/O error".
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
    // Guards against a code squeezed into a byte, which would turn 1234 into 1234 - 4 * 256 = 210.
    QTest::addRow("a code above 255 is shown whole") << 1234 << "I/O error 1234";
}

void tst_TextFile::messageForCode()
{
    QFETCH(int, code);
    QFETCH(QString, message);
    const InOutError error(code);
    QCOMPARE(QString::fromStdString(error.what()), message);
    QCOMPARE(error.ErrorCode(), code);
    // Callers that catch only std::runtime_error must see the same message, so it is read again
    // through the base class.
    const std::runtime_error& asRuntimeError = error;
    QCOMPARE(QString::fromStdString(asRuntimeError.what()), message);
}

// The counting rule behind every row: each LF before the first byte 26 ends a line, and text left
// after the last LF is one more. For "one\ntw\x1Ao\nthree\n" that is one LF plus the rest "tw", so
// 2; a 26 right after an LF leaves no rest and adds nothing.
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
    // The x's and the LF fill the first buffer exactly, so the 26 is the first byte of the second.
    // It has to be noticed there before a new line is counted.
    QTest::addRow("Ctrl-Z right after a buffer's worth") << QByteArray(kBuffer - 1, 'x') + "\n\x1Amore\n" << 1;
    // The CR is the last byte of one buffer and the LF the first of the next. Only the LF ends the
    // line, so the split pair must not give an extra one: 2 lines, not 3.
    QTest::addRow("CR LF split by a buffer's end") << QByteArray(kBuffer - 1, 'x') + "\r\nnext\n" << 2;
    QTest::addRow("a line ending on a buffer's last byte") << QByteArray(kBuffer - 1, 'x') + "\nnext\n" << 2;
    // The LF sits at index kBuffer, so a line that already fills a whole buffer is ended by the
    // next one; "next" without a newline is the second line.
    QTest::addRow("an LF as the first byte of the next buffer") << QByteArray(kBuffer, 'x') + "\nnext" << 2;
    // The 26 takes the last place of the first buffer. The unended x's still count as a line, and
    // the LF and "more" in the next buffer must not be reached.
    QTest::addRow("Ctrl-Z as a buffer's last byte") << QByteArray(kBuffer - 1, 'x') + "\x1A\nmore\n" << 1;
    QTest::addRow("Ctrl-Z deep in a buffer after many lines")
        << Lines(3000, 30, "\n") + "\x1A" + Lines(1000, 5, "\n") << 3000;
    QTest::addRow("Ctrl-Z in the third buffer") << Lines(20'000, 40, "\r\n") + "tail\x1A\n\n" << 20'001;
    QTest::addRow("five thousand LFs in a row") << QByteArray(5000, '\n') << 5000;
    // Every byte is a line, the densest input there can be. The cast is needed because the column
    // is declared as int and Qt Test wants the exact type.
    QTest::addRow("two buffers of nothing but LFs") << QByteArray(2 * kBuffer, '\n') << int(2 * kBuffer);
    QTest::addRow("a line across three buffers") << QByteArray(2 * kBuffer + 100, 'x') + "\nend" << 2;
    // The length 9 is given because the text holds a NUL: without it the QByteArray would end
    // after six bytes, with one LF instead of two.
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
    // Reaching the end does not close the file. If it did, this Close would throw error 103 and
    // fail the test.
    file.Close();
}

void tst_TextFile::eofAndReadLineAtTheEndChangeNothing()
{
    ScopedWorkingDirectory wd;
    QVERIFY(wd.IsValid());
    // Two literals, because "c" is a hexadecimal digit: written as one, \x1Ac would be read as a
    // single escape instead of byte 26 followed by "c".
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

// Any rewrite would show in one of two ways: changed bytes, such as a newline added after the
// unended tail, or a new modification time.
void tst_TextFile::readThroughLeavesFileUntouched()
{
    ScopedWorkingDirectory wd;
    QVERIFY(wd.IsValid());
    const QByteArray content = Lines(1000, 300, "\r\n") + "tail without newline";
    QVERIFY(WriteBytes("report.txt", content));
    // With the time moved into the past, even a write within the same clock tick as the creation
    // would change it visibly.
    QVERIFY(SetTimesInThePast("report.txt"));
    const QString before = ModificationTime("report.txt");

    // Run twice, so that the first step is also shown to leave a file the second can read in full:
    // 1000 lines of 302 bytes and a tail of 20, 302,020 bytes each time.
    QCOMPARE(ReportStepBytes(), std::uint64_t(content.size()));
    QCOMPARE(ReportStepBytes(), std::uint64_t(content.size()));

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
        // The first round starts without a file, the other four with the empty one it left. The
        // same TextFile must therefore come out of each step ready for another.
        tul::text::RunReportStep(file);
        QCOMPARE(file.BytesRead(), std::uint64_t(0));
        QCOMPARE(QFileInfo("report.txt").isFile(), true);
        QCOMPARE(QFileInfo("report.txt").size(), 0);
    }
}

void tst_TextFile::createNewNeverTruncates()
{
    ScopedWorkingDirectory wd;
    QVERIFY(wd.IsValid());
    QVERIFY(WriteBytes("report.txt", "keep me\n"));
    QVERIFY(SetTimesInThePast("report.txt"));
    const QString before = ModificationTime("report.txt");

    TextFile file;
    file.Assign(kReport);
    // False means the file was already there; that is an answer, not an error, so nothing is
    // thrown.
    QCOMPARE(file.CreateNew(), false);
    QCOMPARE(ReadBytes("report.txt"), QByteArray("keep me\n"));
    QCOMPARE(ModificationTime("report.txt"), before);
    // Nothing was left open.
    QCOMPARE(QFailureOf([&] { file.Close(); }), IoErrorText(103));

    // A missing file is created, empty and open for writing.
    QVERIFY(QFile::remove("report.txt"));
    QCOMPARE(file.CreateNew(), true);
    QCOMPARE(QFileInfo("report.txt").size(), 0);
    // 104 rather than 103 tells that the file is open, but not for reading.
    QCOMPARE(QFailureOf([&] { file.Eof(); }), IoErrorText(104));
    file.Close();
}

// Reset on a file still open from CreateNew, with no Close between. The descriptor count shows a
// leaked handle that the file's own state would not.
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
    // Still one more than before, not two: the writing handle was given up when the reading one
    // was opened.
    QCOMPARE(OpenFdCount(), before + 1);
    // Eof would throw 104 were the file still open for writing, so the answer also proves that it
    // is now read.
    QCOMPARE(file.Eof(), true);
    file.Close();
    QCOMPARE(OpenFdCount(), before);
}

// 103 stands for a file that is not open, whether never opened or already closed; 104 for one that
// is open for writing when reading is asked for.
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
    TextFile file;
    file.Assign(kReport);
    if (state == FileState::Closed) {
        QVERIFY(WriteBytes("report.txt", "line\n"));
        file.Reset();
        file.Close();
    } else if (state == FileState::OpenForWriting) {
        QVERIFY(file.CreateNew());
    }
    // Zero means that nothing was thrown. No row expects it, so an operation that wrongly succeeds
    // fails the last comparison.
    int thrownCode = 0;
    try {
        switch (operation) {
        case Operation::Eof: file.Eof(); break;
        case Operation::ReadLine: file.ReadLine(); break;
        case Operation::Close: file.Close(); break;
        }
    } catch (const InOutError& e) {
        thrownCode = e.ErrorCode();
        // QCOMPARE returns from the function when it fails, so a wrong message ends the test here,
        // before the codes are compared.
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
    // A directory is not a file to FileExists, although the name is taken; the operations below
    // must therefore cope with it themselves.
    QCOMPARE(FileExists(kReport), false);

    TextFile file;
    file.Assign(kReport);
    // An existing file makes CreateNew return false, but a directory of that name has to be an
    // error: false would tell the caller that there is a file to read.
    QCOMPARE(QFailureOf([&] { file.CreateNew(); }), denied);
    QCOMPARE(QFailureOf([&] { file.Reset(); }), denied);
    QCOMPARE(QFailureOf([] { ReportStepBytes(); }), denied);
    // The failed Reset left nothing open.
    QCOMPARE(QFailureOf([&] { file.Eof(); }), IoErrorText(103));
    QCOMPARE(QFileInfo("report.txt").isDir(), true);
}

void tst_TextFile::bytesReadCountsWhatWasRead()
{
    ScopedWorkingDirectory wd;
    QVERIFY(wd.IsValid());
    const QByteArray content = Lines(40'000, 60, "\r\n");  // about ten buffers
    QVERIFY(WriteBytes("report.txt", content));
    TextFile file;
    file.Assign(kReport);

    // Read from another thread while this one reads: it only ever grows, up to the file's size.
    std::atomic<bool> watching{false};
    std::atomic<bool> done{false};
    // A plain vector without a lock: the watcher alone fills it, and this thread looks at it only
    // after the join.
    std::vector<std::uint64_t> seen;
    std::thread watcher([&] {
        while (!done.load()) {
            seen.push_back(file.BytesRead());
            watching = true;
        }
    });
    // Waits for the first sample, so that the watcher is running before the file is opened and
    // seen cannot be empty.
    while (!watching.load())
        std::this_thread::yield();
    file.Reset();
    const int lines = LinesReadThrough(file);
    done = true;
    watcher.join();
    QCOMPARE(lines, 40'000);
    QCOMPARE(file.BytesRead(), std::uint64_t(content.size()));
    QVERIFY(std::is_sorted(seen.begin(), seen.end()));
    QVERIFY(!seen.empty() && seen.back() <= std::uint64_t(content.size()));
    file.Close();
    // The count outlives Close, so it can still be asked for when the reading is over.
    QCOMPARE(file.BytesRead(), std::uint64_t(content.size()));

    // Opening again starts the count again; after a byte 26 nothing more is read.
    QVERIFY(WriteBytes("report.txt", QByteArray(10, 'a') + "\x1A" + QByteArray(3 * kBuffer, 'b')));
    // Opening sets the count back to zero and reads nothing yet; the first bytes come with the
    // first Eof or ReadLine.
    file.Reset();
    QCOMPARE(file.BytesRead(), std::uint64_t(0));
    QCOMPARE(LinesReadThrough(file), 1);
    // The file has 3 * kBuffer + 11 bytes and the 26 is at index 10. The count is of bytes fetched
    // from the system, not of text used: one whole buffer, neither 11 nor the file's size.
    QCOMPARE(file.BytesRead(), std::uint64_t(kBuffer));
    file.Close();
}

void tst_TextFile::readingEndsAtTheSizeAtOpening_data()
{
    QTest::addColumn<Growth>("growth");
    QTest::addRow("lines appended while it is read") << Growth::Appending;
    // A reader that compared its position with the current size would not reach an end here: the
    // first step alone takes the 2,480,000 bytes to 69,588,864.
    QTest::addRow("its end moved on faster than it is read") << Growth::Extending;
}

// The file grows from just after it was opened until it has been read: the reader ends all the
// same, with exactly the lines and bytes the file had at the opening. Should it read on, a
// thread stops it after twenty seconds, and the counts show how far it went.
void tst_TextFile::readingEndsAtTheSizeAtOpening()
{
    QFETCH(Growth, growth);
    ScopedWorkingDirectory wd;
    QVERIFY(wd.IsValid());
    const QByteArray content = Lines(40'000, 60, "\r\n");  // about three buffers
    QVERIFY(WriteBytes("report.txt", content));
    TextFile file;
    file.Assign(kReport);
    std::stop_source guard;
    file.StopWhen(guard.get_token());
    // Has to come before the Grower is made, because the size found at this opening is the limit
    // being tested.
    file.Reset();

    // No read can give -1, so a count that was never taken cannot pass for a result.
    int lines = -1;
    bool stopped = false;
    qint64 grownTo = 0;
    {
        Grower grower(growth);
        QVERIFY(grower.HasGrown());  // longer than at the opening before the first read
        // Ends the read through guard if it takes too long; its own token, done, tells it that the
        // read is over. Declared after grower, it is destroyed first: the jthread's destructor
        // requests the stop and joins, which takes about one 10 ms sleep at most.
        std::jthread watchdog([&guard](const std::stop_token& done) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!done.stop_requested() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            // Separates the two ways out of the loop: only when the time ran out, and not when the
            // test finished, is the read stopped.
            if (!done.stop_requested())
                guard.request_stop();
        });
        try {
            lines = LinesReadThrough(file);
        } catch (const ReadStopped&) {
            stopped = true;
        }
        // Taken while the Grower still exists; it is destroyed, and the growing over, at the end
        // of this block.
        grownTo = grower.Size();
    }
    QVERIFY2(!stopped, qPrintable(QString("still reading after 20 s, at byte %1").arg(file.BytesRead())));
    QVERIFY(grownTo > content.size());
    QCOMPARE(lines, 40'000);
    QCOMPARE(file.BytesRead(), std::uint64_t(content.size()));
    // Still the end although the file is far longer by now: Eof keeps to the size at opening.
    QVERIFY(file.Eof());
    file.Close();
}

// A stop set while a file is read ends the read at the next read from the system: the lines
// already in the buffer are read, then ReadStopped, which is no input/output error, comes in the
// read's place. The file stays open until it is closed.
void tst_TextFile::stopEndsTheReadAtItsNextRead()
{
    ScopedWorkingDirectory wd;
    QVERIFY(wd.IsValid());
    const QByteArray content = Lines(40'000, 60, "\r\n");
    QVERIFY(WriteBytes("report.txt", content));
    // Only lines whose LF lies in the first buffer. A line running over its edge needs a second
    // read, and that is where the stop comes, so it is not among them.
    const int linesInTheFirstBuffer = int(content.left(kBuffer).count('\n'));
    const int before = OpenFdCount();
    {
        TextFile file;
        file.Assign(kReport);
        std::stop_source stop;
        file.StopWhen(stop.get_token());
        file.Reset();
        QVERIFY(!file.Eof());  // the first read
        QCOMPARE(file.BytesRead(), std::uint64_t(kBuffer));
        stop.request_stop();
        // Three outcomes are kept apart, so that a failure tells whether the stop was ignored or
        // came as an ordinary input/output error.
        QString outcome = "read through";
        try {
            LinesReadThrough(file);
        } catch (const ReadStopped&) {
            outcome = "stopped";
        } catch (const InOutError& error) {
            outcome = error.what();
        }
        QCOMPARE(outcome, QString("stopped"));
        QCOMPARE(file.BytesRead(), std::uint64_t(kBuffer));
        QCOMPARE(OpenFdCount(), before + 1);
        file.Close();
        QCOMPARE(OpenFdCount(), before);

        // Counted line by line: every line of the first buffer, then the stop.
        std::stop_source again;
        // A stop_source cannot be reset once a stop was requested, so reading the same TextFile
        // again takes a new source and token.
        file.StopWhen(again.get_token());
        file.Reset();
        QVERIFY(!file.Eof());
        again.request_stop();
        int read = 0;
        try {
            while (!file.Eof()) {
                file.ReadLine();
                // Reached only when ReadLine returned. If the stop comes in the middle of the line
                // that crosses the buffer's edge, that line is not counted.
                ++read;
            }
        } catch (const ReadStopped&) {
        }
        QCOMPARE(read, linesInTheFirstBuffer);
    }
    QCOMPARE(OpenFdCount(), before);  // closed by the destructor
}

void tst_TextFile::stopBeforeTheFirstReadReadsNothing()
{
    ScopedWorkingDirectory wd;
    QVERIFY(wd.IsValid());
    QVERIFY(WriteBytes("report.txt", "one\ntwo\n"));
    TextFile file;
    file.Assign(kReport);
    std::stop_source stop;
    // Requested before the token is handed over, so the stop already holds when the file is
    // opened.
    stop.request_stop();
    file.StopWhen(stop.get_token());
    file.Reset();  // opening is no read: it is not stopped
    bool stopped = false;
    try {
        // Eof has to fetch the first buffer to know its answer, and the stop is met at that point.
        file.Eof();
    } catch (const ReadStopped&) {
        stopped = true;
    }
    QVERIFY(stopped);
    QCOMPARE(file.BytesRead(), std::uint64_t(0));
    file.Close();
    QCOMPARE(ReadBytes("report.txt"), QByteArray("one\ntwo\n"));
}

void tst_TextFile::readThroughMatchesAPlainCount_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<int>("lineFeedPerMille");
    QTest::addColumn<bool>("ctrlZ");
    QTest::addRow("short lines over a few buffers") << 1u << 3 * kBuffer + 77 << 40 << false;
    QTest::addRow("long lines over a few buffers") << 2u << 3 * kBuffer + 5 << 1 << false;
    QTest::addRow("nearly every byte an LF") << 3u << 2 * kBuffer << 950 << false;
    QTest::addRow("short lines ended by a Ctrl-Z") << 4u << 3 * kBuffer << 40 << true;
    // The cast makes the literal match the qsizetype column; a plain int would be refused by Qt
    // Test as the wrong type.
    QTest::addRow("a file shorter than a buffer, with a Ctrl-Z") << 5u << qsizetype(5000) << 100 << true;
    QTest::addRow("a file shorter than a vector group") << 6u << qsizetype(700) << 100 << false;
}

// Random text of CR, LF, 26 and other bytes: the lines read are what a plain count of the bytes
// gives (every LF before the first 26 ends a line, and so does the end of text after the last LF).
void tst_TextFile::readThroughMatchesAPlainCount()
{
    QFETCH(quint32, seed);
    QFETCH(qsizetype, size);
    QFETCH(int, lineFeedPerMille);
    QFETCH(bool, ctrlZ);
    // Seeded from the row, so a failing row gives the same bytes on every run.
    QRandomGenerator random(seed);
    QByteArray content(size, Qt::Uninitialized);
    for (char& c : content) {
        const int roll = int(random.bounded(1000));
        // With 40 per mille, rolls 0 to 39 give an LF, 40 to 59 a CR and the rest a byte from 32
        // to 231, high bytes included.
        c = roll < lineFeedPerMille ? '\n' : roll < lineFeedPerMille + 20 ? '\r' : char(32 + random.bounded(200));
        if (c == '\x1A')
            c = 'z';
    }
    if (ctrlZ)
        content[random.bounded(int(size))] = '\x1A';

    int expected = 0;
    // Counted straight from the bytes, without TextFile, so the two results are independent. For
    // "ab\nc" there is one LF and the last byte is not an LF, which makes 2.
    qsizetype end = content.indexOf('\x1A');
    if (end < 0)
        end = size;
    for (qsizetype i = 0; i < end; ++i)
        expected += content[i] == '\n';
    // end is 0 when the 26 is the very first byte; the check keeps the index from becoming -1.
    if (end > 0 && content[end - 1] != '\n')
        ++expected;

    ScopedWorkingDirectory wd;
    QVERIFY(wd.IsValid());
    QVERIFY(WriteBytes("report.txt", content));
    TextFile file;
    file.Assign(kReport);
    file.Reset();
    QCOMPARE(LinesReadThrough(file), expected);
    file.Close();
}

void tst_TextFile::everyScanAgreesWithThePlainLoop_data()
{
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<int>("lineFeedPerMille");
    QTest::addColumn<qsizetype>("ctrlZAt");  // -1 for none
    QTest::addRow("a whole buffer of short lines") << kBuffer << 40 << qsizetype(-1);
    // The hardest case for byte-wide counters, which hold at most 255: with an LF in every
    // position they overflow unless they are added up in time.
    QTest::addRow("a whole buffer of nothing but LFs") << kBuffer << 1000 << qsizetype(-1);
    QTest::addRow("a buffer without an LF") << kBuffer << 0 << qsizetype(-1);
    QTest::addRow("a short read that ends inside a group") << qsizetype(5000 + 13) << 40 << qsizetype(-1);
    // One byte short of a 16-byte SSE2 register, so the bytes left over after the vectors are all
    // there is to scan.
    QTest::addRow("fewer bytes than a vector") << qsizetype(15) << 300 << qsizetype(-1);
    QTest::addRow("Ctrl-Z as the first byte") << kBuffer << 40 << qsizetype(0);
    QTest::addRow("Ctrl-Z as the last byte of a group") << kBuffer << 40 << qsizetype(2047);
    QTest::addRow("Ctrl-Z as the first byte of a group") << kBuffer << 40 << qsizetype(2048);
    // Needs a buffer of more than 100,033 bytes. With groups of 2048 the 26 is 1,729 bytes into
    // its group (48 * 2048 = 98,304), and LFs after it in the same group must not be counted.
    QTest::addRow("Ctrl-Z in the middle of a group") << kBuffer << 900 << qsizetype(100'000 + 33);
    QTest::addRow("Ctrl-Z as the last byte") << kBuffer << 40 << kBuffer - 1;
}

// The vector loops count in byte-wide counters over groups: every way this build and processor
// have must give exactly what the plain loop gives.
void tst_TextFile::everyScanAgreesWithThePlainLoop()
{
    using tul::text::textscan::Vectors;
    QFETCH(qsizetype, size);
    QFETCH(int, lineFeedPerMille);
    QFETCH(qsizetype, ctrlZAt);
    // Rows with the same size and rate get the same bytes and differ only in where the 26 is.
    QRandomGenerator random(quint32(size + lineFeedPerMille));
    QByteArray content(size, Qt::Uninitialized);
    // The other bytes run from '0' to 'W' (48 to 87), so neither an LF nor a 26 comes in by
    // accident: rate 0 gives no LF at all and 1000 gives nothing else.
    for (char& c : content)
        c = int(random.bounded(1000)) < lineFeedPerMille ? '\n' : char('0' + random.bounded(40));
    if (ctrlZAt >= 0)
        content[ctrlZAt] = '\x1A';
    const auto* bytes = reinterpret_cast<const unsigned char*>(content.constData());
    const auto length = static_cast<std::size_t>(size);

    // The plain loop is the measure for the others, so it is checked first, against the known
    // place of the 26 and against Qt's own count.
    const auto plain = tul::text::textscan::ScanBufferWith(Vectors::None, bytes, length);
    QCOMPARE(plain.end, std::size_t(ctrlZAt >= 0 ? ctrlZAt : size));
    QCOMPARE(qsizetype(plain.lineFeeds), content.left(qsizetype(plain.end)).count('\n'));
    int compared = 0;
    for (const Vectors vectors : {Vectors::Sse2, Vectors::Avx2}) {
        // Asked at run time, because a processor without these instructions would end the program
        // at the call.
        if (!tul::text::textscan::Available(vectors))
            continue;
        const auto scan = tul::text::textscan::ScanBufferWith(vectors, bytes, length);
        QCOMPARE(scan.end, plain.end);
        QCOMPARE(scan.lineFeeds, plain.lineFeeds);
        ++compared;
    }
    // The entry that takes no choice of vectors has to agree as well, whichever way it goes.
    const auto best = tul::text::textscan::ScanBuffer(bytes, length);
    QCOMPARE(best.end, plain.end);
    QCOMPARE(best.lineFeeds, plain.lineFeeds);
    // LastLineFeed is asked only when there is an LF to find, and only up to plain.end, so LFs
    // after the 26 do not count. What it gives for text without one is not settled here.
    if (plain.lineFeeds > 0)
        QCOMPARE(qsizetype(tul::text::textscan::LastLineFeed(bytes, plain.end)),
                 content.left(qsizetype(plain.end)).lastIndexOf('\n'));
#if defined(__x86_64__)
    // Keeps the loop above from passing with every way skipped. On other processors that may
    // happen, and then only ScanBuffer is compared with the plain loop.
    QVERIFY(compared > 0);  // SSE2 at least is always there
#endif
}

// Makes a main with a QCoreApplication, so the tests run without a display. The moc file is
// included after it because the Q_OBJECT class is defined in this source, not in a header.
QTEST_GUILESS_MAIN(tst_TextFile)
#include "tst_textfile.moc"
