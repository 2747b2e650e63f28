#pragma once

// Scoring keys. For an item outside ReversedItems the right-hand statement is the high pole
// (code 7 scores 7); for a reversed item the left-hand one is (code 1 scores 7). The subscales
// overlap, and items 6 and 13 count only towards the total.

#include "questionnaire/item_number.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace tul {

inline constexpr std::array<std::uint8_t, 11> ReversedItems{2, 5, 6, 7, 10, 13, 14, 15, 18, 19, 20};

inline constexpr std::array<std::uint8_t, 6> GoalsItems{3, 4, 10, 16, 17, 18};
inline constexpr std::array<std::uint8_t, 6> ProcessItems{1, 2, 4, 5, 7, 9};
inline constexpr std::array<std::uint8_t, 5> ResultItems{8, 9, 10, 12, 20};
inline constexpr std::array<std::uint8_t, 4> SelfControlItems{1, 15, 16, 19};
inline constexpr std::array<std::uint8_t, 6> LifeControlItems{7, 10, 11, 14, 18, 19};

namespace keys_detail {
// Strictly ascending item numbers: each item at most once, so keying and summing
// do not depend on order and an item is never counted twice.
template <std::size_t N>
consteval bool IsItemSet(const std::array<std::uint8_t, N>& items)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (items[i] < 1 || items[i] > ItemCount)
            return false;
        if (i > 0 && items[i - 1] >= items[i])
            return false;
    }
    return true;
}
}  // namespace keys_detail

static_assert(keys_detail::IsItemSet(ReversedItems));
static_assert(keys_detail::IsItemSet(GoalsItems));
static_assert(keys_detail::IsItemSet(ProcessItems));
static_assert(keys_detail::IsItemSet(ResultItems));
static_assert(keys_detail::IsItemSet(SelfControlItems));
static_assert(keys_detail::IsItemSet(LifeControlItems));

}  // namespace tul
