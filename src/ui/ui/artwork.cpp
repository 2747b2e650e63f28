#include "ui/artwork.h"

#include <QColor>
#include <QIconEngine>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <QSize>
#include <QString>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <span>
#include <string_view>

namespace tul::ui {

namespace {

// ---- The icon ---------------------------------------------------------------------
// One design at every size: the word "ТУЛ" in raised grey letters, lit from the top left,
// with a drop shadow below and to the right so that they also stand out on white. At 16 and
// 32 pixels the letters are drawn pixel by pixel: a font or an outline rendered that small
// looks ragged without antialiasing and would need more than 16 colours with it. From 48
// pixels up they are drawn from their outlines, every straight edge on a whole pixel.

// '#' is lettering, '.' is ground. The shading is worked out from the mask below.
using IconMask = std::span<const std::string_view>;

constexpr std::array<std::string_view, 32> IconMask32 = {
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

// Half the size: strokes two pixels wide, one pixel between the letters.
constexpr std::array<std::string_view, 16> IconMask16 = {
    "................", "................", "................", "####.##.##.#####",
    "####.##.##.#####", ".##..##.##.##.##", ".##..##.##.##.##", ".##...####.##.##",
    ".##....###.##.##", ".##.....##.##.##", ".##.....##.##.##", ".##..#####.##.##",
    ".##..####..##.##", "................", "................", "................",
};

// Colour table indices. The table is filled up to 16 entries with further greys so that
// the small icons are plain 16-colour images.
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

bool IsInk(IconMask mask, int x, int y)
{
    const auto size = static_cast<int>(mask.size());
    return x >= 0 && y >= 0 && x < size && y < size && mask[y][x] == '#';
}

// Raised letters lit from the top left: lit edges light, far edges dark, a one-pixel drop
// shadow below and to the right, except in a gap one pixel wide, which it would close.
uchar IconPixel(IconMask mask, int x, int y)
{
    if (!IsInk(mask, x, y)) {
        const bool gap =
            (IsInk(mask, x - 1, y) && IsInk(mask, x + 1, y)) || (IsInk(mask, x, y - 1) && IsInk(mask, x, y + 1));
        return IsInk(mask, x - 1, y - 1) && !gap ? Shadow : Ground;
    }
    if (!IsInk(mask, x, y - 1) || !IsInk(mask, x - 1, y))
        return Highlight;
    if (!IsInk(mask, x, y + 1) || !IsInk(mask, x + 1, y))
        return Shade;
    return Face;
}

QImage PixelIcon(IconMask mask)
{
    const auto size = static_cast<int>(mask.size());
    QImage image(size, size, QImage::Format_Indexed8);
    image.setColorTable(IconColourTable());
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            image.setPixel(x, y, IconPixel(mask, x, y));
    return image;
}

// The letters of the 32-pixel mask as outlines, in its units (32 across, y down), scaled to
// `scale` pixels a unit. Every coordinate is rounded to a whole pixel after scaling, so that
// straight edges stay sharp also where a unit is not a whole number of pixels.
class IconOutline {
public:
    explicit IconOutline(double scale) : scale_(scale) { path_.setFillRule(Qt::WindingFill); }

    void Rect(double left, double top, double right, double bottom)
    {
        path_.addRect(QRectF(QPointF(At(left), At(top)), QPointF(At(right), At(bottom))));
    }

    void Polygon(std::initializer_list<QPointF> corners)
    {
        QPolygonF polygon;
        for (const QPointF& corner : corners)
            polygon << QPointF(At(corner.x()), At(corner.y()));
        path_.addPolygon(polygon);
        path_.closeSubpath();
    }

    // A quarter of a ring about (x, y) between the radii `inner` and `outer`, from the angle
    // `from` a quarter turn on in the direction of `sweep` (degrees, counter-clockwise on screen).
    void QuarterRing(double x, double y, double inner, double outer, double from, double sweep)
    {
        const QRectF out(QPointF(At(x - outer), At(y - outer)), QPointF(At(x + outer), At(y + outer)));
        const QRectF in(QPointF(At(x - inner), At(y - inner)), QPointF(At(x + inner), At(y + inner)));
        QPainterPath ring;
        ring.arcMoveTo(out, from);
        ring.arcTo(out, from, sweep);
        ring.arcTo(in, from + sweep, -sweep);
        ring.closeSubpath();
        path_.addPath(ring);
    }

    QPainterPath Path() const { return path_.simplified(); }

private:
    double At(double units) const { return std::round(units * scale_); }

    double scale_;
    QPainterPath path_;
};

QPainterPath IconLettering(double scale)
{
    IconOutline letters(scale);
    // Т
    letters.Rect(0, 6, 9, 9);
    letters.Rect(3, 9, 6, 26);
    // У: the left arm curves into the right stroke, which turns left into a tail at the foot.
    letters.Rect(11, 6, 14, 11);
    letters.QuarterRing(17, 11, 3, 6, 180, 90);
    letters.Rect(17, 6, 20, 20);
    letters.QuarterRing(14, 20, 3, 6, 0, -90);
    letters.Rect(11, 23, 14, 26);
    // Л: the left leg leans outwards towards the baseline.
    letters.Rect(24, 6, 32, 9);
    letters.Polygon({{24, 8}, {27, 8}, {27, 17}, {25, 26}, {22, 26}, {24, 17}});
    letters.Rect(29, 9, 32, 26);
    return letters.Path();
}

// The shading of IconPixel for outlines: `unit` is the width of one pixel of the 32-pixel icon.
QImage OutlineIcon(int size)
{
    const double scale = size / 32.0;
    const double unit = std::max(1.0, std::round(scale));
    const QPainterPath ink = IconLettering(scale);
    const auto moved = [&ink](double dx, double dy) { return ink.translated(dx, dy); };
    // Where the pixel to the right and the one below are ink too: neither edge is near.
    const QPainterPath face = ink.intersected(moved(-unit, 0)).intersected(moved(0, -unit));
    // Where the pixel to the left or the one above is ground: the lit edges.
    const QPainterPath lit = ink.subtracted(moved(unit, 0).intersected(moved(0, unit)));

    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QList<QRgb> colours = IconColourTable();
    // Each layer over the one before, so that no seam between two shades lets the ground through.
    painter.fillPath(moved(unit, unit), QColor(colours[Shadow]));
    painter.fillPath(ink, QColor(colours[Shade]));
    painter.fillPath(face, QColor(colours[Face]));
    painter.fillPath(lit, QColor(colours[Highlight]));
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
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

QImage ApplicationIconImage(int size)
{
    switch (size) {
    case 16: return PixelIcon(IconMask16);
    case 32: return PixelIcon(IconMask32);
    case 48:
    case 64:
    case 128:
    case 256: return OutlineIcon(size);
    default: return {};
    }
}

namespace {

// The compiled-in pictures, read the first time anything is asked of the icon, and from then on
// that icon in every respect. A window system that shows no icon (the offscreen platform) never
// has them read, nor the toolkit's list of image formats loaded to read them; X reads them once,
// when it makes the window.
class CompiledInIconEngine final : public QIconEngine {
public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        Read().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Read().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return Read().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Read().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return Read().availableSizes(mode, state);
    }
    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("tul.CompiledInIconEngine"); }
    QIconEngine* clone() const override { return new CompiledInIconEngine(*this); }

private:
    const QIcon& Read()
    {
        if (icon_.isNull())
            for (const int size : WindowIconSizes)
                icon_.addFile(QStringLiteral(":/tul/window-icon/%1.png").arg(size), QSize(size, size));
        return icon_;
    }

    QIcon icon_;
};

}  // namespace

QIcon ApplicationIcon() { return QIcon(new CompiledInIconEngine); }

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
