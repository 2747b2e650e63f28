/*
 * Builds three text forms of table cells, each in a single pass that appends to one string. They
 * differ in how a cell's content is kept from being read as structure: CSV quotes it,
 * tab-separated text replaces characters with spaces, and HTML escapes them. The functions share
 * no state, and the line builders also end an empty row with CR LF.
 */
#include "text/tabletext.h"

namespace tul::text {

namespace {

bool NeedsQuotes(std::string_view cell)
{
    // front() and back() need at least one character, so the empty cell is settled first.
    if (cell.empty())
        return false;
    return cell.find_first_of(";\"\r\n") != std::string_view::npos || cell.front() == ' ' || cell.back() == ' ';
}

void AppendEscapedHtml(std::string& out, std::string_view cell)
{
    // Reads the cell and writes elsewhere, so the "&" of an entity just added is not escaped
    // again.
    for (const char c : cell) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
}

}  // namespace

std::string CsvLine(std::span<const std::string> cells)
{
    std::string line;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i > 0)
            line += ';';
        const std::string& cell = cells[i];
        if (!NeedsQuotes(cell)) {
            line += cell;
            continue;
        }
        line += '"';
        for (const char c : cell) {
            // An inner quote is doubled: a"b goes out as "a""b".
            if (c == '"')
                line += '"';
            line += c;
        }
        line += '"';
    }
    line += "\r\n";
    return line;
}

std::string TabLine(std::span<const std::string> cells)
{
    std::string line;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i > 0)
            line += '\t';
        // Characters are replaced one for one, so a CR LF inside a cell leaves two spaces.
        for (const char c : cells[i])
            line += c == '\t' || c == '\r' || c == '\n' ? ' ' : c;
    }
    line += "\r\n";
    return line;
}

std::string HtmlTable(std::span<const std::vector<std::string>> rows, bool header)
{
    std::string html = "<html><head><meta charset=\"utf-8\"></head><body><table>";
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const char* tag = header && r == 0 ? "th" : "td";
        html += "<tr>";
        for (const std::string& cell : rows[r]) {
            html += '<';
            html += tag;
            html += '>';
            AppendEscapedHtml(html, cell);
            html += "</";
            html += tag;
            html += '>';
        }
        html += "</tr>";
    }
    html += "</table></body></html>";
    return html;
}

}  // namespace tul::text
