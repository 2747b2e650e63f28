#pragma once

// The search of a text file's buffer, apart from the file so that each way of doing it can be
// checked against the others.

#include <cstddef>

namespace tul::text::textscan {

// What a filled buffer holds: where its text ends (at the first byte 26, or at its end), and how
// many LFs come before that.
struct Scan {
    std::size_t end;
    std::size_t lineFeeds;
};

// One pass over [p, p + n), with the widest vectors the processor has.
Scan ScanBuffer(const unsigned char* p, std::size_t n);

// The same with the instructions named: for tests, which hold every way to the plain loop.
enum class Vectors { None, Sse2, Avx2 };
bool Available(Vectors vectors);  // false where this build or this processor lacks them
Scan ScanBufferWith(Vectors vectors, const unsigned char* p, std::size_t n);

// The offset of the last LF in [p, p + n), which must hold one.
std::size_t LastLineFeed(const unsigned char* p, std::size_t n);

}  // namespace tul::text::textscan
