#pragma once

// Keying and summing of one answer sheet. Both work in unsigned 8-bit arithmetic, modulo 256;
// with codes 0 to 7 no value comes near the bound (a score is at most 160).

#include "questionnaire/answers.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tul {

struct Scores {
    std::uint8_t Total, Goals, Process, Result, SelfControl, LifeControl;
    bool operator==(const Scores&) const = default;
};

// A copy of the sheet with 8 - code (mod 256) at every item of ReversedItems: 1..7 become 7..1,
// and an unanswered reversed item (0) becomes 8. The stored sheet is left as it is, so a caller
// can keep it until the rest of its step has succeeded. Keying twice gives back the codes.
AnswerSheet KeyedCodes(const AnswerSheet& stored);

// The total over all twenty items and the five subscale sums, over already keyed codes.
Scores SumScores(const AnswerSheet& keyed);

// The six scores in the order the results screen shows them: the total, then the five
// subscales (goals, process, result, self-control, life-control).
inline constexpr std::size_t ScoreCount = 6;

// A sheet scored as far as its answers go. An item keyed as "no answer" holds code 0; a score
// one of whose items has no answer is not given (a missing answer must not count as 0 or as 8),
// and so the total is not given either once any item is missing. A complete sheet scores as
// SumScores(KeyedCodes(...)) does, to the point.
struct SheetResult {
    std::array<std::optional<std::uint8_t>, ScoreCount> Scores;  // in screen order, total first
    std::vector<std::uint8_t> Missing;                           // items with no answer, ascending

    bool Complete() const { return Missing.empty(); }
    bool operator==(const SheetResult&) const = default;
};

SheetResult ScoreSheet(const AnswerSheet& stored);

}  // namespace tul
