// The results file against the failures the system itself produces: a full file system, a
// file-size limit, a read-only file for a user without privileges, the folder removed, a FIFO;
// and the rules of the file on a healthy disk: a header for a new or empty file, additions to a
// file with the same header, another table refused and left byte for byte as it was.

#include "osfixtures.h"
#include "questionnaire/runtable.h"
#include "text/inouterror.h"
#include "text/resultsfile.h"
#include "text/tabletext.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <cerrno>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using tul::testsupport::ChildOutcome;
using tul::testsupport::MountTmpfs;
using tul::testsupport::RunAsUnprivilegedUser;
using tul::testsupport::RunInChild;
using tul::testsupport::RunInPrivateMounts;
using tul::testsupport::ScopedWorkingDirectory;
using tul::text::AppendResults;
using tul::text::ForeignFileError;
using tul::text::ResultsFileError;
using tul::text::ResultsOperation;

namespace {

std::string Header() { return std::string(tul::text::Utf8ByteOrderMark) + tul::text::CsvLine(tul::RunColumnNames()); }

// A row line as the program writes one: 30 cells, Cyrillic among them.
std::string Row(int number)
{
    tul::RunCells cells;
    cells[0] = std::to_string(number);
    cells[1] = "02.01.2027";
    cells[2] = "10:00:00";
    cells[3] = "бланк";
    for (std::size_t i = 4; i < cells.size(); ++i)
        cells[i] = std::to_string((number + static_cast<int>(i)) % 7 + 1);
    return tul::text::CsvLine(cells);
}

std::string Read(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return "(unreadable)";
    return file.readAll().toStdString();
}

void Write(const std::string& path, const std::string& bytes)
{
    QFile file(QString::fromStdString(path));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes.data(), static_cast<qint64>(bytes.size())), static_cast<qint64>(bytes.size()));
}

// What AppendResults did, as a child process can say it: "ok", or the error's code and operation.
std::string Outcome(const std::string& path, const std::vector<std::string>& lines)
{
    try {
        AppendResults(path, Header(), lines);
        return "ok";
    } catch (const ResultsFileError& error) {
        return std::string(error.Operation() == ResultsOperation::Opening ? "opening " : "writing ") + error.what();
    } catch (const ForeignFileError&) {
        return "foreign";
    }
}

}  // namespace

class tst_ResultsFilePosix : public QObject {
    Q_OBJECT
private slots:
    void newFileGetsTheHeaderThenTheLines();
    void fileWithTheSameHeaderIsAddedTo();
    void emptyFileGetsTheHeader();
    void otherTableIsRefusedAndLeftAlone_data();
    void otherTableIsRefusedAndLeftAlone();
    void lineCutShortBeforeIsNotJoined();
    void notARegularFileIsRefused();
    void fullFileSystemKeepsNoPartOfALine();
    void fileSizeLimitKeepsNoPartOfALine();
    void readOnlyFileIsRefusedUnchanged();
    void removedFolderIsReportedAndTheRetryWrites();
};

void tst_ResultsFilePosix::newFileGetsTheHeaderThenTheLines()
{
    ScopedWorkingDirectory dir;
    const std::string path = (dir.Path() + "/результаты.csv").toStdString();
    AppendResults(path, Header(), std::vector<std::string>{Row(1), Row(2)});
    QCOMPARE(Read(path), Header() + Row(1) + Row(2));
    QVERIFY(Header().starts_with("\xEF\xBB\xBF№;Дата;Время;Режим;1;2;"));
    QVERIFY(Header().ends_with(";Локус-контроль - Я;Локус-контроль - жизнь;Двойной ввод\r\n"));
}

void tst_ResultsFilePosix::fileWithTheSameHeaderIsAddedTo()
{
    ScopedWorkingDirectory dir;
    const std::string path = (dir.Path() + "/study.csv").toStdString();
    AppendResults(path, Header(), std::vector<std::string>{Row(1)});
    AppendResults(path, Header(), std::vector<std::string>{Row(2)});  // another day, another run
    AppendResults(path, Header(), std::vector<std::string>{Row(3), Row(4)});
    QCOMPARE(Read(path), Header() + Row(1) + Row(2) + Row(3) + Row(4));
}

void tst_ResultsFilePosix::emptyFileGetsTheHeader()
{
    ScopedWorkingDirectory dir;
    const std::string path = (dir.Path() + "/empty.csv").toStdString();
    Write(path, "");
    AppendResults(path, Header(), std::vector<std::string>{Row(1)});
    QCOMPARE(Read(path), Header() + Row(1));
}

void tst_ResultsFilePosix::otherTableIsRefusedAndLeftAlone_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addRow("another program's table") << QByteArray("name;score\r\nИванов;80\r\n");
    QTest::addRow("the header without its byte-order mark") << QByteArray::fromStdString(Header().substr(3) + Row(1));
    QTest::addRow("the header cut short") << QByteArray::fromStdString(Header().substr(0, 20));
    QTest::addRow("one column renamed") << QByteArray::fromStdString(Header()).replace("Цели", "Цель");
    QTest::addRow("a text file") << QByteArray("Список класса\n");
}

void tst_ResultsFilePosix::otherTableIsRefusedAndLeftAlone()
{
    QFETCH(QByteArray, content);
    ScopedWorkingDirectory dir;
    const std::string path = (dir.Path() + "/other.csv").toStdString();
    Write(path, content.toStdString());
    QVERIFY_THROWS_EXCEPTION(ForeignFileError, AppendResults(path, Header(), std::vector<std::string>{Row(1)}));
    QCOMPARE(QByteArray::fromStdString(Read(path)), content);
}

void tst_ResultsFilePosix::lineCutShortBeforeIsNotJoined()
{
    ScopedWorkingDirectory dir;
    const std::string path = (dir.Path() + "/cut.csv").toStdString();
    const std::string cut = Row(1).substr(0, 17);  // as a power cut may leave a line
    Write(path, Header() + cut);
    AppendResults(path, Header(), std::vector<std::string>{Row(2)});
    QCOMPARE(Read(path), Header() + cut + "\r\n" + Row(2));
}

void tst_ResultsFilePosix::notARegularFileIsRefused()
{
    ScopedWorkingDirectory dir;
    const std::string fifo = (dir.Path() + "/pipe.csv").toStdString();
    QCOMPARE(::mkfifo(fifo.c_str(), 0600), 0);
    // Refused at once, never waiting for a writer on the other end.
    const ChildOutcome outcome = RunInChild([&] { return Outcome(fifo, {Row(1)}); }, 10000);
    QCOMPARE(outcome.status, ChildOutcome::Status::Ran);
    QCOMPARE(outcome.text, std::string("opening File access denied"));
    QCOMPARE(Outcome(dir.Path().toStdString(), {Row(1)}), std::string("opening File access denied"));
}

// A tmpfs with room for the header and a few lines: the line that does not fit leaves nothing
// of itself, the lines before stay whole, and once room is made the same line goes in.
void tst_ResultsFilePosix::fullFileSystemKeepsNoPartOfALine()
{
    ScopedWorkingDirectory dir;
    const std::string mount = (dir.Path() + "/stick").toStdString();
    QVERIFY(QDir().mkpath(QString::fromStdString(mount)));
    const ChildOutcome outcome = RunInPrivateMounts([&]() -> std::string {
        if (std::string failed = MountTmpfs(mount, "size=8k"); !failed.empty())
            return "mount: " + failed;
        const std::string path = mount + "/results.csv";
        // Fills the disk: a ballast file that takes all the room there is but for ~a page.
        const std::string ballast = mount + "/ballast";
        {
            FILE* f = std::fopen(ballast.c_str(), "w");
            std::string block(512, 'x');
            while (std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) {
            }
            std::fclose(f);
        }
        // The header first: a new file on a full disk cannot take it either.
        std::string first = Outcome(path, {Row(1)});
        ::truncate(ballast.c_str(), 0);  // room made
        std::string second = Outcome(path, {Row(1), Row(2)});
        // Full again, now with the file holding lines: the next line leaves no trace.
        {
            FILE* f = std::fopen(ballast.c_str(), "w");
            std::string block(64, 'x');
            while (std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) {
            }
            std::fclose(f);
        }
        const std::string before = Read(path);
        // More lines than the disk's last page and the room left hold: some go in, whole, then
        // the disk is full in the middle of one.
        std::vector<std::string> many(200, Row(3));
        std::string third = Outcome(path, many);
        const std::string after = Read(path);
        // Whatever went in is whole lines after what was there.
        bool wholeLines = after.starts_with(before) && (after.size() - before.size()) % Row(3).size() == 0;
        ::unlink(ballast.c_str());
        std::string fourth = Outcome(path, {Row(4)});
        const std::string last = Read(path);
        return first + " | " + second + " | " + third + " | " +
               (wholeLines ? "whole" : "cut: " + after.substr(before.size())) + " | " + fourth + " | " +
               (last.ends_with(Row(4)) && last.starts_with(Header() + Row(1) + Row(2)) ? "kept" : "damaged");
    });
    if (outcome.status == ChildOutcome::Status::CouldNotSetUp)
        QSKIP(outcome.text.c_str());
    QCOMPARE(outcome.status, ChildOutcome::Status::Ran);
    const QStringList parts = QString::fromStdString(outcome.text).split(" | ");
    QCOMPARE(parts.size(), 6);
    QVERIFY2(parts[0] == "opening I/O error 101" || parts[0] == "ok", qPrintable(parts[0]));
    QCOMPARE(parts[1], QString("ok"));
    QCOMPARE(parts[2], QString("writing I/O error 101"));
    QCOMPARE(parts[3], QString("whole"));
    QCOMPARE(parts[4], QString("ok"));
    QCOMPARE(parts[5], QString("kept"));
}

// RLIMIT_FSIZE lets a write through only up to the limit: a short write, then EFBIG. The part
// that went in is cut back off, the error is the system's ("I/O error 27"), and the program lives.
void tst_ResultsFilePosix::fileSizeLimitKeepsNoPartOfALine()
{
    ScopedWorkingDirectory dir;
    const std::string path = (dir.Path() + "/limited.csv").toStdString();
    AppendResults(path, Header(), std::vector<std::string>{Row(1)});
    const std::string before = Read(path);
    const ChildOutcome outcome = RunInChild([&] {
        const rlimit limit{static_cast<rlim_t>(before.size() + 40), RLIM_INFINITY};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return std::string("setrlimit failed");
        return Outcome(path, {Row(2)});
    });
    QCOMPARE(outcome.status, ChildOutcome::Status::Ran);
    QCOMPARE(outcome.text, std::string("writing I/O error 27"));
    QCOMPARE(Read(path), before);
    AppendResults(path, Header(), std::vector<std::string>{Row(2)});  // the retry
    QCOMPARE(Read(path), before + Row(2));
}

void tst_ResultsFilePosix::readOnlyFileIsRefusedUnchanged()
{
    ScopedWorkingDirectory dir;
    QVERIFY(dir.Chmod(0755));
    const std::string path = (dir.Path() + "/readonly.csv").toStdString();
    AppendResults(path, Header(), std::vector<std::string>{Row(1)});
    QCOMPARE(::chmod(path.c_str(), 0444), 0);
    const ChildOutcome outcome = RunAsUnprivilegedUser([&] { return Outcome(path, {Row(2)}); });
    if (outcome.status == ChildOutcome::Status::CouldNotDrop)
        QSKIP(outcome.text.c_str());
    QCOMPARE(outcome.status, ChildOutcome::Status::Ran);
    QCOMPARE(outcome.text, std::string("opening File access denied"));
    QCOMPARE(Read(path), Header() + Row(1));
}

void tst_ResultsFilePosix::removedFolderIsReportedAndTheRetryWrites()
{
    ScopedWorkingDirectory dir;
    const QString folder = dir.Path() + "/флешка";
    QVERIFY(QDir().mkpath(folder));
    const std::string path = (folder + "/results.csv").toStdString();
    AppendResults(path, Header(), std::vector<std::string>{Row(1)});
    QVERIFY(QDir(folder).removeRecursively());
    QCOMPARE(Outcome(path, {Row(2)}), std::string("opening File not found"));
    QVERIFY(QDir().mkpath(folder));  // the stick is back, empty
    QCOMPARE(Outcome(path, {Row(2)}), std::string("ok"));
    QCOMPARE(Read(path), Header() + Row(2));
}

QTEST_GUILESS_MAIN(tst_ResultsFilePosix)
#include "tst_resultsfile_posix.moc"
