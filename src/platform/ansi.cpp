/*
 * Turns a byte view into a QString in one stateless call.
 */
#include "platform/ansi.h"

#include <QByteArrayView>
#include <QStringDecoder>

namespace tul::platform {

QString FromWindows1251(std::string_view text)
{
    // Not among Qt's built-in encodings: finding it by name needs Qt's ICU support.
    QStringDecoder decoder("windows-1251");
    return decoder.decode(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
}

}  // namespace tul::platform
