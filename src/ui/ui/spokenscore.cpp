#include "ui/spokenscore.h"

namespace tul::ui {

QString SpokenScore(const QString& caption)
{
    auto beforeFiller = [&caption](qsizetype end) {
        while (end > 0 && (caption[end - 1].isSpace() || caption[end - 1] == u'_'))
            --end;
        return end;
    };
    // A score not given, where an item of its scale has no answer, is shown as a dash.
    if (caption.endsWith(u'—') && beforeFiller(caption.size() - 1) > 0)
        return caption.left(beforeFiller(caption.size() - 1)) + QStringLiteral(": не подсчитан, нет ответа");
    qsizetype digits = caption.size();
    while (digits > 0 && caption[digits - 1].isDigit())
        --digits;
    const qsizetype titleEnd = beforeFiller(digits);
    if (digits < caption.size() && titleEnd > 0 && titleEnd < digits)  // a title, filler, a score
        return caption.left(titleEnd) + QStringLiteral(": ") + caption.mid(digits);
    return caption.left(beforeFiller(caption.size()));
}

}  // namespace tul::ui
