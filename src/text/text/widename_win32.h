// A file name as the Win32 file API takes it (UTF-16), shared by the Windows text files.

#pragma once

#include <string>

namespace tul::text {

// The UTF-8 name in UTF-16; empty for an empty name. Throws InOutError with Windows' own code
// for a name that is not UTF-8 (ERROR_INVALID_NAME) or too long to convert
// (ERROR_FILENAME_EXCED_RANGE).
std::wstring WideName(const std::string& name);

}  // namespace tul::text
