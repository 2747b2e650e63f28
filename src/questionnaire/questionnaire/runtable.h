#pragma once

// A run's rows as a table of text cells: the column names and one row's cells, the same for every
// way results leave the program (the clipboard, the table of the run, the results file). The
// texts are UTF-8, as the files and the clipboard carry them, not the screen's Windows-1251.

#include "questionnaire/runrow.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace tul {

// №, date, time, mode, the twenty answers, the six scores, the check by double entry.
inline constexpr std::size_t RunColumnCount = 4 + 20 + 6 + 1;

using RunCells = std::array<std::string, RunColumnCount>;

// «№», «Дата», «Время», «Режим», «1» … «20», the six scale names in screen order, then «Двойной
// ввод».
const RunCells& RunColumnNames();

// The row's cells: its number; the date as dd.mm.yyyy and the time as hh:mm:ss; «на экране» or
// «бланк»; each answer as its keyed position 1 to 7, empty where none; each score in plain
// decimal, empty where it is not given; whether the sheet was checked by double entry.
RunCells RunRowCells(const RunRow& row);

// How the mode reads in a cell.
std::string_view ModeCell(EntryMode mode);

// How the check by double entry reads in a cell: «нет» for a row keyed once or on screen, «да»
// for passes that agreed, «да, исправлено: 2» where the passes differed in two items, which were
// settled against the paper.
std::string CheckCell(const RunRow& row);

}  // namespace tul
