#include "ui/artwork.h"

#include <QColor>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <QTransform>

#include <array>
#include <string_view>

namespace tul::ui {

namespace {

// ---- The icon ---------------------------------------------------------------------
// Drawn pixel by pixel: at 32 x 32 a font rendered without antialiasing looks ragged,
// and with antialiasing it would need more than 16 colours.

constexpr int IconSize = 32;

// '#' is lettering, '.' is ground. The shading is worked out from this mask below.
constexpr std::array<std::string_view, IconSize> IconMask = {
    "................................", "................................", "................................",
    "................................", "................................", "................................",
    "#########..###...###....########", "#########..###...###....########", "#########..###...###....########",
    "...###.....###...###....###..###", "...###.....###...###....###..###", "...###.....###...###....###..###",
    "...###.....###...###....###..###", "...###.....###...###....###..###", "...###.....####.####....###..###",
    "...###......########....###..###", "...###.......#######....###..###", "...###...........###....###..###",
    "...###...........###....###..###", "...###...........###...###...###", "...###...........###...###...###",
    "...###...........###...###...###", "...###...........###..###....###", "...###.....########...###....###",
    "...###.....########...###....###", "...###.....#######....###....###", "................................",
    "................................", "................................", "................................",
    "................................", "................................",
};

// Colour table indices. The table is filled up to 16 entries with further greys so that
// the icon is a plain 16-colour image.
enum IconColour : uchar { Ground, Highlight, Face, Shade, Shadow, IconColourCount };

QList<QRgb> IconColourTable()
{
    QList<QRgb> table(16);
    table[Ground] = qRgba(0, 0, 0, 0);
    table[Highlight] = qRgb(232, 232, 232);
    table[Face] = qRgb(176, 176, 176);
    table[Shade] = qRgb(112, 112, 112);
    table[Shadow] = qRgb(64, 64, 64);
    for (int i = IconColourCount; i < table.size(); ++i) {
        const int level = 16 * (i - IconColourCount);
        table[i] = qRgb(level, level, level);
    }
    return table;
}

bool IsInk(int x, int y) { return x >= 0 && y >= 0 && x < IconSize && y < IconSize && IconMask[y][x] == '#'; }

// Raised letters lit from the top left: lit edges light, far edges dark, a one-pixel
// drop shadow below and to the right so that the letters also stand out on white.
uchar IconPixel(int x, int y)
{
    if (!IsInk(x, y))
        return IsInk(x - 1, y - 1) ? Shadow : Ground;
    if (!IsInk(x, y - 1) || !IsInk(x - 1, y))
        return Highlight;
    if (!IsInk(x, y + 1) || !IsInk(x + 1, y))
        return Shade;
    return Face;
}

// ---- The logo ---------------------------------------------------------------------
// The letters are our own polygons in a unit box 100 high (y down from the top of the
// capitals to the baseline), so the logo depends on no installed font.

constexpr double CapHeight = 100;
constexpr double LetterGap = 12;

struct Glyph {
    double width;
    QPolygonF outline;
};

Glyph LetterTe()
{
    return {76, QPolygonF({{0, 0}, {76, 0}, {76, 20}, {48, 20}, {48, 100}, {28, 100}, {28, 20}, {0, 20}})};
}

// A short arm from the top left meets the long stroke that runs from the top right
// down to the baseline on the left.
Glyph LetterU()
{
    return {80, QPolygonF({{0, 0}, {23, 0}, {41.3, 33.3}, {57, 0}, {80, 0}, {33, 100}, {10, 100}, {30.7, 55.9}})};
}

// The left leg leans outwards towards the baseline.
Glyph LetterEl()
{
    return {80, QPolygonF({{22, 0}, {80, 0}, {80, 100}, {60, 100}, {60, 20}, {39.6, 20}, {22, 100}, {0, 100}})};
}

QPainterPath Word(double& length)
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    double x = 0;
    for (const Glyph& glyph : {LetterTe(), LetterU(), LetterEl()}) {
        path.addPolygon(glyph.outline.translated(x, 0));
        path.closeSubpath();
        x += glyph.width + LetterGap;
    }
    length = x - LetterGap;
    return path;
}

constexpr int LogoWidth = 45;
constexpr int LogoHeight = 143;
// The about window stretches the picture to 49 x 121: letter heights grow by 49/45 and
// the run of the word shrinks by 121/143. The letters are drawn that much wider here so
// that they look right where they are seen.
constexpr double ShownWidth = 49;
constexpr double ShownHeight = 121;
constexpr double WordAspect = (ShownWidth / LogoWidth) / (ShownHeight / LogoHeight);
constexpr double LetterPixels = 31;  // height of the capitals, across the picture

}  // namespace

QImage ApplicationIconImage()
{
    QImage image(IconSize, IconSize, QImage::Format_Indexed8);
    image.setColorTable(IconColourTable());
    for (int y = 0; y < IconSize; ++y)
        for (int x = 0; x < IconSize; ++x)
            image.setPixel(x, y, IconPixel(x, y));
    return image;
}

QIcon ApplicationIcon() { return QIcon(QPixmap::fromImage(ApplicationIconImage())); }

QImage AboutLogoImage()
{
    QImage image(LogoWidth, LogoHeight, QImage::Format_RGB888);
    image.fill(QColor(192, 192, 192));

    double length = 0;
    const QPainterPath word = Word(length);

    // Design units to pixels, turned a quarter left: the word's start is at the bottom,
    // the tops of the letters face left.
    const double across = LetterPixels / CapHeight;
    const double along = across * WordAspect;
    const double left = (LogoWidth - CapHeight * across) / 2;
    const double bottom = LogoHeight - (LogoHeight - length * along) / 2;
    const QTransform toImage(0, -along, across, 0, left, bottom);
    const QPainterPath letters = toImage.map(word);

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(120, 120, 120));
    painter.drawPath(letters.translated(1.5, 1.5));

    // Lighter at the tops of the letters, deeper at the baseline.
    QLinearGradient fill(left, 0, left + CapHeight * across, 0);
    fill.setColorAt(0, QColor(40, 80, 255));
    fill.setColorAt(1, QColor(0, 0, 184));
    QPen outline(QColor(0, 0, 72), 1.6);
    outline.setJoinStyle(Qt::MiterJoin);
    painter.setPen(outline);
    painter.setBrush(fill);
    painter.drawPath(letters);
    return image;
}

}  // namespace tul::ui
