// The error box of a failed report step: the input/output error's own message as the box's text,
// and below it one Russian line that says what could not be done, where, and how to go on in the
// running mode; every message's line, and the box as a real failure brings it up, in both modes.

#include "platform/application.h"
#include "text/inouterror.h"
#include "text/report.h"
#include "textcompare.h"
#include "ui/failure.h"
#include "uifixtures.h"
#include "workdir.h"

#include <QDir>
#include <QScopeGuard>
#include <QTest>

#include <algorithm>
#include <optional>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <sys/stat.h>
#endif

using namespace tul;
using namespace tul::testsupport;
using ui::EntryMode;
using ui::ReportOperation;

Q_DECLARE_METATYPE(std::optional<tul::ui::ReportOperation>)

class tst_ErrorBox : public QObject {
    Q_OBJECT
private slots:
    void lineForEachMessage_data();
    void lineForEachMessage();
    void boxOfARealFailure_data();
    void boxOfARealFailure();
    void longFolderKeepsTheBoxOnTheScreen();
    void reportStepTellsWhatItWasDoing_data();
    void reportStepTellsWhatItWasDoing();
};

namespace {

const QString BlankGoOn = "Ответы не потеряны: устраните причину и нажмите последний ответ ещё раз.";
const QString OnScreenGoOn = "Ответы не потеряны: устраните причину и нажмите «Продолжить» ещё раз.";

#ifdef _WIN32
const QString Folder = R"(C:\Users\psy\Documents\Тесты)";
#else
const QString Folder = "/home/psy/Тесты";
#endif

}  // namespace

void tst_ErrorBox::lineForEachMessage_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<std::optional<ReportOperation>>("operation");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<EntryMode>("mode");
    QTest::addColumn<ui::ReportPath>("found");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("line");
    const auto row = [](const char* name, int code, std::optional<ReportOperation> operation, const QString& folder,
                        EntryMode mode, const char* message, const QString& line,
                        ui::ReportPath found = ui::ReportPath::NoFolder) {
        QTest::newRow(name) << code << operation << folder << mode << found << QString(message) << line;
    };
    const auto in = [](const char* words) { return QString::fromUtf8(words).arg(platform::PathForLine(Folder)); };

    // The four messages of their own, and the operations the report step does.
    row("a file that vanished before it could be opened, in blank-entry mode", 2, ReportOperation::Opening, Folder,
        EntryMode::Blank, "File not found",
        in("Не удалось открыть файл report.txt в папке %1: файл или папка не найдены. ") + BlankGoOn);
    row("a folder that is gone, on screen", 3, ReportOperation::Creating, Folder, EntryMode::OnScreen,
        "Invalid filename",
        in("Не удалось создать файл report.txt в папке %1: папка не найдена или путь к ней недопустим. ") +
            OnScreenGoOn);
    row("too many open files when opening, on screen", 4, ReportOperation::Opening, Folder, EntryMode::OnScreen,
        "Too many open files",
        in("Не удалось открыть файл report.txt в папке %1: открыто слишком много файлов. ") + OnScreenGoOn);
    row("no right to create the file, in blank-entry mode", 5, ReportOperation::Creating, Folder, EntryMode::Blank,
        "File access denied", in("Не удалось создать файл report.txt в папке %1: нет доступа. ") + BlankGoOn);
    row("no right to read the file, on screen", 5, ReportOperation::Opening, Folder, EntryMode::OnScreen,
        "File access denied", in("Не удалось открыть файл report.txt в папке %1: нет доступа. ") + OnScreenGoOn);
#ifdef _WIN32
    // Windows' own codes pass through as they are.
    row("a file another program holds, in blank-entry mode", 32, ReportOperation::Opening, Folder, EntryMode::Blank,
        "I/O error 32",
        in("Не удалось открыть файл report.txt в папке %1: файл занят другой программой. ") + BlankGoOn);
    row("a range another program has locked, while reading on screen", 33, ReportOperation::Reading, Folder,
        EntryMode::OnScreen, "I/O error 33",
        in("Не удалось прочитать файл report.txt в папке %1: часть файла заблокирована другой программой. ") +
            OnScreenGoOn);
    row("a full disk, when creating in blank-entry mode", 112, ReportOperation::Creating, Folder, EntryMode::Blank,
        "I/O error 112", in("Не удалось создать файл report.txt в папке %1: на диске нет места. ") + BlankGoOn);
    row("a device not ready, on screen", 21, ReportOperation::Opening, Folder, EntryMode::OnScreen, "I/O error 21",
        in("Не удалось открыть файл report.txt в папке %1: устройство не готово. ") + OnScreenGoOn);
    row("a network folder that went away while reading, in blank-entry mode", 64, ReportOperation::Reading, Folder,
        EntryMode::Blank, "I/O error 64",
        in("Не удалось прочитать файл report.txt в папке %1: сетевая папка стала недоступна. ") + BlankGoOn);
    row("a write-protected disk, when creating on screen", 19, ReportOperation::Creating, Folder, EntryMode::OnScreen,
        "I/O error 19", in("Не удалось создать файл report.txt в папке %1: диск защищён от записи. ") + OnScreenGoOn);
    row("a name Windows does not take, on screen", 123, ReportOperation::Creating, Folder, EntryMode::OnScreen,
        "I/O error 123",
        in("Не удалось создать файл report.txt в папке %1: имя файла или папки недопустимо. ") + OnScreenGoOn);
    row("a virus found by the antivirus, in blank-entry mode", 225, ReportOperation::Opening, Folder, EntryMode::Blank,
        "I/O error 225",
        in("Не удалось открыть файл report.txt в папке %1: антивирус нашёл в файле вирус. ") + BlankGoOn);
#else
    // The codes 100 and 101 of a failing disk, and errno values that pass through.
    row("a disk that fails to read, in blank-entry mode", 100, ReportOperation::Reading, Folder, EntryMode::Blank,
        "I/O error 100",
        in("Не удалось прочитать файл report.txt в папке %1: диск не смог прочитать данные. ") + BlankGoOn);
    row("a full disk, when creating on screen", 101, ReportOperation::Creating, Folder, EntryMode::OnScreen,
        "I/O error 101",
        in("Не удалось создать файл report.txt в папке %1: диск не смог записать данные или на нём нет места. ") +
            OnScreenGoOn);
    row("a disk that fails on closing the new file, in blank-entry mode", 101, ReportOperation::Closing, Folder,
        EntryMode::Blank, "I/O error 101",
        in("Не удалось закрыть файл report.txt в папке %1: диск не смог записать данные или на нём нет места. ") +
            BlankGoOn);
    row("a link loop, on screen", 40, ReportOperation::Opening, Folder, EntryMode::OnScreen, "I/O error 40",
        in("Не удалось открыть файл report.txt в папке %1: ссылки на файл замкнуты в круг. ") + OnScreenGoOn);
    row("a stale network file, while reading in blank-entry mode", 116, ReportOperation::Reading, Folder,
        EntryMode::Blank, "I/O error 116",
        in("Не удалось прочитать файл report.txt в папке %1: связь с файлом на сетевом диске потеряна. ") + BlankGoOn);
    row("a network that does not answer, on screen", 110, ReportOperation::Reading, Folder, EntryMode::OnScreen,
        "I/O error 110",
        in("Не удалось прочитать файл report.txt в папке %1: сеть не ответила вовремя. ") + OnScreenGoOn);
    // 104 is a file used in the wrong state and, on Linux, a connection reset: told by its number.
    row("code 104, which means two things, by its number", 104, ReportOperation::Reading, Folder, EntryMode::OnScreen,
        "I/O error 104",
        in("Не удалось прочитать файл report.txt в папке %1: ошибка ввода-вывода с кодом 104. ") + OnScreenGoOn);
#endif
    row("a code without words of its own, by its number", 9999, ReportOperation::Reading, Folder, EntryMode::Blank,
        "I/O error 9999",
        in("Не удалось прочитать файл report.txt в папке %1: ошибка ввода-вывода с кодом 9999. ") + BlankGoOn);
    row("an operation not known, worded for any of them", 5, std::nullopt, Folder, EntryMode::OnScreen,
        "File access denied",
        in("Не удалось создать или прочитать файл report.txt в папке %1: нет доступа. ") + OnScreenGoOn);
    // A folder named report.txt: both systems say only "access denied"; the line names the folder.
    row("a folder named report.txt, in blank-entry mode", 5, ReportOperation::Creating, Folder, EntryMode::Blank,
        "File access denied",
        in("В папке %1 report.txt — это папка, а не файл. Ответы не потеряны: "
           "переименуйте или удалите её и нажмите последний ответ ещё раз."),
        ui::ReportPath::Folder);
    row("a folder named report.txt, on screen", 5, ReportOperation::Creating, Folder, EntryMode::OnScreen,
        "File access denied",
        in("В папке %1 report.txt — это папка, а не файл. Ответы не потеряны: "
           "переименуйте или удалите её и нажмите «Продолжить» ещё раз."),
        ui::ReportPath::Folder);
    row("a folder named report.txt in a folder the system cannot name", 5, ReportOperation::Creating, QString(),
        EntryMode::OnScreen, "File access denied",
        QString("В рабочей папке программы report.txt — это папка, а не файл. "
                "Ответы не потеряны: переименуйте или удалите её и нажмите «Продолжить» ещё раз."),
        ui::ReportPath::Folder);
    // Another failure beside such a folder is told as it is.
    row("a folder named report.txt and too many open files", 4, ReportOperation::Creating, Folder, EntryMode::Blank,
        "Too many open files",
        in("Не удалось создать файл report.txt в папке %1: открыто слишком много файлов. ") + BlankGoOn,
        ui::ReportPath::Folder);
    row("a working folder the system cannot name", 2, ReportOperation::Creating, QString(), EntryMode::Blank,
        "File not found",
        QString("Не удалось создать файл report.txt в рабочей папке программы: файл или папка не найдены. ") +
            BlankGoOn);
}

// The message stays the error's own; the line is the one written for it.
void tst_ErrorBox::lineForEachMessage()
{
    QFETCH(int, code);
    QFETCH(std::optional<ReportOperation>, operation);
    QFETCH(QString, folder);
    QFETCH(EntryMode, mode);
    QFETCH(ui::ReportPath, found);
    QFETCH(QString, message);
    QFETCH(QString, line);
    QCOMPARE(QString::fromUtf8(text::InOutError(code).what()), message);
    TUL_COMPARE_TEXT(ui::FailureLine(code, operation, folder, mode, text::WorkingFolderState::There, found), line);
}

// The real windows, a real failure, and the box as the user meets it: the message, the line
// with this folder, a screen reader given the line too, nothing of it cut off; and the way on
// that the line gives leads to the sheet's results once the cause is gone.
void tst_ErrorBox::boxOfARealFailure_data()
{
    QTest::addColumn<EntryMode>("mode");
    QTest::addColumn<QString>("inTheWay");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("code");
    QTest::addColumn<ReportOperation>("operation");
    QTest::newRow("blank-entry mode, a directory named report.txt")
        << EntryMode::Blank << "directory"
        << "File access denied." << 5 << ReportOperation::Creating;
    QTest::newRow("on screen, a directory named report.txt") << EntryMode::OnScreen << "directory"
                                                             << "File access denied." << 5 << ReportOperation::Creating;
#ifndef _WIN32
    // The system can no longer name a working directory that was removed.
    QTest::newRow("blank-entry mode, the working folder removed")
        << EntryMode::Blank << "removed"
        << "File not found." << 2 << ReportOperation::Creating;
#endif
}

void tst_ErrorBox::boxOfARealFailure()
{
    QFETCH(EntryMode, mode);
    QFETCH(QString, inTheWay);
    QFETCH(QString, message);
    QFETCH(int, code);
    QFETCH(ReportOperation, operation);
    ScopedWorkingDirectory directory;
    QVERIFY(directory.IsValid());
    QString folder = QDir::toNativeSeparators(QDir::currentPath());
    if (inTheWay == "directory") {
        QVERIFY(QDir(directory.Path()).mkdir("report.txt"));
    } else {
        QVERIFY(QDir(directory.Path()).removeRecursively());
        folder.clear();
    }
    Windows windows;
    ui::TtulForm& form = windows.Main();
    const QList<int> sheet = Sheet("71263544712635441235");  // scores 91, 26, 36, 27, 20, 27, by hand
    {
        DialogCatcher dialogs;
        if (mode == EntryMode::Blank) {
            QVERIFY(Choose(form.blank));
            QVERIFY(PressAnswerButtons(form, sheet));
        } else {
            QVERIFY(Choose(form.bgntest));
            QVERIFY(Press(form.next));
            QVERIFY(AnswerOnScreen(form, sheet));
        }
        QCOMPARE(dialogs.Seen().size(), std::size_t(1));
        const SeenDialog& box = dialogs.Seen().front();
        QCOMPARE(box.text, message);
        // A folder removed before the program knew its path: the line says that it is gone; a
        // folder named report.txt: the line names it.
        const QString line =
            ui::FailureLine(code, operation, folder, mode,
                            inTheWay == "removed" ? text::WorkingFolderState::Gone : text::WorkingFolderState::There,
                            inTheWay == "directory" ? ui::ReportPath::Folder : ui::ReportPath::NoFolder);
        if (inTheWay == "directory")
            QVERIFY2(line.contains("report.txt — это папка, а не файл"), qPrintable(line));
        TUL_COMPARE_TEXT(box.informativeText, line);
        TUL_COMPARE_TEXT(box.accessibleDescription, line);
        // A screen reader meets the line twice: the box's description and the label's name.
        QCOMPARE(box.spokenTexts.count(line), qsizetype(2));
        QVERIFY(box.informativeTextFits);
        // The folder stands whole on one line; the text reads in a few lines.
        if (!folder.isEmpty())
            QVERIFY2(std::any_of(box.informativeLines.begin(), box.informativeLines.end(),
                                 [&](const QString& shown) { return shown.contains(folder); }),
                     qPrintable(box.informativeLines.join(u'|')));
        QVERIFY2(box.informativeLines.size() <= 4, qPrintable(box.informativeLines.join(u'|')));
    }
    if (inTheWay != "directory")
        return;  // a removed working folder does not come back
    QVERIFY(QDir(directory.Path()).rmdir("report.txt"));
    DialogCatcher none;
    if (mode == EntryMode::Blank)
        QVERIFY(PressAnswerButtons(form, {sheet.back()}));  // "press the last answer again"
    else
        QVERIFY(Press(form.next3));  // "press «Продолжить» again"
    QVERIFY(none.Seen().empty());
    QCOMPARE(ResultCaptions(form), CaptionsWithScores({"91", "26", "36", "27", "20", "27"}, false));
}

// A folder too long for any box: the box stays on the screen, and the line, broken after the
// folder separators, is all there.
void tst_ErrorBox::longFolderKeepsTheBoxOnTheScreen()
{
    ScopedWorkingDirectory directory;
    QVERIFY(directory.IsValid());
    QString deep = directory.Path();
    for (int i = 0; i < 8; ++i)
        deep += QString("/очень_длинное_имя_папки_%1").arg(i);
    QVERIFY(QDir().mkpath(deep + "/report.txt"));
    QVERIFY(QDir::setCurrent(deep));
    Windows windows;
    ui::TtulForm& form = windows.Main();
    DialogCatcher dialogs;
    QVERIFY(Choose(form.blank));
    QVERIFY(PressAnswerButtons(form, Sheet("44444444444444444444")));
    QVERIFY(QDir::setCurrent(directory.Path()));
    QCOMPARE(dialogs.Seen().size(), std::size_t(1));
    const SeenDialog& box = dialogs.Seen().front();
    TUL_COMPARE_TEXT(box.informativeText,
                     ui::FailureLine(5, ReportOperation::Creating, QDir::toNativeSeparators(deep), EntryMode::Blank,
                                     text::WorkingFolderState::There, ui::ReportPath::Folder));
    QVERIFY(box.informativeTextFits);
}

// The step's error is still the input/output error (code and message), with the operation that
// failed, for what can stand in the way of each operation on this system.
void tst_ErrorBox::reportStepTellsWhatItWasDoing_data()
{
    QTest::addColumn<QString>("inTheWay");
    QTest::addColumn<int>("code");
    QTest::addColumn<ReportOperation>("operation");
    QTest::newRow("a directory named report.txt stops the creating")
        << "directory" << text::iocode::AccessDenied << ReportOperation::Creating;
#ifdef _WIN32
    QTest::newRow("a file another program holds for itself stops the opening")
        << "held" << 32 << ReportOperation::Opening;
#else
    QTest::newRow("a FIFO named report.txt stops the opening")
        << "fifo" << text::iocode::AccessDenied << ReportOperation::Opening;
#endif
}

void tst_ErrorBox::reportStepTellsWhatItWasDoing()
{
    QFETCH(QString, inTheWay);
    QFETCH(int, code);
    QFETCH(ReportOperation, operation);
    ScopedWorkingDirectory directory;
    QVERIFY(directory.IsValid());
#ifdef _WIN32
    HANDLE held = INVALID_HANDLE_VALUE;
    const auto release = qScopeGuard([&] {
        if (held != INVALID_HANDLE_VALUE)
            ::CloseHandle(held);
    });
#endif
    if (inTheWay == "directory") {
        QVERIFY(QDir(directory.Path()).mkdir("report.txt"));
    } else if (inTheWay == "held") {
#ifdef _WIN32
        held = ::CreateFileW(L"report.txt", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        QVERIFY(held != INVALID_HANDLE_VALUE);
#endif
    } else if (inTheWay == "fifo") {
#ifndef _WIN32
        QCOMPARE(::mkfifo("report.txt", 0600), 0);
#endif
    }
    text::TextFile file;
    try {
        text::RunReportStep(file);
        QFAIL("the step went through");
    } catch (const text::ReportStepError& error) {
        QCOMPARE(error.ErrorCode(), code);
        QCOMPARE(QString::fromUtf8(error.what()), QString::fromUtf8(text::InOutError(code).what()));
        QCOMPARE(error.Operation(), operation);
    }
}

QTEST_MAIN(tst_ErrorBox)
#include "tst_errorbox.moc"
