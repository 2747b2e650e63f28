#pragma once

// A statement or caption as the program keeps it: one length byte, then up to Capacity bytes of
// Windows-1251 text. Built only at compile time from a UTF-8 literal, so content that is too long
// or that Windows-1251 cannot hold stops the build instead of reaching a respondent's screen.

#include "questionnaire/windows1251.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tul {

static_assert(std::string_view{"\u0436"} == std::string_view{"\xD0\xB6"},
              "plain string literals must be UTF-8 (compile with -fexec-charset=UTF-8)");

namespace short_string_detail {

// Not constexpr on purpose: reaching one of these during the compile-time conversion makes the
// build fail, and the compiler's message names the reason. The helpers below are constexpr
// rather than consteval only because clang 14 rejects consteval calls made from a consteval
// constructor; they are meant to be reached only from ShortString's constructors.
inline void TextLongerThanCapacity() {}
inline void CharacterNotInWindows1251() {}
inline void MalformedUtf8() {}

constexpr char EncodeWindows1251(char32_t codePoint)
{
    const int byte = windows1251::Encode(codePoint);
    if (byte < 0)
        CharacterNotInWindows1251();
    return static_cast<char>(byte);
}

// Decodes the UTF-8 sequence that starts at text[pos] and advances pos past it. Rejects
// truncated sequences, stray continuation bytes, overlong forms, surrogates and values past U+10FFFF.
template <typename Unit>
constexpr char32_t DecodeUtf8(const Unit* text, std::size_t size, std::size_t& pos)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned lead = byte(pos);
    std::size_t extra = 0;
    char32_t codePoint = 0;
    char32_t smallest = 0;
    if (lead < 0x80) {
        codePoint = lead;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        codePoint = lead & 0x1F;
        smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        codePoint = lead & 0x0F;
        smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        codePoint = lead & 0x07;
        smallest = 0x10000;
    } else {
        MalformedUtf8();
    }
    if (pos + extra >= size)
        MalformedUtf8();
    for (std::size_t i = 1; i <= extra; ++i) {
        const unsigned next = byte(pos + i);
        if ((next & 0xC0) != 0x80)
            MalformedUtf8();
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    if (codePoint < smallest || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        MalformedUtf8();
    pos += extra + 1;
    return codePoint;
}

}  // namespace short_string_detail

template <std::size_t Capacity>
struct ShortString {
    static_assert(Capacity >= 1 && Capacity <= 255, "the length prefix is one byte");

    std::uint8_t length = 0;
    char chars[Capacity] = {};

    // Implicit, so that a table of statements reads as a table of literals.
    template <std::size_t N>
    consteval ShortString(const char8_t (&utf8)[N])
    {
        Assign(utf8, N);
    }
    template <std::size_t N>
    consteval ShortString(const char (&utf8)[N])
    {
        Assign(utf8, N);
    }

    constexpr std::string_view view() const { return {chars, length}; }

private:
    // size counts the literal's terminating NUL, which is not part of the text.
    template <typename Unit>
    constexpr void Assign(const Unit* utf8, std::size_t size)
    {
        if (size == 0 || utf8[size - 1] != 0)
            short_string_detail::MalformedUtf8();
        std::size_t count = 0;
        for (std::size_t pos = 0; pos + 1 < size;) {
            const char32_t codePoint = short_string_detail::DecodeUtf8(utf8, size - 1, pos);
            if (count == Capacity)
                short_string_detail::TextLongerThanCapacity();
            chars[count++] = short_string_detail::EncodeWindows1251(codePoint);
        }
        length = static_cast<std::uint8_t>(count);
    }
};

}  // namespace tul
