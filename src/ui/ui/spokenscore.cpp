/*
 * Splits a result caption from its end: trailing digits first, then the spaces and underscores
 * before them, which leaves the title.
 */
#include "ui/spokenscore.h"

namespace tul::ui {

QString SpokenScore(const QString& caption)
{
    auto beforeFiller = [&caption](qsizetype end) {
        while (end > 0 && (caption[end - 1].isSpace() || caption[end - 1] == u'_'))
            --end;
        return end;
    };
    qsizetype digits = caption.size();
    while (digits > 0 && caption[digits - 1].isDigit())
        --digits;
    const qsizetype titleEnd = beforeFiller(digits);
    // Digits that touch the title, as in "A1", give titleEnd == digits and stay part of it.
    if (digits < caption.size() && titleEnd > 0 && titleEnd < digits)  // a title, filler, a score
        return caption.left(titleEnd) + QStringLiteral(": ") + caption.mid(digits);
    return caption.left(beforeFiller(caption.size()));
}

}  // namespace tul::ui
