#pragma once

// Keying and summing of one answer sheet. Both work in unsigned 8-bit arithmetic, modulo 256;
// with codes 0 to 7 no value comes near the bound (a score is at most 160).

#include "questionnaire/answers.h"

#include <cstdint>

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

}  // namespace tul
