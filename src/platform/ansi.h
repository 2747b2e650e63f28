#pragma once

#include <QString>

#include <string_view>

namespace tul::platform {

// Shows single-byte Windows-1251 text, as the questionnaire stores it.
QString FromWindows1251(std::string_view text);

}  // namespace tul::platform
