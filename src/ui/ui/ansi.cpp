#include "ui/ansi.h"

#include "questionnaire/windows1251.h"

namespace tul::ui {

// Decoded through the program's own table rather than the toolkit's codecs: a Qt built without
// ICU, as for Windows, has no Windows-1251 codec and would show empty statements.
QString FromWindows1251(std::string_view text)
{
    QString out(static_cast<qsizetype>(text.size()), Qt::Uninitialized);
    QChar* to = out.data();
    for (const char byte : text)
        *to++ = QChar(static_cast<char16_t>(windows1251::Decode(static_cast<unsigned char>(byte))));
    return out;
}

}  // namespace tul::ui
