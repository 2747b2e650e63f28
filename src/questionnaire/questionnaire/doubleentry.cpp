/*
 * Compares two keyings of one sheet and collects the paper's answer for each item where they
 * differ. The settled answers run parallel to the differences, so their count is also the index of
 * the next item to settle.
 */
#include "questionnaire/doubleentry.h"

#include <stdexcept>

namespace tul {

SheetCheck::SheetCheck(const AnswerSheet& firstPass, const AnswerSheet& secondPass)
    : first_(firstPass), second_(secondPass)
{
    for (int item = 1; item <= ItemCount; ++item)
        if (first_[item] != second_[item])
            differences_.push_back(static_cast<std::uint8_t>(item));
}

std::uint8_t SheetCheck::ItemToSettle() const
{
    if (Settled())
        throw std::logic_error("every difference of the sheet is settled");
    return differences_[settled_.size()];
}

void SheetCheck::Settle(AnswerCode paper)
{
    // Both checks come before the push, so a rejected call leaves the progress unchanged.
    if (paper > 7)
        throw std::out_of_range("an answer code is 0 to 7");
    static_cast<void>(ItemToSettle());  // throws once every difference is settled
    settled_.push_back(paper);
}

bool SheetCheck::Back()
{
    if (settled_.empty())
        return false;
    settled_.pop_back();
    return true;
}

AnswerSheet SheetCheck::Result() const
{
    if (!Settled())
        throw std::logic_error("the sheet has differences not yet settled");
    // Agreed items are equal in both passes, so either would do as the base. With differences at
    // items 4 and 9 settled as 5 and 0, only those two entries are overwritten.
    AnswerSheet paper = first_;
    for (std::size_t i = 0; i < differences_.size(); ++i)
        paper[differences_[i]] = settled_[i];
    return paper;
}

}  // namespace tul
