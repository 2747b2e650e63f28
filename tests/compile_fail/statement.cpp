// Compiled, never linked, by the compile tests in this folder: with one of the TUL_CASE_* macros
// defined it must be rejected; with none it is the control and must compile cleanly.

#include "questionnaire/content.h"

// Ten Cyrillic letters: ten characters in Windows-1251, twenty bytes of UTF-8.
#define TEN_LETTERS u8"абвгдеёжзи"
#define HUNDRED_TEN_LETTERS                                                                                            \
    TEN_LETTERS TEN_LETTERS TEN_LETTERS TEN_LETTERS TEN_LETTERS TEN_LETTERS TEN_LETTERS TEN_LETTERS TEN_LETTERS        \
        TEN_LETTERS TEN_LETTERS

#if defined(TUL_CASE_TOO_LONG)
constexpr tul::TItemPair pair{HUNDRED_TEN_LETTERS u8"к", u8"Правый полюс."};
#elif defined(TUL_CASE_TOO_LONG_PLAIN)
constexpr tul::ShortString<10> caption{"Утверждение"};
#elif defined(TUL_CASE_STAR)
constexpr tul::TItemPair pair{u8"Левый полюс.", u8"Звёздочка ★ в этой кодировке не пишется."};
#elif defined(TUL_CASE_CJK)
constexpr tul::TItemPair pair{u8"Смысл 意味 жизни.", u8"Правый полюс."};
#elif defined(TUL_CASE_UNASSIGNED_BYTE)
// U+0098 would take Windows-1251's one unassigned byte, 0x98.
constexpr tul::TItemPair pair{u8"Левый \u0098 полюс.", u8"Правый полюс."};
#elif defined(TUL_CASE_TRUNCATED_UTF8)
constexpr tul::ShortString<110> statement{"Обрыв \xD0"};
#else
// The longest statement that fits, counted in characters, not in UTF-8 bytes.
constexpr tul::TItemPair pair{HUNDRED_TEN_LETTERS, u8"Правый полюс."};
static_assert(pair.Left.length == 110);
static_assert(pair.Left.view()[0] == '\xE0' && pair.Left.view()[6] == '\xB8');  // "а", "ё"
// Plain literals are UTF-8 too.
constexpr tul::ShortString<11> caption{"Утверждение"};
static_assert(caption.length == 11 && caption.view()[0] == '\xD3');
#endif
