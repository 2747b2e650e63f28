/*
 * Scores a sheet by first flipping the reversed items, so that a higher code means the high pole
 * everywhere, and then summing. ScoreSheet runs both steps and withholds each sum that includes an
 * unanswered item. It looks for gaps in the stored codes, because keying turns a 0 at a reversed
 * item into 8.
 */
#include "questionnaire/scoring.h"

#include "questionnaire/keys.h"

#include <array>
#include <cstddef>

namespace tul {

namespace {

template <std::size_t N>
std::uint8_t Sum(const AnswerSheet& keyed, const std::array<std::uint8_t, N>& items)
{
    std::uint8_t sum = 0;
    for (const std::uint8_t item : items)
        sum = static_cast<std::uint8_t>(sum + keyed[item]);
    return sum;
}

}  // namespace

AnswerSheet KeyedCodes(const AnswerSheet& stored)
{
    AnswerSheet keyed = stored;
    // Relies on each item being listed once: a second pass over the same item would undo the
    // first, 2 becoming 6 and then 2 again.
    for (const std::uint8_t item : ReversedItems)
        keyed[item] = static_cast<AnswerCode>(8 - keyed[item]);
    return keyed;
}

Scores SumScores(const AnswerSheet& keyed)
{
    std::uint8_t total = 0;
    for (int item = 1; item <= ItemCount; ++item)
        total = static_cast<std::uint8_t>(total + keyed[item]);
    return Scores{
        .Total = total,
        .Goals = Sum(keyed, GoalsItems),
        .Process = Sum(keyed, ProcessItems),
        .Result = Sum(keyed, ResultItems),
        .SelfControl = Sum(keyed, SelfControlItems),
        .LifeControl = Sum(keyed, LifeControlItems),
    };
}

SheetResult ScoreSheet(const AnswerSheet& stored)
{
    SheetResult result;
    for (int item = 1; item <= ItemCount; ++item)
        if (stored[item] == 0)
            result.Missing.push_back(static_cast<std::uint8_t>(item));

    // Summed even when answers are missing; the checks below decide which sums are passed on.
    const Scores sums = SumScores(KeyedCodes(stored));
    const auto answered = [&stored](const auto& items) {
        for (const std::uint8_t item : items)
            if (stored[item] == 0)
                return false;
        return true;
    };
    const auto given = [](bool complete, std::uint8_t sum) {
        return complete ? std::optional<std::uint8_t>{sum} : std::nullopt;
    };
    // With only item 6 missing, the total is withheld but all five subscales are given, as none
    // contains it; with only item 4 missing, goals and process are withheld too.
    result.Scores = {
        given(result.Complete(), sums.Total),
        given(answered(GoalsItems), sums.Goals),
        given(answered(ProcessItems), sums.Process),
        given(answered(ResultItems), sums.Result),
        given(answered(SelfControlItems), sums.SelfControl),
        given(answered(LifeControlItems), sums.LifeControl),
    };
    return result;
}

}  // namespace tul
