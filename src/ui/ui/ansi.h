#pragma once

// The questionnaire's Windows-1251 text, decoded for the screen.

#include <QString>

#include <string_view>

namespace tul::ui {

// Shows single-byte Windows-1251 text, as the questionnaire stores it.
QString FromWindows1251(std::string_view text);

}  // namespace tul::ui
