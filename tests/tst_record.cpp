// The run's record as the windows keep it: a row for each respondent, when it counts, its number
// on the results screen, the clipboard row, the window «Результаты сеанса», the run's file written
// through as each row is recorded, a failed write that keeps the row and the retry that writes
// it, another table refused, and the question on closing with rows in no file.

#include "questionnaire/runtable.h"
#include "text/resultsfile.h"
#include "text/tabletext.h"
#include "ui/failure.h"
#include "ui/session.h"
#include "uifixtures.h"
#include "workdir.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QMimeData>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace tul;
using namespace tul::testsupport;

namespace {

// Presses a button of the question on closing once it comes up.
void AnswerCloseQuery(const char* button, bool* asked)
{
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, button, asked] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box || box->objectName() != "closeQuery")
            return;
        timer->stop();
        timer->deleteLater();
        *asked = true;
        box->findChild<QAbstractButton*>(button)->click();
    });
    timer->start(10);
}

QByteArray Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

QByteArray Header() { return QByteArray::fromStdString(ui::RunRecord::FileHeader()); }

// The line a row of these positions makes, by the columns' own rules, the time left out: cells
// 0 and 3 to 30 only, joined by ";".
QString CellsWithoutTime(const QString& line)
{
    QStringList cells = line.trimmed().split(u';');
    if (cells.size() == 31) {
        cells[1].clear();
        cells[2].clear();
    }
    return cells.join(u';');
}

bool KeySheet(ui::TtulForm& form, const QString& codes) { return PressAnswerButtons(form, Sheet(codes)); }

}  // namespace

class tst_Record : public QObject {
    Q_OBJECT
private slots:
    // Windows' own file dialog has no widgets for the test to type into: the toolkit's is driven.
    void initTestCase() { QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs); }
    void init() { QGuiApplication::clipboard()->clear(); }
    void blankSheetCountsOnceTheOperatorGoesOn();
    void onScreenRespondentCountsAsTheResultsComeUp();
    void copyPutsTheShownRowOnTheClipboard();
    void runFileTakesEveryRowAsItIsRecorded();
    void failedWriteKeepsTheRowAndTheNextWritesIt();
    void choosingTheRunFileSaysWhatItWrote_data();
    void choosingTheRunFileSaysWhatItWrote();
    void runFileChosenAgainTakesOnlyTheRowsNotInIt_data();
    void runFileChosenAgainTakesOnlyTheRowsNotInIt();
    void fileThatFailsAsItIsChosenIsNotTheRunFile();
    void otherTableIsRefusedAndTheRunHasNoFile_data();
    void otherTableIsRefusedAndTheRunHasNoFile();
    void doubleEntryIsInTheRow_data();
    void doubleEntryIsInTheRow();
    void sessionWindowShowsAndCopiesEveryRow();
    void closingWithRowsInNoFileAsks();
    void closingWithEveryRowInAFileDoesNotAsk();
};

void tst_Record::blankSheetCountsOnceTheOperatorGoesOn()
{
    Windows windows;
    ui::TtulForm& form = windows.Main();
    QVERIFY(Choose(form.blank));
    QVERIFY(KeySheet(form, "44444444444444444444"));
    QCOMPARE(form.numberLab->Caption(), QString("Испытуемый № 1"));
    QVERIFY(form.numberLab->isVisible());
    QCOMPARE(form.Record.Rows().size(), std::size_t{0});  // still on its results screen
    QVERIFY(Press(form.next1));
    QCOMPARE(form.Record.Rows().size(), std::size_t{1});
    QVERIFY(KeySheet(form, "77777777777777777777"));
    QCOMPARE(form.numberLab->Caption(), QString("Испытуемый № 2"));
    QVERIFY(Press(form.next1));
    QCOMPARE(form.Record.Rows().size(), std::size_t{2});
    const RunRow& second = form.Record.Rows()[1];
    QCOMPARE(second.Number, 2u);
    QCOMPARE(second.Mode, EntryMode::Blank);
    QCOMPARE(second.Positions[1], AnswerCode{7});
    QCOMPARE(second.Positions[2], AnswerCode{7});  // the position keyed, not the reversed code
    QCOMPARE(*second.Result.Scores[0], std::uint8_t{74});
    QCOMPARE(*form.Record.Rows()[0].Result.Scores[0], std::uint8_t{80});
}

void tst_Record::onScreenRespondentCountsAsTheResultsComeUp()
{
    Windows windows;
    ui::TtulForm& form = windows.Main();
    QVERIFY(Choose(form.bgntest));
    QVERIFY(Press(form.next));
    QVERIFY(AnswerOnScreen(form, Sheet("12345671234567123456")));
    QCOMPARE(form.Record.Rows().size(), std::size_t{1});
    QCOMPARE(form.numberLab->Caption(), QString("Испытуемый № 1"));
    const RunCells cells = RunRowCells(form.Record.Rows()[0]);
    QCOMPARE(QString::fromStdString(cells[3]), QString("на экране"));
    QCOMPARE(QString::fromStdString(cells[4]), QString("1"));
    QCOMPARE(QString::fromStdString(cells[23]), QString("6"));
}

void tst_Record::copyPutsTheShownRowOnTheClipboard()
{
    Windows windows;
    ui::TtulForm& form = windows.Main();
    QVERIFY(Choose(form.blank));
    QVERIFY(KeySheet(form, "44444444444444444444"));
    QTest::keyClick(&form, Qt::Key_C, Qt::ControlModifier);
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    QVERIFY(mime);
    const QStringList cells = mime->text().chopped(2).split(u'\t');
    QCOMPARE(cells.size(), 31);
    QCOMPARE(cells[0], QString("1"));
    QCOMPARE(cells[3], QString("бланк"));
    QCOMPARE(cells.mid(4, 20), QStringList(20, "4"));
    QCOMPARE(cells.mid(24, 6), (QStringList{"80", "24", "24", "20", "16", "24"}));
    QCOMPARE(cells[30], QString("нет"));  // keyed once
    QVERIFY(mime->text().endsWith("\r\n"));
    QVERIFY(mime->html().contains("<td>бланк</td><td>4</td>"));
    QVERIFY(!mime->html().contains("<th>"));  // one row to paste, no header
    // The context menu of the results panel holds the same command.
    QCOMPARE(form.Box3->contextMenuPolicy(), Qt::ActionsContextMenu);
    QCOMPARE(form.Box3->actions(), QList<QAction*>{form.copyResults});
    QCOMPARE(form.copyResults->text(), QString("Копировать результаты"));
    // Once the next sheet is up, Ctrl+C copies nothing.
    QVERIFY(Press(form.next1));
    QGuiApplication::clipboard()->setText("before");
    QTest::keyClick(&form, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("before"));
}

void tst_Record::runFileTakesEveryRowAsItIsRecorded()
{
    ScopedWorkingDirectory dir;
    const QString path = dir.Path() + "/сеанс.csv";
    Windows windows;
    ui::TtulForm& form = windows.Main();
    QVERIFY(Choose(form.blank));
    QVERIFY(KeySheet(form, "11111111111111111111"));
    QVERIFY(Press(form.next1));
    AnswerFileDialog(path);
    QVERIFY(Choose(form.saveTo));
    QCOMPARE(QString::fromStdString(form.Record.RunFile()), QDir::toNativeSeparators(path));
    QByteArray expected = Header() + QByteArray::fromStdString(ui::RunRecord::CsvLineOf(form.Record.Rows()[0]));
    QCOMPARE(Read(path), expected);  // the rows so far, at once
    QVERIFY(KeySheet(form, "44444444444444444444"));
    QCOMPARE(Read(path), expected);  // on its results screen the sheet is not in yet
    QVERIFY(Press(form.next1));
    expected += QByteArray::fromStdString(ui::RunRecord::CsvLineOf(form.Record.Rows()[1]));
    QCOMPARE(Read(path), expected);  // in, before the next sheet can be keyed
    QCOMPARE(CellsWithoutTime(QString::fromUtf8(expected.split('\n')[2])),
             QString("2;;;бланк;4;4;4;4;4;4;4;4;4;4;4;4;4;4;4;4;4;4;4;4;80;24;24;20;16;24;нет"));
    QCOMPARE(form.Record.UnsavedCount(), std::size_t{0});
}

void tst_Record::choosingTheRunFileSaysWhatItWrote_data()
{
    QTest::addColumn<bool>("fileOfThisTable");  // the file holds a row of another day already
    QTest::addColumn<int>("sheets");            // recorded before the file is chosen
    QTest::addColumn<bool>("chosenAgain");      // after one more sheet, the same file again
    QTest::addColumn<QString>("outcome");       // the line's last sentence, after the time
    QTest::addColumn<int>("rowsInFile");
    QTest::addRow("a new file, two sheets before")
        << false << 2 << false << "файл для записи выбран, в него записано испытуемых: 2." << 2;
    QTest::addRow("a new file, chosen before the first sheet") << false << 0 << false << "файл для записи выбран." << 0;
    QTest::addRow("a file of an earlier day, two sheets before")
        << true << 2 << false << "файл для записи выбран, в конец файла добавлено испытуемых: 2." << 3;
    // The sheet keyed meanwhile went into it as it was recorded: nothing is left to go in.
    QTest::addRow("the run's file chosen again after one more sheet: no row twice")
        << false << 2 << true << "файл для записи выбран, все испытуемые сеанса уже в нём." << 3;
}

// «Сохранять в файл…» from the menu: the table of the run comes up, and the line below it says
// where every respondent goes and what went in at once. The run's own file chosen again takes
// no row twice.
void tst_Record::choosingTheRunFileSaysWhatItWrote()
{
    QFETCH(bool, fileOfThisTable);
    QFETCH(int, sheets);
    QFETCH(bool, chosenAgain);
    QFETCH(QString, outcome);
    QFETCH(int, rowsInFile);
    ScopedWorkingDirectory dir;
    const QString path = QDir::toNativeSeparators(dir.Path() + "/&lt;b&gt;сеанс &amp; итог.csv");
    if (fileOfThisTable) {
        QFile earlier(path);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write(Header() + "1;01.01.2027;10:00:00;бланк" + QByteArray(20, ';').replace(";", ";4") +
                      ";80;24;24;20;16;24;нет\r\n");
    }
    Windows windows;
    ui::TtulForm& form = windows.Main();
    const DialogCatcher catcher;  // a failure would be a box: caught, not waited on for ever
    QVERIFY(Choose(form.blank));
    for (int sheet = 0; sheet < sheets; ++sheet) {
        QVERIFY(KeySheet(form, "44444444444444444444"));
        QVERIFY(Press(form.next1));
    }
    AnswerFileDialog(path);
    QVERIFY(Choose(form.saveTo));
    auto* table = form.findChild<ui::TSessionWindow*>();
    QVERIFY(table);
    if (chosenAgain) {
        QVERIFY(Press(table->closeButton));
        QVERIFY(KeySheet(form, "77777777777777777777"));
        QVERIFY(Press(form.next1));
        AnswerFileDialog(path);
        QVERIFY(Choose(form.saveTo));
    }
    QVERIFY(table->isVisible());
    QTRY_VERIFY(table->isActiveWindow());
    const QStringList line = table->fileLabel->text().split(u'\n');
    QCOMPARE(line.size(), 2);
    QCOMPARE(
        line[0],
        QString("Испытуемых: %1. Каждый испытуемый записывается в файл %2.").arg(form.Record.Rows().size()).arg(path));
    QVERIFY2(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d: " + QRegularExpression::escape(outcome) + "$")
                 .match(line[1])
                 .hasMatch(),
             qPrintable(line[1]));
    QCOMPARE(table->fileLabel->textFormat(), Qt::PlainText);
    const QList<QByteArray> lines = Read(path).split('\n');
    QCOMPARE(lines.size(), rowsInFile + 2);  // the header, the rows, nothing after the last line end
    // The earlier day's row first, then this run's, each once, in order.
    QList<int> numbers;
    if (fileOfThisTable)
        numbers << 1;
    while (numbers.size() < rowsInFile)
        numbers << static_cast<int>(numbers.size()) + (fileOfThisTable ? 0 : 1);
    for (qsizetype row = 0; row < numbers.size(); ++row)
        QVERIFY2(lines[row + 1].startsWith(QByteArray::number(numbers[row]) + ";"), lines[row + 1].constData());
    QCOMPARE(form.Record.UnsavedCount(), std::size_t{0});
    QCOMPARE(catcher.Seen().size(), std::size_t{0});
}

void tst_Record::failedWriteKeepsTheRowAndTheNextWritesIt()
{
    ScopedWorkingDirectory dir;
    const QString folder = dir.Path() + "/флешка";
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + "/results.csv";
    Windows windows;
    ui::TtulForm& form = windows.Main();
    QVERIFY(Choose(form.blank));
    AnswerFileDialog(path);
    QVERIFY(Choose(form.saveTo));
    QCOMPARE(Read(path), Header());
    QVERIFY(QDir(folder).removeRecursively());  // the stick pulled out
    QVERIFY(KeySheet(form, "44444444444444444444"));
    {
        DialogCatcher catcher;
        QVERIFY(Press(form.next1));
        QCOMPARE(catcher.Seen().size(), std::size_t{1});
        const SeenDialog& box = catcher.Seen()[0];
#ifdef Q_OS_WIN
        // Windows says that a folder on the way is missing (ERROR_PATH_NOT_FOUND, code 3).
        const int missing = 3;
        QCOMPARE(box.text, QString("Invalid filename."));
#else
        const int missing = 2;
        QCOMPARE(box.text, QString("File not found."));
#endif
        QCOMPARE(box.informativeText, ui::ResultsFailureLine(missing, text::ResultsOperation::Opening,
                                                             QDir::toNativeSeparators(path), ui::ResultsFile::Run));
        QVERIFY(box.informativeText.contains("Результаты сеанса не потеряны"));
    }
    // The row is kept, marked as in no file, and the next sheet is up.
    QCOMPARE(form.Record.Rows().size(), std::size_t{1});
    QCOMPARE(form.Record.UnsavedCount(), std::size_t{1});
    QVERIFY(form.Box2->isVisible());
    QCOMPARE(form.blankLabel->Caption(), QString("Утверждение № 1"));
    QVERIFY(QDir().mkpath(folder));  // the stick is back
    QVERIFY(KeySheet(form, "77777777777777777777"));
    QVERIFY(Press(form.next1));
    QCOMPARE(Read(path), Header() + QByteArray::fromStdString(ui::RunRecord::CsvLineOf(form.Record.Rows()[0]) +
                                                              ui::RunRecord::CsvLineOf(form.Record.Rows()[1])));
    QCOMPARE(form.Record.UnsavedCount(), std::size_t{0});
}

void tst_Record::runFileChosenAgainTakesOnlyTheRowsNotInIt_data()
{
    QTest::addColumn<QString>("again");  // the name the run's file «сеанс.csv» is chosen by again
    QTest::addColumn<bool>("sameFile");
    QTest::addRow("the same name") << "сеанс.csv" << true;
    // Windows names a file in either case; elsewhere the name in capitals is another file, which
    // takes every row of the run.
#ifdef Q_OS_WIN
    QTest::addRow("the name in capitals") << "СЕАНС.CSV" << true;
#else
    QTest::addRow("the name in capitals") << "СЕАНС.CSV" << false;
#endif
}

// As after a failed write, when the user chooses the run's file once more: the rows in it stay
// once, and only those not yet written go in.
void tst_Record::runFileChosenAgainTakesOnlyTheRowsNotInIt()
{
    QFETCH(QString, again);
    QFETCH(bool, sameFile);
    ScopedWorkingDirectory dir;
    const QString path = dir.Path() + "/сеанс.csv";
    Windows windows;
    ui::TtulForm& form = windows.Main();
    QVERIFY(Choose(form.blank));
    AnswerFileDialog(path);
    QVERIFY(Choose(form.saveTo));
    QVERIFY(KeySheet(form, "11111111111111111111"));
    QVERIFY(Press(form.next1));
    QVERIFY(KeySheet(form, "44444444444444444444"));
    QVERIFY(Press(form.next1));
    QByteArray rows;
    for (const RunRow& row : form.Record.Rows())
        rows += QByteArray::fromStdString(ui::RunRecord::CsvLineOf(row));
    QCOMPARE(Read(path), Header() + rows);
    AnswerFileDialog(dir.Path() + "/" + again);
    QVERIFY(Choose(form.saveTo));
    QVERIFY(KeySheet(form, "77777777777777777777"));
    QVERIFY(Press(form.next1));
    const QByteArray third = QByteArray::fromStdString(ui::RunRecord::CsvLineOf(form.Record.Rows()[2]));
    if (sameFile) {
        QCOMPARE(Read(path), Header() + rows + third);
    } else {
        QCOMPARE(Read(path), Header() + rows);
        QCOMPARE(Read(dir.Path() + "/" + again), Header() + rows + third);
    }
    QCOMPARE(form.Record.UnsavedCount(), std::size_t{0});
}

// A file that cannot be opened as it is chosen (here in a folder that is not there) does not
// become the run's file: the box says to choose it again, as the next sheet will not write it.
void tst_Record::fileThatFailsAsItIsChosenIsNotTheRunFile()
{
    ScopedWorkingDirectory dir;
    const QString path = QDir::toNativeSeparators(dir.Path() + "/нет папки/сеанс.csv");
    Windows windows;
    ui::TtulForm& form = windows.Main();
    QVERIFY(Choose(form.blank));
    QVERIFY(KeySheet(form, "44444444444444444444"));
    QVERIFY(Press(form.next1));
    {
        DialogCatcher catcher;
        AnswerFileDialog(path);
        QVERIFY(Choose(form.saveTo));
        QTRY_COMPARE(catcher.Seen().size(), std::size_t{1});
#ifdef Q_OS_WIN
        const QString cause = "папка не найдена или путь к ней недопустим";
#else
        const QString cause = "файл или папка не найдены";
#endif
        QCOMPARE(catcher.Seen()[0].informativeText,
                 "Не удалось открыть файл результатов " + path + ": " + cause +
                     ". Результаты сеанса не потеряны: они в окне «Результаты сеанса». Устраните причину и выберите "
                     "этот файл ещё раз или выберите другой.");
    }
    QVERIFY(form.Record.RunFile().empty());
    DialogCatcher none;
    QVERIFY(KeySheet(form, "11111111111111111111"));
    QVERIFY(Press(form.next1));
    QCOMPARE(none.Seen().size(), std::size_t{0});  // no file to write, and no box
    QCOMPARE(form.Record.UnsavedCount(), std::size_t{2});
}

void tst_Record::otherTableIsRefusedAndTheRunHasNoFile_data()
{
    QTest::addColumn<QByteArray>("other");
    QTest::addRow("another program's table") << QByteArray("Фамилия;Балл\r\nИванов;80\r\n");
    // The columns as they were before «Двойной ввод» came: the same names, one fewer.
    std::vector<std::string> names(RunColumnNames().begin(), RunColumnNames().end() - 1);
    QCOMPARE(QString::fromStdString(RunColumnNames().back()), QString("Двойной ввод"));
    const QByteArray older =
        QByteArray(text::Utf8ByteOrderMark.data()) + QByteArray::fromStdString(text::CsvLine(names));
    QTest::addRow("the columns without «Двойной ввод»")
        << older + "1;02.01.2027;10:00:00;бланк;4;4;4;4;4;4;4;4;4;4;4;4;4;4;4;4;4;4;4;4;80;24;24;20;16;24\r\n";
    QTest::addRow("that header alone") << older;
    QTest::addRow("one column more") << QByteArray::fromStdString(ui::RunRecord::FileHeader()).chopped(2) +
                                            ";Класс\r\n";
}

void tst_Record::otherTableIsRefusedAndTheRunHasNoFile()
{
    QFETCH(QByteArray, other);
    ScopedWorkingDirectory dir;
    const QString path = dir.Path() + "/класс.csv";
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(other);
    }
    Windows windows;
    ui::TtulForm& form = windows.Main();
    QVERIFY(Choose(form.blank));
    QVERIFY(KeySheet(form, "44444444444444444444"));
    QVERIFY(Press(form.next1));
    DialogCatcher catcher;
    AnswerFileDialog(path);
    QVERIFY(Choose(form.saveTo));
    QTRY_COMPARE(catcher.Seen().size(), std::size_t{1});
    QCOMPARE(catcher.Seen()[0].text, QString("В файле другие столбцы."));
    QCOMPARE(catcher.Seen()[0].informativeText, ui::ForeignFileLine(QDir::toNativeSeparators(path)));
    QCOMPARE(Read(path), other);
    QVERIFY(form.Record.RunFile().empty());
    QCOMPARE(form.Record.UnsavedCount(), std::size_t{1});
}

void tst_Record::doubleEntryIsInTheRow_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");  // empty: «Двойной ввод» taken off before the second pass ends
    QTest::addColumn<QString>("paper");   // the answers the operator keys for the differences
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("scores");  // of the sheet as recorded
    QTest::addRow("passes equal") << "44444444444444444444"
                                  << "44444444444444444444"
                                  << ""
                                  << "да"
                                  << "80;24;24;20;16;24";
    // Items 2 and 17 differ; the paper says 4 for both, which neither pass keyed in both.
    QTest::addRow("two items settled") << "47444444444444444444"
                                       << "44444444444444441444"
                                       << "44"
                                       << "да, исправлено: 2"
                                       << "80;24;24;20;16;24";
    // One slip settled to no answer: the total and the scales with item 9 are not given.
    QTest::addRow("one item settled to no answer") << "44444444444444444444"
                                                   << "44444444544444444444"
                                                   << "0"
                                                   << "да, исправлено: 1"
                                                   << ";24;;;16;24";
    QTest::addRow("taken off in the second pass") << "11111111111111111111"
                                                  << ""
                                                  << ""
                                                  << "нет"
                                                  << "86;18;24;17;16;36";
}

// The row of a sheet keyed twice says so, and how many items were settled, in the record, the
// run's file, the clipboard row and the table of the run alike.
void tst_Record::doubleEntryIsInTheRow()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, paper);
    QFETCH(QString, cell);
    QFETCH(QString, scores);
    ScopedWorkingDirectory dir;
    const QString path = dir.Path() + "/двойной.csv";
    Windows windows;
    ui::TtulForm& form = windows.Main();
    QVERIFY(Choose(form.doubleEntry));
    QVERIFY(Choose(form.blank));
    AnswerFileDialog(path);
    QVERIFY(Choose(form.saveTo));
    // The table of the run comes up with what the choice wrote; closed, the keying goes on.
    auto* table = form.findChild<ui::TSessionWindow*>();
    QVERIFY(table);
    QVERIFY(table->isVisible());
    QVERIFY(Press(table->closeButton));
    QVERIFY(KeySheet(form, first));
    QVERIFY(form.Box2->isVisible());  // the second pass
    if (second.isEmpty()) {
        QVERIFY(KeySheet(form, "4444"));
        QVERIFY(Choose(form.doubleEntry));  // off: the first pass stands, as a sheet keyed once
    } else {
        QVERIFY(KeySheet(form, second));
        if (!paper.isEmpty())
            QVERIFY(KeySheet(form, paper));
    }
    QVERIFY(form.Box3->isVisible());
    // Back from the table of the run. The window it was made for counts as active while its
    // table is, so only the window that has the keyboard tells that the activation has come.
    form.activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), &form);
    QTest::keyClick(&form, Qt::Key_C, Qt::ControlModifier);
    const QString text = QGuiApplication::clipboard()->text();
    QVERIFY(text.endsWith("\r\n"));
    const QStringList copied = text.chopped(2).split(u'\t');
    QVERIFY(Press(form.next1));
    QCOMPARE(form.Record.Rows().size(), std::size_t{1});
    const RunRow& row = form.Record.Rows()[0];
    QCOMPARE(row.DoubleChecked, !second.isEmpty());
    QCOMPARE(int{row.Settled}, paper.size());
    QCOMPARE(copied.size(), 31);
    QCOMPARE(copied.mid(24, 6).join(u';'), scores);
    QCOMPARE(copied[30], cell);
    const QList<QByteArray> lines = Read(path).split('\n');
    QCOMPARE(lines.size(), 3);
    const QStringList written = QString::fromUtf8(lines[1]).trimmed().split(u';');
    QCOMPARE(written.mid(24).join(u';'), scores + ";" + cell);
    QCOMPARE(QString::fromUtf8(lines[0]).trimmed().split(u';').last(), QString("Двойной ввод"));
    QVERIFY(Choose(form.session));
    auto* window = form.findChild<ui::TSessionWindow*>();
    QVERIFY(window);
    QCOMPARE(window->grid->model()->headerData(30, Qt::Horizontal).toString(), QString("Двойной ввод"));
    QCOMPARE(window->grid->model()->index(0, 30).data().toString(), cell);
    window->close();
}

void tst_Record::sessionWindowShowsAndCopiesEveryRow()
{
    Windows windows;
    ui::TtulForm& form = windows.Main();
    QVERIFY(!form.findChild<ui::TSessionWindow*>());  // made only when first asked for
    QVERIFY(Choose(form.blank));
    for (const char* sheet : {"11111111111111111111", "44444444444444444444", "77777777777777777777"}) {
        QVERIFY(KeySheet(form, sheet));
        QVERIFY(Press(form.next1));
    }
    QVERIFY(Choose(form.session));
    auto* window = form.findChild<ui::TSessionWindow*>();
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(window->windowTitle(), QString("Результаты сеанса"));
    QCOMPARE(window->grid->model()->rowCount(), 3);
    QCOMPARE(window->grid->model()->headerData(24, Qt::Horizontal).toString(), QString("Осмысленность жизни"));
    QCOMPARE(window->grid->model()->index(1, 24).data().toString(), QString("80"));
    // Every column's name whole, «Локус-контроль - жизнь» too, not cut short by the header.
    const QHeaderView* header = window->grid->horizontalHeader();
    for (int column = 0; column < header->count(); ++column)
        QVERIFY2(header->sectionSize(column) >= header->sectionSizeHint(column),
                 qPrintable(window->grid->model()->headerData(column, Qt::Horizontal).toString()));
    QVERIFY(window->fileLabel->text().contains("Не записаны ни в один файл: 3"));
    // A fourth sheet comes into the open window.
    QVERIFY(KeySheet(form, "44444444444444444444"));
    QVERIFY(Press(form.next1));
    QCOMPARE(window->grid->model()->rowCount(), 4);
    // Nothing chosen: every row, with the header line.
    QVERIFY(Press(window->copy));
    QStringList lines = QGuiApplication::clipboard()->text().split("\r\n", Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines[0].split(u'\t').mid(0, 5), (QStringList{"№", "Дата", "Время", "Режим", "1"}));
    QCOMPARE(lines[3].split(u'\t').at(29), QString("12"));
    QCOMPARE(lines[3].split(u'\t').last(), QString("нет"));
    QVERIFY(QGuiApplication::clipboard()->mimeData()->html().contains("<th>Локус-контроль - жизнь</th>"));
    // Two rows chosen: those two.
    window->grid->selectRow(0);
    window->grid->selectionModel()->select(window->grid->model()->index(2, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QVERIFY(Press(window->copy));
    lines = QGuiApplication::clipboard()->text().split("\r\n", Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[1].split(u'\t').first(), QString("1"));
    QCOMPARE(lines[2].split(u'\t').first(), QString("3"));
    // «Сохранить…» writes the chosen rows to a file of their own.
    ScopedWorkingDirectory dir;
    const QString path = dir.Path() + "/два.csv";
    AnswerFileDialog(path);
    QVERIFY(Press(window->saveAs));
    const QList<QByteArray> saved = Read(path).split('\n');
    QCOMPARE(saved.size(), 4);  // header, two rows, and nothing after the last line end
    QVERIFY(saved[1].startsWith("1;"));
    QVERIFY(saved[2].startsWith("3;"));
    QVERIFY(window->fileLabel->text().contains("Не записаны ни в один файл: 2"));
}

void tst_Record::closingWithRowsInNoFileAsks()
{
    Windows windows;
    ui::TtulForm& form = windows.Main();
    QVERIFY(Choose(form.blank));
    QVERIFY(KeySheet(form, "44444444444444444444"));
    // Still on its results screen: closing records it, then asks.
    bool asked = false;
    AnswerCloseQuery("cancel", &asked);
    form.close();
    QVERIFY(asked);
    QVERIFY(form.isVisible());
    QCOMPARE(form.Record.Rows().size(), std::size_t{1});
    // «Сохранить…»: the row goes to the file chosen, and the window closes.
    ScopedWorkingDirectory dir;
    const QString path = dir.Path() + "/на выходе.csv";
    asked = false;
    AnswerCloseQuery("save", &asked);
    AnswerFileDialog(path);
    form.close();
    QVERIFY(asked);
    QVERIFY(!form.isVisible());
    QCOMPARE(Read(path), Header() + QByteArray::fromStdString(ui::RunRecord::CsvLineOf(form.Record.Rows()[0])));
    QCOMPARE(form.Record.Rows().size(), std::size_t{1});  // the sheet counted once, not again
}

void tst_Record::closingWithEveryRowInAFileDoesNotAsk()
{
    ScopedWorkingDirectory dir;
    Windows windows;
    ui::TtulForm& form = windows.Main();
    QVERIFY(Choose(form.blank));
    AnswerFileDialog(dir.Path() + "/r.csv");
    QVERIFY(Choose(form.saveTo));
    QVERIFY(KeySheet(form, "44444444444444444444"));
    bool asked = false;
    AnswerCloseQuery("cancel", &asked);
    form.close();  // the sheet on its results screen goes into the file, and nothing is asked
    QVERIFY(!form.isVisible());
    QVERIFY(!asked);
    QCOMPARE(Read(dir.Path() + "/r.csv").count('\n'), 2);
}

QTEST_MAIN(tst_Record)
#include "tst_record.moc"
