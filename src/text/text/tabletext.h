#pragma once

// Rows of text cells as the user's other programs take them: a CSV line for a results file that a
// spreadsheet opens by a double click, and the clipboard's two forms of a table, tab-separated
// text and an HTML table. Cells are UTF-8.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tul::text {

// What a UTF-8 file begins with so that a spreadsheet program reads it as UTF-8.
inline constexpr std::string_view Utf8ByteOrderMark = "\xEF\xBB\xBF";

// One CSV line: the cells joined by ";", each quoted as RFC 4180 has it where it must be (a ";",
// a double quote, a line break, or a space at either end, which a spreadsheet would trim), and a
// CR LF at the end.
std::string CsvLine(std::span<const std::string> cells);

// One line of tab-separated text ending in CR LF, as a spreadsheet pastes it: a tab or a line
// break inside a cell, which would split it, becomes a space.
std::string TabLine(std::span<const std::string> cells);

// An HTML table of the rows, the first of them a header when `header` says so, with a charset
// a pasting program reads: one row of cells for each row given.
std::string HtmlTable(std::span<const std::vector<std::string>> rows, bool header);

}  // namespace tul::text
