#pragma once

// An item number, 1 to 20. Every way into the content table or the answer store goes through
// this type, so a number outside the questionnaire throws instead of reaching a neighbour's data,
// and a wide integer such as 257 cannot wrap round to item 1 on its way to a byte.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace tul {

inline constexpr int ItemCount = 20;

[[noreturn]] inline void ThrowItemNumberOutOfRange(const std::string& number)
{
    throw std::out_of_range("item number " + number + " is outside 1 to " + std::to_string(ItemCount));
}

class ItemNumber {
public:
    // Implicit, so that callers index with a plain integer: Answers[CurrentItem], Items[n].
    // Type traits rather than <concepts>: Qt 6.4's moc fails on that header, and it reads
    // every file that includes this one.
    template <typename T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) constexpr ItemNumber(T number) : value_{Checked(number)}
    {
    }

    constexpr std::uint8_t Value() const { return value_; }
    constexpr std::size_t Index() const { return value_ - 1u; }  // 0-based, for arrays

private:
    template <typename T>
    static constexpr std::uint8_t Checked(T number)
    {
        if constexpr (std::is_signed_v<T>) {
            const auto wide = static_cast<long long>(number);
            if (wide < 1 || wide > ItemCount)
                ThrowItemNumberOutOfRange(std::to_string(wide));
        } else {
            const auto wide = static_cast<unsigned long long>(number);
            if (wide < 1 || wide > static_cast<unsigned long long>(ItemCount))
                ThrowItemNumberOutOfRange(std::to_string(wide));
        }
        return static_cast<std::uint8_t>(number);
    }

    std::uint8_t value_;
};

}  // namespace tul
