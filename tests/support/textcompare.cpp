/*
 * Finds where two texts part and builds a message showing just that stretch of each.
 * TextDifference strips the common head and tail, Excerpt cuts out what remains with some context,
 * and Visible makes characters that do not show readable. Equal texts give an empty string, which
 * the comparing macro takes as a pass.
 */
#include "textcompare.h"

#include <algorithm>

namespace tul::testsupport {

namespace {

constexpr qsizetype kContext = 24;      // characters shown on either side of the difference
constexpr qsizetype kLongestPart = 80;  // of a differing part, before it is cut

// Works on single UTF-16 units: a no-break space becomes <U+00A0> and a line feed <U+000A>.
QString Visible(QStringView text)
{
    QString shown;
    for (const QChar c : text) {
        if (c == u' ' || (c.isPrint() && !c.isSpace()))
            shown += c;
        else
            shown += QStringLiteral("<U+%1>").arg(QString::number(c.unicode(), 16).toUpper().rightJustified(4, u'0'));
    }
    return shown;
}

// "…before⟦part⟧after…", the part being what differs from the other text.
QString Excerpt(const QString& text, qsizetype start, qsizetype end)
{
    // Clamped to the text: a difference at 30 shows from 6 with a leading ellipsis, one at 10
    // shows from 0 without.
    const qsizetype from = std::max<qsizetype>(0, start - kContext);
    const qsizetype to = std::min(text.size(), end + kContext);
    QString excerpt = from > 0 ? QStringLiteral("…") : QString();
    excerpt += Visible(QStringView(text).mid(from, start - from));
    excerpt += u'⟦';
    if (end - start > kLongestPart)
        excerpt += Visible(QStringView(text).mid(start, kLongestPart)) + QStringLiteral("…");
    else
        excerpt += Visible(QStringView(text).mid(start, end - start));
    excerpt += u'⟧';
    excerpt += Visible(QStringView(text).mid(end, to - end));
    if (to < text.size())
        excerpt += QStringLiteral("…");
    return excerpt;
}

}  // namespace

QString TextDifference(const QString& actual, const QString& expected, const char* actualName, const char* expectedName)
{
    if (actual == expected)
        return {};
    const qsizetype shorter = std::min(actual.size(), expected.size());
    qsizetype start = 0;
    while (start < shorter && actual[start] == expected[start])
        ++start;
    // The common tail, not reaching back over the common head.
    qsizetype tail = 0;
    // For "aa" against "aaa" the head takes 2, so the tail may take none and the parts are "" and
    // "a". Without the limit the end would fall before the start.
    while (tail < shorter - start && actual[actual.size() - 1 - tail] == expected[expected.size() - 1 - tail])
        ++tail;
    const QString actualLabel = QStringLiteral("Actual (%1)").arg(QString::fromUtf8(actualName));
    const QString expectedLabel = QStringLiteral("Expected (%1)").arg(QString::fromUtf8(expectedName));
    const qsizetype width = std::max(actualLabel.size(), expectedLabel.size()) + 1;
    // The last four values go in through one arg call, so that a "%5" inside a compared text is
    // not taken for a placeholder.
    return QStringLiteral("Compared texts differ from character %1 on (lengths %2 and %3):\n   %4 %5\n   %6 %7")
        .arg(start + 1)
        .arg(actual.size())
        .arg(expected.size())
        .arg((actualLabel + u':').leftJustified(width), Excerpt(actual, start, actual.size() - tail),
             (expectedLabel + u':').leftJustified(width), Excerpt(expected, start, expected.size() - tail));
}

}  // namespace tul::testsupport
