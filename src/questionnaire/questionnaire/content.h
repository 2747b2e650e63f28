#pragma once

// The twenty items of the questionnaire, each a pair of opposite statements shown left and right
// of the seven-point scale, in the order in which they are presented.

#include "questionnaire/item_number.h"
#include "questionnaire/short_string.h"

#include <array>
#include <cstddef>

namespace tul {

inline constexpr std::size_t StatementCapacity = 110;

struct TItemPair {
    ShortString<StatementCapacity> Left;
    ShortString<StatementCapacity> Right;
};
static_assert(sizeof(TItemPair) == 222, "two length-prefixed strings of 110 bytes, no padding");

// Indexed by item number 1 to 20; the number is checked.
class ItemTable {
public:
    constexpr explicit ItemTable(const std::array<TItemPair, ItemCount>& pairs) : pairs_{pairs} {}

    constexpr const TItemPair& operator[](ItemNumber number) const { return pairs_[number.Index()]; }

private:
    std::array<TItemPair, ItemCount> pairs_;
};

extern const ItemTable Items;

}  // namespace tul
