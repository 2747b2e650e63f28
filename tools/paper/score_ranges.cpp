// Prints, as a Markdown table, the range of each score when all twenty items are answered: the
// lowest and the highest sum the program's own keying and summing can give. The guide carries
// this table between its "score ranges" markers; the test guide_score_ranges compares the two.
//
// Usage: tul_score_ranges

#include "questionnaire/keys.h"
#include "questionnaire/scoring.h"

#include <array>
#include <cstdio>
#include <span>
#include <string>

namespace {

struct Scale {
    const char* caption;
    std::uint8_t tul::Scores::*score;
    std::span<const std::uint8_t> items;  // empty: all twenty
};

// The captions as the results screen shows them, and the items each score sums, from the keys.
const std::array<Scale, 6> Scales{{
    {"Осмысленность жизни", &tul::Scores::Total, {}},
    {"Цели", &tul::Scores::Goals, tul::GoalsItems},
    {"Процесс", &tul::Scores::Process, tul::ProcessItems},
    {"Результат", &tul::Scores::Result, tul::ResultItems},
    {"Локус-контроль - Я", &tul::Scores::SelfControl, tul::SelfControlItems},
    {"Локус-контроль - жизнь", &tul::Scores::LifeControl, tul::LifeControlItems},
}};

tul::Scores Score(const tul::AnswerSheet& sheet) { return tul::SumScores(tul::KeyedCodes(sheet)); }

}  // namespace

int main()
{
    // Every score is a sum over items, so its lowest value is the sum of each item's lowest
    // contribution: taken from a sheet of all "0" answers (code 4, which every keying scores 4)
    // with one item changed at a time.
    tul::AnswerSheet middle;
    for (int n = 1; n <= tul::ItemCount; ++n)
        middle[n] = 4;
    const tul::Scores base = Score(middle);

    std::printf("| Балл | Пункты | Наименьший | Наибольший |\n|---|---|---|---|\n");
    for (const Scale& scale : Scales) {
        int low = base.*scale.score;
        int high = low;
        for (int n = 1; n <= tul::ItemCount; ++n) {
            int lowest = 0;
            int highest = 0;
            for (tul::AnswerCode code = 1; code <= 7; ++code) {
                tul::AnswerSheet sheet = middle;
                sheet[n] = code;
                const int change = Score(sheet).*scale.score - base.*scale.score;
                lowest = code == 1 ? change : std::min(lowest, change);
                highest = code == 1 ? change : std::max(highest, change);
            }
            low += lowest;
            high += highest;
        }
        std::string items = "все 20";
        if (!scale.items.empty()) {
            items.clear();
            for (const std::uint8_t n : scale.items)
                items += (items.empty() ? "" : ", ") + std::to_string(n);
        }
        std::printf("| «%s» | %s | %d | %d |\n", scale.caption, items.c_str(), low, high);
    }
    return 0;
}
