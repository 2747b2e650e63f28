#pragma once

// The Windows-1251 code page, the single-byte Cyrillic encoding of every statement the program
// shows. One table serves both ways: the compile-time encoding of the statements and the
// decoding at run time, on every system, without the toolkit's or the system's converters.

#include <array>
#include <cstddef>

namespace tul::windows1251 {

// Code points of the bytes 0x80 to 0xBF; 0 marks 0x98, which Windows-1251 leaves unassigned.
// 0xC0 to 0xFF are the Cyrillic letters U+0410 to U+044F in order, 0x00 to 0x7F are ASCII.
inline constexpr std::array<char32_t, 64> Upper{
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
};

static_assert(
    [] {
        for (const char32_t codePoint : Upper)
            if (codePoint > 0xFFFF)
                return false;
        return true;
    }(),
    "every character fits one UTF-16 unit");

// What an unassigned byte decodes to: the Unicode replacement character.
inline constexpr char32_t Unassigned = 0xFFFD;

// The character of one byte. Every assigned one lies in the Basic Multilingual Plane.
constexpr char32_t Decode(unsigned char byte)
{
    if (byte < 0x80)
        return byte;
    if (byte >= 0xC0)
        return 0x0410 + (byte - 0xC0);
    const char32_t codePoint = Upper[byte - 0x80];
    return codePoint != 0 ? codePoint : Unassigned;
}

// The byte of one character, or -1 if Windows-1251 has none for it.
constexpr int Encode(char32_t codePoint)
{
    if (codePoint < 0x80)
        return static_cast<int>(codePoint);
    if (codePoint >= 0x0410 && codePoint <= 0x044F)
        return static_cast<int>(0xC0 + (codePoint - 0x0410));
    for (std::size_t i = 0; i < Upper.size(); ++i)
        if (Upper[i] != 0 && Upper[i] == codePoint)
            return static_cast<int>(0x80 + i);
    return -1;
}

}  // namespace tul::windows1251
