#include "questionnaire/answers.h"

namespace tul {

AnswerCode& AnswerSheet::operator[](ItemNumber itemNumber) { return codes_[itemNumber.Index()]; }

AnswerCode AnswerSheet::operator[](ItemNumber itemNumber) const { return codes_[itemNumber.Index()]; }

void AnswerSheet::Clear() { codes_.fill(0); }

// Constant-initialised, so they are 0 before any other unit's start-up code can look at them.
constinit std::uint8_t CurrentItem = 0;
constinit AnswerSheet Answers;

}  // namespace tul
