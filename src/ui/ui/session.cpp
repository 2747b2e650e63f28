/*
 * Shows the rows of a run in a table window and carries them out through the clipboard or a CSV
 * file. The record owns the rows and the marks of what is written; the model reads them on demand
 * and keeps just two counters of its own. Nothing here watches the record, so after rows are added
 * or written someone has to call the window's Follow, which updates the model first and then the
 * line below the table. Copying and saving start from the selected rows, and an empty selection
 * stands for the whole record. A failed save refreshes the window and lets the exception go on to
 * the caller.
 */
#include "ui/session.h"

#include "platform/binding.h"
#include "platform/speech.h"
#include "questionnaire/runtable.h"
#include "text/tabletext.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>
#include <set>
#include <string>
#include <vector>

namespace tul::ui {

namespace {

std::vector<std::string> Cells(const RunCells& cells) { return {cells.begin(), cells.end()}; }

constexpr int CheckColumn = static_cast<int>(RunColumnCount) - 1;  // «Двойной ввод», words, not a number

// An outcome below the table begins with the time, so that each one reads anew, even the same
// save made twice.
QString OutcomeTime() { return QTime::currentTime().toString(QStringLiteral("HH:mm:ss")); }

// What the table and the buttons read to a screen reader: the line below the table first (how
// many rows, where they are written, the last save or choice of a file), so that the outcome of
// a save is heard where the focus is as it comes, or as the window comes up with it, then what
// the control does.
// clang-format off
const platform::ScreenReading SessionScreens[] = {
    // control     while shown   then
    {"grid",       "fileLabel",  "Стрелки — по строкам и столбцам, Shift со стрелками выбирает строки, Ctrl+A — все, Ctrl+C копирует выбранные строки или все."},
    {"copy",       "fileLabel",  "«Копировать» — выбранные строки или все, со строкой заголовков."},
    {"saveAs",     "fileLabel",  "«Сохранить…» — записать выбранные строки или все в файл CSV."},
    {"runFile",    "fileLabel",  "«Сохранять в файл…» — выбрать файл CSV, в который записывается каждый испытуемый сеанса."},
    {"closeButton", "fileLabel", "«Закрыть» — закрыть окно; испытуемые сеанса остаются в нём."},
};
// clang-format on

}  // namespace

// Builds the cells once and makes both clipboard formats from them, so the plain text and the HTML
// hold the same rows in the order given. The pointers are read during the call and not kept.
void CopyRows(const std::vector<const RunRow*>& chosen, bool header)
{
    std::vector<std::vector<std::string>> rows;
    // One more than the rows, to leave room for the header line.
    rows.reserve(chosen.size() + 1);
    if (header)
        rows.push_back(Cells(RunColumnNames()));
    for (const RunRow* row : chosen)
        rows.push_back(Cells(RunRowCells(*row)));
    std::string plain;
    for (const auto& row : rows)
        plain += text::TabLine(row);
    // The clipboard takes ownership of this object in setMimeData, so it has no parent and must
    // not be deleted here.
    auto* mime = new QMimeData;
    mime->setText(QString::fromStdString(plain));
    mime->setHtml(QString::fromStdString(text::HtmlTable(rows, header)));
    QGuiApplication::clipboard()->setMimeData(mime);
}

// Runs a modal dialog and returns a single path with the platform's separators. An empty string
// means there is nothing to write to, and callers must test for it before they touch a file.
QString ChooseResultsFile(QWidget* parent, const QString& title)
{
    QFileDialog dialog(parent, title);
    dialog.setObjectName("resultsFileDialog");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);  // an existing file is added to, never replaced
    dialog.setNameFilter(QStringLiteral("Таблица CSV (*.csv)"));
    // A name typed without an extension gets this one: "итоги" comes back as "итоги.csv".
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    dialog.setDirectory(QDir::currentPath());
    dialog.selectFile(QStringLiteral("результаты.csv"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
}

// Starts with the rows the record already has, which needs no insert signal because no view is
// attached yet. The record is held by reference and must outlive the model.
RunTableModel::RunTableModel(const RunRecord& record, QObject* parent)
    : QAbstractTableModel(parent), record_(record), shown_(static_cast<int>(record.Rows().size()))
{
}

// Gives the count last announced to the view, not the record's own size, which may already be
// larger until Follow runs. A valid parent has no children, since the table is flat.
int RunTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : shown_; }

int RunTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(RunColumnCount);
}

QVariant RunTableModel::data(const QModelIndex& index, int role) const
{
    // A row the record has but Follow has not yet announced is treated as absent.
    if (!index.isValid() || index.row() >= shown_)
        return {};
    const auto row = static_cast<std::size_t>(index.row());
    if (role == Qt::DisplayRole) {
        const RunCells cells = RunRowCells(record_.Rows()[row]);
        return QString::fromStdString(cells[static_cast<std::size_t>(index.column())]);
    }
    // Columns 1, 3 and the last hold text and go to the left; the others go to the right so that
    // their digits line up.
    if (role == Qt::TextAlignmentRole)
        return index.column() == 1 || index.column() == 3 || index.column() == CheckColumn
                   ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                   : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    // The tooltip and the italic font below both depend on the saved mark, which is why Follow
    // repaints exactly these two roles. A further role that depends on it has to be added there
    // too.
    if (role == Qt::ToolTipRole && !record_.Saved(row))
        return QStringLiteral("Строка ещё не записана ни в один файл");
    if (role == Qt::FontRole && !record_.Saved(row)) {
        QFont font;
        font.setItalic(true);
        return font;
    }
    return {};
}

QVariant RunTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 ||
        section >= static_cast<int>(RunColumnCount))
        return {};
    return QString::fromStdString(RunColumnNames()[static_cast<std::size_t>(section)]);
}

void RunTableModel::Follow()
{
    const int now = static_cast<int>(record_.Rows().size());
    // With 3 rows shown and 5 in the record, rows 3 to 4 are announced. The counter has to change
    // between the begin and end calls, because the view may ask for the row count as soon as the
    // insertion ends.
    if (now > shown_) {
        beginInsertRows({}, shown_, now - 1);
        shown_ = now;
        endInsertRows();
    }
    // Rows change only from not written to written: the first row not written before is where
    // a change can begin, and only the rows from there on are looked at again.
    std::size_t firstUnsaved = 0;
    while (firstUnsaved < record_.Rows().size() && record_.Saved(firstUnsaved))
        ++firstUnsaved;
    // Uses the mark from the previous call, before it is moved: the rows from there on may have
    // been written since. With 5 rows and an old mark of 2, rows 2 to 4 repaint; if all are now
    // saved the mark becomes 5, and the next call with no new rows emits nothing.
    if (firstMaybeUnsaved_ < shown_)
        emit dataChanged(index(firstMaybeUnsaved_, 0), index(shown_ - 1, columnCount() - 1),
                         {Qt::FontRole, Qt::ToolTipRole});
    firstMaybeUnsaved_ = static_cast<int>(firstUnsaved);
}

// The owner is the Qt parent and deletes the window, while Qt::Window keeps it a separate
// top-level window. The record must outlive it.
TSessionWindow::TSessionWindow(RunRecord& record, QWidget* owner, const std::function<void()>& chooseRunFile)
    : QWidget(owner, Qt::Window), record_(record), model_(new RunTableModel(record, this))
{
    setObjectName("SessionWindow");
    setWindowTitle(QStringLiteral("Результаты сеанса"));
    setAccessibleDescription(QStringLiteral("Все испытуемые этого сеанса, по строке на каждого."));

    grid = new QTableView(this);
    grid->setObjectName("grid");
    grid->setModel(model_);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The arrows go from cell to cell; Tab goes on to the buttons, as in every other window.
    grid->setTabKeyNavigation(false);
    grid->verticalHeader()->hide();
    // Widths from the column names, as the header measures them with its own margins, and the
    // widest cell a column can have, set once: sizing them to the rows' contents would look at
    // every row again with each new one.
    const QFontMetrics metrics(grid->font());
    for (int column = 0; column < static_cast<int>(RunColumnCount); ++column) {
        const QString widest = column == 1             ? QStringLiteral("00.00.0000")
                               : column == 2           ? QStringLiteral("00:00:00")
                               : column == 3           ? QStringLiteral("на экране")
                               : column == CheckColumn ? QStringLiteral("да, исправлено: 20")
                                                       : QStringLiteral("0000");
        grid->setColumnWidth(column, std::max(grid->horizontalHeader()->sectionSizeHint(column),
                                              metrics.horizontalAdvance(widest) + 14));
    }
    grid->setAccessibleName(QStringLiteral("Таблица результатов"));
    // Fixed heights, like the fixed widths, spare the table from measuring its rows as the run
    // grows.
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);

    fileLabel = new QLabel(this);
    fileLabel->setObjectName("fileLabel");
    fileLabel->setTextFormat(Qt::PlainText);  // a path is shown as it is, never as markup
    fileLabel->setWordWrap(true);

    copy = new QPushButton(QStringLiteral("Копировать"), this);
    copy->setObjectName("copy");
    copy->setToolTip(QStringLiteral("Выбранные строки или все, со строкой заголовков (Ctrl+C)"));
    saveAs = new QPushButton(QStringLiteral("Сохранить…"), this);
    saveAs->setObjectName("saveAs");
    saveAs->setToolTip(QStringLiteral("Записать выбранные строки или все в файл CSV"));
    runFile = new QPushButton(QStringLiteral("Сохранять в файл…"), this);
    runFile->setObjectName("runFile");
    runFile->setToolTip(QStringLiteral("Выбрать файл CSV, в который записывается каждый испытуемый сеанса"));
    closeButton = new QPushButton(QStringLiteral("Закрыть"), this);
    closeButton->setObjectName("closeButton");

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(copy);
    buttons->addWidget(saveAs);
    buttons->addWidget(runFile);
    buttons->addStretch(1);
    buttons->addWidget(closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid, 1);
    layout->addWidget(fileLabel);
    layout->addLayout(buttons);

    platform::Bind(copy, &QAbstractButton::clicked, [this] { copyClick(); });
    platform::Bind(saveAs, &QAbstractButton::clicked, [this] { saveAsClick(); });
    // The callback is captured by copy, so the function passed to the constructor need not outlive
    // it. If it throws, the Follow after it is skipped, and the callback has to refresh the window
    // itself.
    platform::Bind(runFile, &QAbstractButton::clicked, [this, chooseRunFile] {
        chooseRunFile();
        Follow();
    });
    platform::Bind(closeButton, &QAbstractButton::clicked, [this] { close(); });
    // With window scope the copy shortcut works from the buttons as well as from the table.
    auto* copyKey = new QAction(this);
    copyKey->setShortcut(QKeySequence::Copy);
    copyKey->setShortcutContext(Qt::WindowShortcut);
    addAction(copyKey);
    platform::Bind(copyKey, &QAction::triggered, [this] { copyClick(); });

    resize(860, 360);
    Follow();
    // SessionScreens refers to the controls by the object names set above, so renaming one means
    // changing its row there too.
    platform::ReadScreens(SessionScreens, this);
}

// The line is rebuilt whole each time. Three rows, none written and no file chosen, give
// "Испытуемых: 3. Файл для записи не выбран. Не записаны ни в один файл: 3 (курсивом)." The last
// outcome stays on a second line until another replaces it.
void TSessionWindow::Follow()
{
    model_->Follow();
    const std::size_t rows = record_.Rows().size();
    const std::size_t unsaved = record_.UnsavedCount();
    QString line = QStringLiteral("Испытуемых: %1. ").arg(rows);
    line += record_.RunFile().empty() ? QStringLiteral("Файл для записи не выбран.")
                                      : QStringLiteral("Каждый испытуемый записывается в файл %1.")
                                            .arg(QString::fromStdString(record_.RunFile()));
    if (unsaved > 0)
        line += QStringLiteral(" Не записаны ни в один файл: %1 (курсивом).").arg(unsaved);
    if (!lastOutcome_.isEmpty())
        line += u'\n' + lastOutcome_;
    fileLabel->setText(line);
    // Brings the newest row into view, on every call and not just when rows were added.
    if (rows > 0)
        grid->scrollToBottom();
}

// Selecting a row yields an index for each of its columns, in no promised order; the set merges
// them and sorts. Rows 4 and 1 selected come back as {1, 4}, so output follows the order of the
// run. Empty means no selection, which callers take as all rows.
std::vector<std::size_t> TSessionWindow::ChosenRows() const
{
    std::set<std::size_t> rows;
    for (const QModelIndex& index : grid->selectionModel()->selectedIndexes())
        rows.insert(static_cast<std::size_t>(index.row()));
    return {rows.begin(), rows.end()};
}

void TSessionWindow::copyClick()
{
    // An empty record leaves the clipboard as it was.
    if (record_.Rows().empty())
        return;
    std::vector<std::size_t> indexes = ChosenRows();
    if (indexes.empty()) {
        indexes.resize(record_.Rows().size());
        std::iota(indexes.begin(), indexes.end(), std::size_t{0});
    }
    // These point into the record's own vector and would dangle if it grew, so they are used at
    // once and not stored.
    std::vector<const RunRow*> rows;
    rows.reserve(indexes.size());
    for (const std::size_t index : indexes)
        rows.push_back(&record_.Rows()[index]);
    CopyRows(rows, true);
}

void TSessionWindow::saveAsClick()
{
    if (record_.Rows().empty())
        return;
    // Taken before the dialog opens, so the save uses the selection as it stood at the click.
    const std::vector<std::size_t> rows = ChosenRows();
    const QString path = ChooseResultsFile(this, QStringLiteral("Сохранить результаты в файл"));
    if (path.isEmpty())
        return;
    try {
        // An empty list is passed on as it is, since SaveTo itself reads it as all rows.
        record_.SaveTo(path.toStdString(), rows);
    } catch (...) {
        // Rows may differ from what the table shows even after a failure, so the window is
        // refreshed before the error goes on; the previous outcome stays in the line.
        Follow();
        throw;
    }
    lastOutcome_ = QStringLiteral("%1: в файл %2 записано испытуемых: %3.")
                       .arg(OutcomeTime(), path)
                       .arg(rows.empty() ? record_.Rows().size() : rows.size());
    Follow();
}

// With 3 rows put into a file that already had content, the outcome ends "в конец файла добавлено
// испытуемых: 3."; for a new or empty file it says they were written into it. With no rows in the
// record it says just that the file is chosen.
void TSessionWindow::RunFileChosen(std::size_t written, bool added)
{
    // The line above it names the file already.
    QString outcome = QStringLiteral("%1: файл для записи выбран").arg(OutcomeTime());
    if (written > 0)
        outcome += (added ? QStringLiteral(", в конец файла добавлено испытуемых: %1")
                          : QStringLiteral(", в него записано испытуемых: %1"))
                       .arg(written);
    else if (!record_.Rows().empty())  // the run's own file chosen again
        outcome += QStringLiteral(", все испытуемые сеанса уже в нём");
    // Stored before Follow, which builds the label from it.
    lastOutcome_ = outcome + u'.';
    Follow();
}

}  // namespace tul::ui
