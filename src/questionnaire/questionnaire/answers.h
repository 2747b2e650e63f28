#pragma once

// One respondent's progress: the item being answered and the twenty answer codes.

#include "questionnaire/item_number.h"

#include <array>
#include <cstdint>

namespace tul {

// 0 = no answer stored yet; 1 to 7 = scale positions from the left pole ("3") to the right ("3").
// After scoring, the entries of reversed items hold keyed codes (8 - code) instead.
using AnswerCode = std::uint8_t;

class AnswerSheet {
public:
    // Item numbers 1 to 20; any other number throws std::out_of_range.
    AnswerCode& operator[](ItemNumber itemNumber);
    AnswerCode operator[](ItemNumber itemNumber) const;

    void Clear();  // all twenty := 0, before the next respondent

    bool operator==(const AnswerSheet&) const = default;

private:
    std::array<AnswerCode, ItemCount> codes_{};
};

extern std::uint8_t CurrentItem;  // 0 at start; 1 to 20 while an item is answered, 20 on the results
extern AnswerSheet Answers;       // all 0 at start

}  // namespace tul
