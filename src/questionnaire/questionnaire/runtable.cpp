/*
 * Turns the rows of a run into text cells under matching column names. The names and the row cells
 * are placed through the same column constants, so a heading and its values share an index. Both
 * start with four fixed columns, followed by the answers, the scores and the double-entry check.
 */
#include "questionnaire/runtable.h"

#include <cstdio>

namespace tul {

namespace {

constexpr std::size_t FirstAnswerColumn = 4;
constexpr std::size_t FirstScoreColumn = FirstAnswerColumn + static_cast<std::size_t>(ItemCount);
constexpr std::size_t CheckColumn = FirstScoreColumn + ScoreCount;
// The check column is 4 + 20 + 6 = 30, the last of 31; changing the offsets or the column count
// alone stops the build.
static_assert(CheckColumn + 1 == RunColumnCount);

RunCells MakeColumnNames()
{
    RunCells names{"№", "Дата", "Время", "Режим"};
    for (int item = 1; item <= ItemCount; ++item)
        names[FirstAnswerColumn + static_cast<std::size_t>(item - 1)] = std::to_string(item);
    // Only the index ties a name to its value, so this order must match the one in which
    // ScoreSheet fills its scores.
    const std::array<const char*, ScoreCount> scales{
        "Осмысленность жизни", "Цели", "Процесс", "Результат", "Локус-контроль - Я", "Локус-контроль - жизнь",
    };
    for (std::size_t score = 0; score < ScoreCount; ++score)
        names[FirstScoreColumn + score] = scales[score];
    names[CheckColumn] = "Двойной ввод";
    return names;
}

// Two digits a field, as the clock shows it; a field out of range cannot widen the cell.
std::string Fields(const char* format, int a, int b, int c)
{
    char text[16];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

}  // namespace

const RunCells& RunColumnNames()
{
    // Built on the first call and kept, so the returned reference stays valid for later callers.
    static const RunCells names = MakeColumnNames();
    return names;
}

std::string_view ModeCell(EntryMode mode) { return mode == EntryMode::Blank ? "бланк" : "на экране"; }

std::string CheckCell(const RunRow& row)
{
    // Tested first, so a settled count on a row that was not double-checked is ignored.
    if (!row.DoubleChecked)
        return "нет";
    if (row.Settled == 0)
        return "да";
    return "да, исправлено: " + std::to_string(row.Settled);
}

RunCells RunRowCells(const RunRow& row)
{
    RunCells cells;
    const LocalDateTime& at = row.Recorded;
    cells[0] = std::to_string(row.Number);
    cells[1] = Fields("%02d.%02d.%04d", at.Day % 100, at.Month % 100, at.Year % 10000);
    cells[2] = Fields("%02d:%02d:%02d", at.Hour % 100, at.Minute % 100, at.Second % 100);
    cells[3] = ModeCell(row.Mode);
    for (int item = 1; item <= ItemCount; ++item) {
        const AnswerCode position = row.Positions[item];
        cells[FirstAnswerColumn + static_cast<std::size_t>(item - 1)] =
            position >= 1 && position <= 7 ? std::string(1, static_cast<char>('0' + position)) : std::string();
    }
    // This tests whether the score is present, not whether it is nonzero; a score not given leaves
    // its cell the empty string it started as.
    for (std::size_t score = 0; score < ScoreCount; ++score)
        if (const auto& value = row.Result.Scores[score])
            cells[FirstScoreColumn + score] = std::to_string(*value);
    cells[CheckColumn] = CheckCell(row);
    return cells;
}

}  // namespace tul
