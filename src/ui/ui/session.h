#pragma once

// Where the run's results leave the program: the clipboard, the window «Результаты сеанса» with
// the table of the run, and the choice of a CSV file.

#include "ui/runrecord.h"

#include <QAbstractTableModel>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QTableView>
#include <QWidget>

#include <cstddef>
#include <functional>
#include <span>
#include <vector>

namespace tul::ui {

// Puts rows on the clipboard as tab-separated text and as an HTML table, so that one paste into
// a spreadsheet fills one row of cells per row; with the line of column names first when
// `header` says so.
void CopyRows(const std::vector<const RunRow*>& rows, bool header);

// Asks for a CSV file to save results in; empty if the user cancelled. An existing file is
// offered as it is: it is added to, never replaced, so nothing asks whether to overwrite it.
QString ChooseResultsFile(QWidget* parent, const QString& title);

// The table of the run: one line per row of the record, the columns of the results file.
class RunTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit RunTableModel(const RunRecord& record, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // The record has grown or its rows were written: the new rows come in, the others repaint.
    void Follow();

private:
    const RunRecord& record_;
    int shown_ = 0;
    int firstMaybeUnsaved_ = 0;  // rows before it were written when last looked at
};

// The window «Результаты сеанса»: the table, a line that says where the rows are written, and
// the buttons «Копировать», «Сохранить…», «Сохранять в файл…» and «Закрыть». Made when first
// asked for; closing it only hides it.
class TSessionWindow : public QWidget {
    Q_OBJECT
public:
    // `chooseRunFile` is what «Сохранять в файл…» does, the same as the menu item of that name.
    TSessionWindow(RunRecord& record, QWidget* owner, const std::function<void()>& chooseRunFile);

    // Brings the table and the line up to date with the record.
    void Follow();

    QTableView* grid;
    QLabel* fileLabel;
    QPushButton* copy;
    QPushButton* saveAs;
    QPushButton* runFile;
    QPushButton* closeButton;

    void copyClick();
    void saveAsClick();
    // Says below the table what choosing the run's file came to: how many rows went in, and
    // whether they went after what the file held.
    void RunFileChosen(std::size_t written, bool added);

private:
    std::vector<std::size_t> ChosenRows() const;

    RunRecord& record_;
    RunTableModel* model_;
    QString lastOutcome_;  // what the last save, or choice of the run's file, wrote and where
};

}  // namespace tul::ui
