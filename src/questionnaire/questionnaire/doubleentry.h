#pragma once

// A paper sheet keyed twice: where the two passes differ, and the paper's answer for each
// difference as the operator keys it from the sheet. Items where the passes agree keep that
// answer; each differing item takes the answer settled for it.

#include "questionnaire/answers.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tul {

class SheetCheck {
public:
    SheetCheck(const AnswerSheet& firstPass, const AnswerSheet& secondPass);

    const AnswerSheet& FirstPass() const { return first_; }
    const AnswerSheet& SecondPass() const { return second_; }

    // The items whose answers differ between the passes, ascending.
    const std::vector<std::uint8_t>& Differences() const { return differences_; }
    bool PassesEqual() const { return differences_.empty(); }

    // Settling, difference by difference: the one to settle next (0-based), and its item.
    std::size_t Position() const { return settled_.size(); }
    bool Settled() const { return settled_.size() == differences_.size(); }
    std::uint8_t ItemToSettle() const;  // only while !Settled()

    // The paper's answer (0 to 7) for the item to settle; then the next difference comes.
    void Settle(AnswerCode paper);
    // Back to the difference before, its settled answer taken back; false at the first.
    bool Back();

    // The sheet as the paper holds it: the agreed answers and the settled ones. Only once
    // Settled().
    AnswerSheet Result() const;

private:
    AnswerSheet first_;
    AnswerSheet second_;
    std::vector<std::uint8_t> differences_;
    std::vector<AnswerCode> settled_;
};

}  // namespace tul
