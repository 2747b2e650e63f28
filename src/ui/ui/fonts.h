#pragma once

// The fonts of both windows' designs.

#include "platform/design.h"

namespace tul::ui {

// The fonts of the design; the window font is the default of both windows.
inline constexpr platform::FontDesign WindowFont{"MS Sans Serif", 11, false, false, platform::Colour::WindowText};
inline constexpr platform::FontDesign StatementFont{"MS Sans Serif", 8, false, false, platform::Colour::Black};
inline constexpr platform::FontDesign DigitFont{"MS Sans Serif", 11, true, false, platform::Colour::Navy};
// The line that marks a sheet's second pass and its differences.
inline constexpr platform::FontDesign PassFont{"MS Sans Serif", 11, true, false, platform::Colour::Navy};
inline constexpr platform::FontDesign AnswerButtonFont{"Arial", 13, true, false, platform::Colour::Navy};

}  // namespace tul::ui
