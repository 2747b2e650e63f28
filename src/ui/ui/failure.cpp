#include "ui/failure.h"

#include "platform/application.h"
#include "ui/tul.h"

#include <QDir>
#include <QFileInfo>

#include <array>
#include <utility>

namespace tul::ui {

namespace {

// The cause of a failure in plain words, by the code the error carries. The codes are the
// system's own: errno values on POSIX systems, after the table of inouterror.h (2 to 5 and 100,
// 101 stand for several errno values each), GetLastError values on Windows. Codes not listed
// are told by their number. 103 and 104, the codes of a file used in the wrong state, are left
// out: on Linux they are errno values as well, and a line for either would be wrong for the other.
struct Cause {
    int code;
    const char* words;
};

#ifdef _WIN32
constexpr std::array kCauses{
    Cause{2, "файл или папка не найдены"},
    Cause{3, "папка не найдена или путь к ней недопустим"},
    Cause{4, "открыто слишком много файлов"},
    Cause{5, "нет доступа"},
    Cause{8, "не хватает памяти"},
    Cause{14, "не хватает памяти"},
    Cause{15, "диск не найден"},
    Cause{19, "диск защищён от записи"},
    Cause{21, "устройство не готово"},
    Cause{23, "данные на диске повреждены"},
    Cause{29, "устройство не смогло записать данные"},
    Cause{30, "устройство не смогло прочитать данные"},
    Cause{31, "устройство не работает"},
    Cause{32, "файл занят другой программой"},
    Cause{33, "часть файла заблокирована другой программой"},
    Cause{39, "на диске нет места"},
    Cause{53, "сетевой путь не найден"},
    Cause{59, "ошибка сети"},
    Cause{64, "сетевая папка стала недоступна"},
    Cause{65, "нет доступа к сети"},
    Cause{67, "сетевая папка не найдена"},
    Cause{112, "на диске нет места"},
    Cause{121, "устройство не ответило вовремя"},
    Cause{123, "имя файла или папки недопустимо"},
    Cause{206, "путь к файлу слишком длинный"},
    Cause{225, "антивирус нашёл в файле вирус"},
    Cause{1006, "диск с файлом был отключён или изменён"},
    Cause{1117, "устройство не смогло выполнить чтение или запись"},
    Cause{1231, "сеть недоступна"},
    Cause{1392, "файл или папка повреждены"},
    Cause{1450, "не хватает системных ресурсов"},
    Cause{1920, "система не может обратиться к файлу"},
    Cause{1921, "ссылки на файл замкнуты в круг"},
};
#else
constexpr std::array kCauses{
    Cause{2, "файл или папка не найдены"},
    Cause{3, "папка не найдена или путь к ней недопустим"},
    Cause{4, "открыто слишком много файлов"},
    Cause{5, "нет доступа"},
    Cause{12, "не хватает памяти"},
    Cause{16, "файл или устройство заняты"},
    Cause{19, "устройство не найдено"},
    Cause{27, "файл слишком большой"},
    Cause{40, "ссылки на файл замкнуты в круг"},
    Cause{75, "файл слишком большой"},
    Cause{95, "файловая система не поддерживает это действие"},
    Cause{100, "диск не смог прочитать данные"},
    Cause{101, "диск не смог записать данные или на нём нет места"},
    Cause{107, "нет связи с сетевой папкой"},
    Cause{110, "сеть не ответила вовремя"},
    Cause{113, "компьютер с папкой недоступен по сети"},
    Cause{116, "связь с файлом на сетевом диске потеряна"},
    Cause{121, "удалённое устройство не смогло выполнить чтение или запись"},
};
#endif

QString CauseOf(int code)
{
    for (const Cause& cause : kCauses)
        if (cause.code == code)
            return QString::fromUtf8(cause.words);
    return QStringLiteral("ошибка ввода-вывода с кодом %1").arg(code);
}

QString Doing(std::optional<ReportOperation> operation)
{
    if (!operation)
        return QStringLiteral("создать или прочитать");
    switch (*operation) {
    case ReportOperation::Creating: return QStringLiteral("создать");
    case ReportOperation::Opening: return QStringLiteral("открыть");
    case ReportOperation::Reading: return QStringLiteral("прочитать");
    case ReportOperation::Closing: return QStringLiteral("закрыть");
    }
    return QStringLiteral("создать или прочитать");
}

// Where the user goes on: blank-entry mode gives the sheet back at its last item, on-screen mode
// leaves the last item with its answer on screen.
QString HowToGoOn(EntryMode mode)
{
    return mode == EntryMode::Blank ? QStringLiteral("нажмите последний ответ ещё раз")
                                    : QStringLiteral("нажмите «Продолжить» ещё раз");
}

}  // namespace

QString FailureLine(int code, std::optional<ReportOperation> operation, const QString& folder, EntryMode mode,
                    text::WorkingFolderState folderState, ReportPath found)
{
    // The folder's name is the system's, shown as it is: the box keeps it whole, and nothing it
    // holds changes the words around it.
    const QString where = folder.isEmpty() ? QStringLiteral("в рабочей папке программы")
                                           : QStringLiteral("в папке ") + platform::PathForLine(folder);
    const QString name = QString::fromUtf8(text::ReportFileName);
    // A folder of that name is refused as "access denied" by both systems; the user must be
    // told what is in the way, or no change of rights will ever help.
    if (found == ReportPath::Folder && code == text::iocode::AccessDenied &&
        folderState == text::WorkingFolderState::There) {
        QString folderInTheWay = QStringLiteral("%1 %2 — это папка, а не файл. Ответы не потеряны: "
                                                "переименуйте или удалите её и %3.")
                                     .arg(where, name, HowToGoOn(mode));
        folderInTheWay[0] = folderInTheWay[0].toUpper();
        return folderInTheWay;
    }
    return QStringLiteral("Не удалось %1 файл %2 %3: %4. Ответы не потеряны: устраните причину и %5.")
        .arg(Doing(operation), name, where,
             folderState == text::WorkingFolderState::Gone ? QStringLiteral("папка удалена или недоступна")
                                                           : CauseOf(code),
             HowToGoOn(mode));
}

QString ResultsFailureLine(int code, text::ResultsOperation operation, const QString& path, ResultsFile which)
{
    const QString doing = operation == text::ResultsOperation::Opening ? QStringLiteral("открыть файл результатов")
                                                                       : QStringLiteral("записать результаты в файл");
    // Only the run's file is written again by itself; a file that failed as it was chosen is not
    // the run's, and nothing goes into it unless the user chooses it once more.
    const QString goOn =
        which == ResultsFile::Run
            ? QStringLiteral("Устраните причину: строки будут записаны вместе со следующим испытуемым, "
                             "или запишите их сейчас кнопкой «Сохранить…» в том окне.")
            : QStringLiteral("Устраните причину и выберите этот файл ещё раз или выберите другой.");
    return QStringLiteral("Не удалось %1 %2: %3. Результаты сеанса не потеряны: они в окне «Результаты сеанса». %4")
        .arg(doing, path, CauseOf(code), goOn);
}

QString ForeignFileLine(const QString& path)
{
    return QStringLiteral("Файл %1 не изменён: его первая строка не совпадает со строкой заголовков "
                          "результатов этой программы. Выберите другой файл или введите новое имя.")
        .arg(path);
}

QString ExplainFailure(const std::exception& error)
{
    if (const auto* foreign = dynamic_cast<const text::ForeignFileError*>(&error))
        return ForeignFileLine(QString::fromStdString(foreign->Path()));
    if (const auto* results = dynamic_cast<const text::ResultsFileError*>(&error)) {
        // The run's file as it is now: a file that failed as it was chosen did not become it.
        const ResultsFile which =
            tulForm && tulForm->Record.IsRunFile(results->Path()) ? ResultsFile::Run : ResultsFile::Chosen;
        return ResultsFailureLine(results->ErrorCode(), results->Operation(), QString::fromStdString(results->Path()),
                                  which);
    }
    const auto* failure = dynamic_cast<const text::InOutError*>(&error);
    if (!failure || !tulForm)
        return {};
    std::optional<ReportOperation> operation;
    text::WorkingFolderState folderState = text::WorkingFolderState::There;
    if (const auto* step = dynamic_cast<const text::ReportStepError*>(failure)) {
        operation = step->Operation();
        folderState = step->Folder();
    }
    const EntryMode mode = tulForm->BlankEntryMode() ? EntryMode::Blank : EntryMode::OnScreen;
    // The path the step resolved "report.txt" against, of any length, the one it looked for
    // where the folder was gone; empty if the system cannot tell it (a working folder that was
    // removed before the program knew its path).
    QString folder = QString::fromUtf8(text::WorkingFolderPath());
    if (folder.isEmpty() && folderState == text::WorkingFolderState::There)
        folder = QDir::currentPath();
    const QString name = QString::fromUtf8(text::ReportFileName);
    const ReportPath found = QFileInfo(folder.isEmpty() ? name : QDir(folder).filePath(name)).isDir()
                                 ? ReportPath::Folder
                                 : ReportPath::NoFolder;
    return FailureLine(failure->ErrorCode(), operation, QDir::toNativeSeparators(folder), mode, folderState, found);
}

}  // namespace tul::ui
