// Prints the guide's tables that come from the program's own keys, keying and summing, as
// Markdown; the guide carries each between markers of its name, and the test guide_score_ranges
// compares them:
//   ranges    the range of each score when all twenty items are answered;
//   reversed  which items are reversed (their left statement is the high pole) and which plain;
//   keys      for each circled digit, the key that keys it and the points it gives on a plain and
//             on a reversed item;
//   example   one sheet scored by hand, item by item and score by score, with the sums the
//             program shows for it (the hand method is checked against the program's scoring
//             here: the tool fails where they differ).
//
// Usage: tul_score_ranges [ranges|reversed|keys|example]   (ranges without an argument)

#include "questionnaire/keys.h"
#include "questionnaire/scoring.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

bool IsReversed(int item)
{
    return std::find(tul::ReversedItems.begin(), tul::ReversedItems.end(), item) != tul::ReversedItems.end();
}

std::string List(std::span<const int> items)
{
    std::string out;
    for (const int n : items)
        out += (out.empty() ? "" : ", ") + std::to_string(n);
    return out;
}

// How the sheet names a scale position, 1 (the left «3») to 7 (the right «3»).
const std::array<const char*, 8> Circled{"", "3 слева", "2 слева", "1 слева", "0", "1 справа", "2 справа", "3 справа"};

int PrintRanges();

int PrintReversed()
{
    std::vector<int> reversed, plain;
    for (int n = 1; n <= tul::ItemCount; ++n)
        (IsReversed(n) ? reversed : plain).push_back(n);
    std::printf("- **Обратные пункты** (%zu): %s. В них больше баллов даёт левое утверждение.\n", reversed.size(),
                List(reversed).c_str());
    std::printf("- **Прямые пункты** (%zu): %s. В них больше баллов даёт правое утверждение.\n", plain.size(),
                List(plain).c_str());
    return 0;
}

// The points a circled position gives, as the program keys it, on the first plain and the first
// reversed item.
int PrintKeys()
{
    int plainItem = 0, reversedItem = 0;
    for (int n = tul::ItemCount; n >= 1; --n)
        (IsReversed(n) ? reversedItem : plainItem) = n;
    const auto points = [](int item, int code) {
        tul::AnswerSheet sheet;
        sheet[item] = static_cast<tul::AnswerCode>(code);
        return int{tul::KeyedCodes(sheet)[item]};
    };
    std::printf("| Обведено на бланке |");
    for (int code = 1; code <= 7; ++code)
        std::printf(" %s |", Circled[code]);
    std::printf("\n|---|---|---|---|---|---|---|---|\n| Клавиша при вводе |");
    for (int code = 1; code <= 7; ++code)
        std::printf(" %d |", code);
    std::printf("\n| Баллы в прямом пункте |");
    for (int code = 1; code <= 7; ++code)
        std::printf(" %d |", points(plainItem, code));
    std::printf("\n| Баллы в обратном пункте |");
    for (int code = 1; code <= 7; ++code)
        std::printf(" %d |", points(reversedItem, code));
    std::printf("\n");
    return 0;
}

// One filled-in sheet: the positions circled on items 1 to 20.
constexpr std::array<int, 20> ExampleSheet{7, 1, 2, 6, 3, 5, 4, 4, 7, 1, 2, 6, 3, 5, 4, 4, 1, 2, 3, 5};

int PrintExample()
{
    tul::AnswerSheet sheet;
    for (int n = 1; n <= tul::ItemCount; ++n)
        sheet[n] = static_cast<tul::AnswerCode>(ExampleSheet[n - 1]);
    // By hand: a plain item scores its key, a reversed one 8 minus its key; a score is the sum of
    // its items' points.
    std::array<int, 21> points{};
    for (int n = 1; n <= tul::ItemCount; ++n)
        points[n] = IsReversed(n) ? 8 - ExampleSheet[n - 1] : ExampleSheet[n - 1];

    std::printf("| № | Обведено | Клавиша | Пункт | Баллы |\n|---|---|---|---|---|\n");
    for (int n = 1; n <= tul::ItemCount; ++n)
        std::printf("| %d | %s | %d | %s | %d |\n", n, Circled[ExampleSheet[n - 1]], ExampleSheet[n - 1],
                    IsReversed(n) ? "обратный" : "прямой", points[n]);

    const tul::Scores program = Score(sheet);
    const tul::SheetResult shown = tul::ScoreSheet(sheet);
    std::printf("\n| Балл | Сложите баллы пунктов | Итого |\n|---|---|---|\n");
    int screenIndex = 0;
    for (const Scale& scale : Scales) {
        std::string sum;
        int byHand = 0;
        for (int n = 1; n <= tul::ItemCount; ++n) {
            if (!scale.items.empty() && std::find(scale.items.begin(), scale.items.end(), n) == scale.items.end())
                continue;
            sum += (sum.empty() ? "" : " + ") + std::to_string(points[n]);
            if (!scale.items.empty())
                sum += " (№ " + std::to_string(n) + ")";
            byHand += points[n];
        }
        if (scale.items.empty())
            sum = "все двадцать: " + sum;
        const int byProgram = program.*scale.score;
        const auto onScreen = shown.Scores[static_cast<std::size_t>(screenIndex++)];
        if (byHand != byProgram || !onScreen || *onScreen != byProgram) {
            std::fprintf(stderr, "tul_score_ranges: «%s» is %d by hand but %d by the program\n", scale.caption, byHand,
                         byProgram);
            return 1;
        }
        std::printf("| «%s» | %s | **%d** |\n", scale.caption, sum.c_str(), byHand);
    }
    std::printf("\nПрограмма показывает для этого бланка те же шесть чисел: %d, %d, %d, %d, %d и %d.\n", program.Total,
                program.Goals, program.Process, program.Result, program.SelfControl, program.LifeControl);
    return 0;
}

}  // namespace

int main(int argc, char* argv[])
{
    const std::string_view table = argc > 1 ? argv[1] : "ranges";
    if (argc > 2 || (table != "ranges" && table != "reversed" && table != "keys" && table != "example")) {
        std::fprintf(stderr, "usage: tul_score_ranges [ranges|reversed|keys|example]\n");
        return 2;
    }
    if (table == "reversed")
        return PrintReversed();
    if (table == "keys")
        return PrintKeys();
    if (table == "example")
        return PrintExample();
    return PrintRanges();
}

namespace {

int PrintRanges()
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

}  // namespace
