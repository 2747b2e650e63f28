#pragma once

#include "platform/design.h"

namespace tul::ui {

// The fonts of the design; the window font is the default of both windows.
inline constexpr platform::FontDesign WindowFont{"MS Sans Serif", 11, false, false, platform::Colour::WindowText};
inline constexpr platform::FontDesign StatementFont{"MS Sans Serif", 8, false, false, platform::Colour::Black};
inline constexpr platform::FontDesign DigitFont{"MS Sans Serif", 11, true, false, platform::Colour::Navy};
inline constexpr platform::FontDesign AnswerButtonFont{"Arial", 13, true, false, platform::Colour::Navy};

// The main window's title, which is also the program's name on the desktop and on paper.
inline constexpr const char* WindowTitle = "Тест тулографии";

// The instruction of the on-screen mode (Memo1), line by line as the memo shows it. The printed
// answer sheet gives the same text.
inline constexpr const char* InstructionText =
    "Инструкция\n"
    "\n"
    "    Вам будут предложены пары противоположных утверждений.\n"
    "Ваша задача — выбрать в каждой паре то, что, на ваш взгляд, точнее \n"
    "соответствует действительности, и отметить одну из цифр: 1, 2 или \n"
    "3, в зависимости от того, насколько вы уверены в сделанном выборе \n"
    "(или 0, если оба утверждения кажутся вам одинаково верными).";

}  // namespace tul::ui
