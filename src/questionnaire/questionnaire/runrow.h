#pragma once

// One respondent of a run as the run keeps it: what identifies the row, the answers as keyed
// and the scores. Every way results leave the program (the clipboard, the table of the run,
// the results file) reads rows of this shape.

#include "questionnaire/answers.h"
#include "questionnaire/scoring.h"

#include <cstdint>

namespace tul {

enum class EntryMode : std::uint8_t {
    OnScreen,  // the respondent answered on screen
    Blank,     // an operator keyed a paper answer sheet
};

// The local date and time at which a row was recorded, as the user's clock showed it.
struct LocalDateTime {
    int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
    bool operator==(const LocalDateTime&) const = default;
};

struct RunRow {
    unsigned Number = 0;  // 1, 2, 3 … in the order the run recorded its respondents
    LocalDateTime Recorded;
    EntryMode Mode = EntryMode::OnScreen;
    AnswerSheet Positions;       // the answers as keyed: 1 the left "3" … 7 the right "3", 0 no answer
    SheetResult Result;          // ScoreSheet(Positions)
    bool DoubleChecked = false;  // a paper sheet keyed twice, its differences settled against the paper
    std::uint8_t Settled = 0;    // ... how many items differed between the passes and were settled

    bool operator==(const RunRow&) const = default;
};

}  // namespace tul
