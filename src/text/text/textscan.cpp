// The search of a filled buffer for where its text ends and for its LFs, with the vector
// instructions of the processor where it has them.

#include "text/textscan.h"

#include "text/textfile.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace tul::text::textscan {
namespace {

constexpr unsigned char kCtrlZ = 26;

// The vector loops below take the buffer in groups of this many bytes: few enough that no
// byte-wide counter of LFs can pass 255 in a group, many enough that adding the counters up
// costs little. A group with a byte 26 in it is left to the plain loop of ScanBuffer, and so is
// the end of a file's last, short read: a whole buffer is whole groups.
constexpr std::size_t kGroup = 2048;
static_assert(TextFile::BufferSize % kGroup == 0);

// The plain loop: from i on, up to the first byte 26 or n.
Scan FinishPlainly(const unsigned char* p, std::size_t n, std::size_t i, std::size_t lineFeeds)
{
    for (; i < n && p[i] != kCtrlZ; ++i)
        lineFeeds += p[i] == '\n';
    return {i, lineFeeds};
}

#if defined(__SSE2__)
// Adds the LFs of the whole groups from p on, up to the first with a byte 26 in it, to lineFeeds,
// and returns their length. Sixteen bytes at a time: a compare gives -1 in each byte that is an
// LF, and subtracting it counts up sixteen byte-wide counters.
std::size_t ScanGroupsSse2(const unsigned char* p, std::size_t n, std::size_t& lineFeeds)
{
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i ctrlZ = _mm_set1_epi8(static_cast<char>(kCtrlZ));
    std::size_t i = 0;
    for (; n - i >= kGroup; i += kGroup) {
        __m128i counters = _mm_setzero_si128();
        __m128i seen = _mm_setzero_si128();
        for (std::size_t k = i; k < i + kGroup; k += 32) {
            const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
            const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k + 16));
            seen = _mm_or_si128(seen, _mm_or_si128(_mm_cmpeq_epi8(b0, ctrlZ), _mm_cmpeq_epi8(b1, ctrlZ)));
            counters = _mm_sub_epi8(counters, _mm_cmpeq_epi8(b0, lf));
            counters = _mm_sub_epi8(counters, _mm_cmpeq_epi8(b1, lf));
        }
        if (_mm_movemask_epi8(seen) != 0)
            break;
        const __m128i sums = _mm_sad_epu8(counters, _mm_setzero_si128());
        lineFeeds += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
                     static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums)));
    }
    return i;
}
#endif

// Not for 64-bit Windows, where GCC does not keep the stack aligned for spilled AVX registers.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(_WIN32)
#define TUL_SCAN_AVX2 1
// ScanGroupsSse2 thirty-two bytes at a time, for the processors that have AVX2 (nearly every
// x86-64 processor since 2013); chosen when the program starts.
__attribute__((target("avx2"))) std::size_t ScanGroupsAvx2(const unsigned char* p, std::size_t n,
                                                           std::size_t& lineFeeds)
{
    const __m256i lf = _mm256_set1_epi8('\n');
    const __m256i ctrlZ = _mm256_set1_epi8(static_cast<char>(kCtrlZ));
    std::size_t i = 0;
    for (; n - i >= kGroup; i += kGroup) {
        __m256i counters = _mm256_setzero_si256();
        __m256i seen = _mm256_setzero_si256();
        for (std::size_t k = i; k < i + kGroup; k += 64) {
            const __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + k));
            const __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + k + 32));
            seen = _mm256_or_si256(seen, _mm256_or_si256(_mm256_cmpeq_epi8(b0, ctrlZ), _mm256_cmpeq_epi8(b1, ctrlZ)));
            counters = _mm256_sub_epi8(counters, _mm256_cmpeq_epi8(b0, lf));
            counters = _mm256_sub_epi8(counters, _mm256_cmpeq_epi8(b1, lf));
        }
        if (!_mm256_testz_si256(seen, seen))
            break;
        const __m256i sums = _mm256_sad_epu8(counters, _mm256_setzero_si256());
        lineFeeds += static_cast<std::size_t>(_mm256_extract_epi64(sums, 0) + _mm256_extract_epi64(sums, 1) +
                                              _mm256_extract_epi64(sums, 2) + _mm256_extract_epi64(sums, 3));
    }
    return i;
}

bool HaveAvx2()
{
    __builtin_cpu_init();  // may run before the library's own constructors have looked
    return __builtin_cpu_supports("avx2");
}

const bool kHaveAvx2 = HaveAvx2();
#endif

// The widest vectors this processor has.
#if defined(TUL_SCAN_AVX2)
const Vectors kBest = kHaveAvx2 ? Vectors::Avx2 : Vectors::Sse2;
#elif defined(__SSE2__)
constexpr Vectors kBest = Vectors::Sse2;
#else
constexpr Vectors kBest = Vectors::None;
#endif

}  // namespace

bool Available(Vectors vectors)
{
    switch (vectors) {
    case Vectors::None:
#if defined(__SSE2__)
    case Vectors::Sse2:
#endif
        return true;
#if defined(TUL_SCAN_AVX2)
    case Vectors::Avx2: return kHaveAvx2;
#endif
    default: return false;
    }
}

Scan ScanBufferWith(Vectors vectors, const unsigned char* p, std::size_t n)
{
    std::size_t lineFeeds = 0;
    std::size_t i = 0;
    switch (vectors) {
#if defined(__SSE2__)
    case Vectors::Sse2: i = ScanGroupsSse2(p, n, lineFeeds); break;
#endif
#if defined(TUL_SCAN_AVX2)
    case Vectors::Avx2: i = ScanGroupsAvx2(p, n, lineFeeds); break;
#endif
    default: break;
    }
    return FinishPlainly(p, n, i, lineFeeds);
}

Scan ScanBuffer(const unsigned char* p, std::size_t n) { return ScanBufferWith(kBest, p, n); }

std::size_t LastLineFeed(const unsigned char* p, std::size_t n)
{
    std::size_t i = n;
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    for (; i >= 16; i -= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i - 16));
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lf)));
        if (mask != 0)
            return i - 16 + static_cast<std::size_t>(31 - __builtin_clz(mask));
    }
#endif
    while (p[--i] != '\n') {
    }
    return i;
}

}  // namespace tul::text::textscan
