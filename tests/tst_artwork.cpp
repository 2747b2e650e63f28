// The application icon and the about window's logo.
#include "ui/artwork.h"

#include <QFile>
#include <QRect>
#include <QtEndian>
#include <QtTest>

#include <algorithm>
#include <cstdlib>

namespace {

const QRgb Silver = qRgb(192, 192, 192);

bool IsFillBlue(QRgb c) { return qBlue(c) >= 160 && qRed(c) <= 96 && qGreen(c) <= 112; }

// Much darker than the fill and still blue rather than grey: the letters' outline.
bool IsOutline(QRgb c) { return qBlue(c) <= 120 && qBlue(c) > qRed(c) + 24 && qRed(c) <= 48 && qGreen(c) <= 48; }

// The share of each cell of a grid laid over the icon that its letters cover: opaque pixels
// lighter than the drop shadow (grey 64; the darkest shade of the letters is 112). Icons of
// any size can so be set side by side.
QList<double> LetterCoverage(const QImage& image, int grid)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    const double cell = static_cast<double>(argb.width()) / grid;
    QList<double> coverage(static_cast<qsizetype>(grid) * grid, 0.0);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x) {
            const int gx = static_cast<int>(x / cell);
            const int gy = static_cast<int>(y / cell);
            const QRgb c = argb.pixel(x, y);
            if (qAlpha(c) >= 128 && qGreen(c) > 88)
                coverage[gy * grid + gx] += 1.0 / (cell * cell);
        }
    return coverage;
}

QString SizeName(int size) { return QStringLiteral("%1 x %1").arg(size); }

QRect InkedExtent(const QImage& image, QRgb ground)
{
    QRect extent;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != ground)
                extent |= QRect(x, y, 1, 1);
    return extent;
}

// Pictures drawn at build time on one machine and committed (the theme's PNGs, the Windows
// icon) against the same drawing on this one. Qt's raster engine takes a different code path on
// processors with other vector instructions, and its antialiasing then rounds an edge pixel the
// other way: a channel may differ by one step, never more. Empty when the two are alike.
QString DifferenceBeyondRounding(const QImage& committed, const QImage& drawn)
{
    const QImage a = committed.convertToFormat(QImage::Format_ARGB32);
    const QImage b = drawn.convertToFormat(QImage::Format_ARGB32);
    if (a.size() != b.size())
        return QStringLiteral("sizes %1x%2 and %3x%4").arg(a.width()).arg(a.height()).arg(b.width()).arg(b.height());
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            const int step = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                       std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
            if (step > 1)
                return QStringLiteral("pixel %1,%2 is #%3 committed and #%4 drawn")
                    .arg(x)
                    .arg(y)
                    .arg(p, 8, 16, QLatin1Char('0'))
                    .arg(q, 8, 16, QLatin1Char('0'));
        }
    return {};
}

}  // namespace

class tst_Artwork : public QObject {
    Q_OBJECT

private slots:
    void iconIsThirtyTwoSquareInSixteenColours();
    void iconIsGreyLetteringOnTransparentGround();
    void themeIconIsGreyOnTransparentGround_data();
    void themeIconIsGreyOnTransparentGround();
    void themeIconIsTheSameDesignAtEverySize_data();
    void themeIconIsTheSameDesignAtEverySize();
    void largeIconIsDrawnNotScaledUp_data();
    void largeIconIsDrawnNotScaledUp();
    void themeIconMatchesThePackagedPng_data();
    void themeIconMatchesThePackagedPng();
    void windowsIconHoldsEverySizeAsDrawn();
    void noIconAtOtherSizes();
    void windowIconIsTheDrawnIconAtEachWindowSize_data();
    void windowIconIsTheDrawnIconAtEachWindowSize();
    void logoIsA24BitPictureOnASilverField();
    void logoLetteringIsBlueAndOutlined();
    void logoWordRunsAlongTheHeight();
};

void tst_Artwork::iconIsThirtyTwoSquareInSixteenColours()
{
    const QImage icon = tul::ui::ApplicationIconImage(32);
    QCOMPARE(icon.size(), QSize(32, 32));
    QCOMPARE(icon.format(), QImage::Format_Indexed8);
    QVERIFY2(icon.colorCount() <= 16, qPrintable(QString::number(icon.colorCount())));
}

void tst_Artwork::iconIsGreyLetteringOnTransparentGround()
{
    const QImage icon = tul::ui::ApplicationIconImage(32);
    int transparent = 0;
    int opaque = 0;
    QSet<QRgb> greys;
    for (int y = 0; y < icon.height(); ++y) {
        for (int x = 0; x < icon.width(); ++x) {
            const QRgb c = icon.pixel(x, y);
            if (qAlpha(c) == 0) {
                ++transparent;
                continue;
            }
            const QString where = QStringLiteral("pixel %1, %2").arg(x).arg(y);
            QVERIFY2(qAlpha(c) == 255, qPrintable(where));
            QVERIFY2(qRed(c) == qGreen(c) && qGreen(c) == qBlue(c), qPrintable(where));
            QVERIFY2(qRed(c) > 0 && qRed(c) < 255, qPrintable(where));
            ++opaque;
            greys.insert(c);
        }
    }
    QVERIFY(transparent > 0);
    // The lettering is bold enough to read at this size, and leaves ground around it.
    QVERIFY2(opaque >= 32 * 32 / 5 && opaque <= 32 * 32 * 3 / 5, qPrintable(QString::number(opaque)));
    QVERIFY2(greys.size() >= 3, qPrintable(QString::number(greys.size())));
}

void tst_Artwork::themeIconIsGreyOnTransparentGround_data()
{
    QTest::addColumn<int>("size");
    for (const int size : tul::ui::ApplicationIconSizes)
        QTest::addRow("%s", qPrintable(SizeName(size))) << size;
}

void tst_Artwork::themeIconIsGreyOnTransparentGround()
{
    QFETCH(int, size);
    const QImage icon = tul::ui::ApplicationIconImage(size).convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(icon.size(), QSize(size, size));
    int clear = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const QRgb c = icon.pixel(x, y);
            clear += qAlpha(c) == 0;
            if (qAlpha(c) != 0 && (qRed(c) != qGreen(c) || qGreen(c) != qBlue(c)))
                QFAIL(qPrintable(QStringLiteral("pixel %1, %2 is not grey: %3").arg(x).arg(y).arg(c, 8, 16)));
        }
    // Rows above and below the lettering stay clear.
    QVERIFY2(clear >= size * size / 3, qPrintable(QString::number(clear)));
}

// Every size shows the letters where the 32 x 32 icon has them. Both laid over one 16 x 16
// grid, the share of each cell that the letters cover (not their shadow) agrees: the soft
// overlap is at least 80 % (the 32 x 32 icon and its own mirror image reach 54 %).
void tst_Artwork::themeIconIsTheSameDesignAtEverySize_data()
{
    QTest::addColumn<int>("size");
    for (const int size : tul::ui::ApplicationIconSizes)
        if (size != 32)
            QTest::addRow("%s", qPrintable(SizeName(size))) << size;
}

void tst_Artwork::themeIconIsTheSameDesignAtEverySize()
{
    QFETCH(int, size);
    constexpr int Grid = 16;
    const QList<double> reference = LetterCoverage(tul::ui::ApplicationIconImage(32), Grid);
    const QList<double> icon = LetterCoverage(tul::ui::ApplicationIconImage(size), Grid);
    double common = 0;
    double total = 0;
    for (qsizetype i = 0; i < reference.size(); ++i) {
        common += 2 * std::min(reference[i], icon[i]);
        total += reference[i] + icon[i];
    }
    const double overlap = total > 0 ? common / total : 0;
    qInfo("%s: the letters overlap those of the 32 x 32 icon by %.1f %%", qPrintable(SizeName(size)), 100 * overlap);
    QVERIFY2(overlap >= 0.8, qPrintable(QString::number(overlap)));
}

// A picture scaled up from 32 x 32 is either blocky (nearest pixel: whole blocks of one colour,
// no edge in between) or blurred (smooth scaling: every edge a soft band several pixels wide).
// A drawn one has its straight edges on whole pixels and softens only its slanted and curved
// edges, by one pixel.
void tst_Artwork::largeIconIsDrawnNotScaledUp_data()
{
    QTest::addColumn<int>("size");
    for (const int size : tul::ui::ApplicationIconSizes)
        if (size > 32)
            QTest::addRow("%s", qPrintable(SizeName(size))) << size;
}

void tst_Artwork::largeIconIsDrawnNotScaledUp()
{
    QFETCH(int, size);
    const QImage icon = tul::ui::ApplicationIconImage(size).convertToFormat(QImage::Format_ARGB32);
    int opaque = 0;
    int partial = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const int alpha = qAlpha(icon.pixel(x, y));
            opaque += alpha == 255;
            partial += alpha != 0 && alpha != 255;
        }
    // The slanted leg of "Л" and the curves of "У" come out smooth...
    QVERIFY2(partial > 0, "no antialiased edge at all");
    // ...along an edge about one pixel wide. The slanted and curved edges, with those of their
    // shadow, run about two and a half widths of the icon; straight edges stay hard, also at
    // 48 x 48, where a pixel of the 32 x 32 design is one and a half.
    const int edgeBudget = size * 5 / 2;
    qInfo("%s: %d opaque, %d partly transparent pixels (at most %d)", qPrintable(SizeName(size)), opaque, partial,
          edgeBudget);
    QVERIFY2(partial <= edgeBudget, qPrintable(QStringLiteral("%1 > %2").arg(partial).arg(edgeBudget)));

    // Not blocks of the 32 x 32 pixels: some pixels differ from the 32 x 32 pixel they stand in.
    const QImage small = tul::ui::ApplicationIconImage(32).convertToFormat(QImage::Format_ARGB32);
    int unlike = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            unlike += icon.pixel(x, y) != small.pixel(x * 32 / size, y * 32 / size);
    QVERIFY2(unlike >= size * size / 50, qPrintable(QString::number(unlike)));
}

void tst_Artwork::themeIconMatchesThePackagedPng_data()
{
    QTest::addColumn<int>("size");
    for (const int size : tul::ui::ApplicationIconSizes)
        QTest::addRow("%s", qPrintable(SizeName(size))) << size;
}

void tst_Artwork::themeIconMatchesThePackagedPng()
{
    QFETCH(int, size);
    const QString path = QStringLiteral(TUL_PACKAGING_DIR "/icons/hicolor/%1x%1/apps/org.example.tul.png").arg(size);
    const QImage packaged(path);
    QVERIFY2(!packaged.isNull(), qPrintable(path));
    const QString difference = DifferenceBeyondRounding(packaged, tul::ui::ApplicationIconImage(size));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

// packaging/windows/tul.ico, the icon of tul.exe and its shortcuts, read entry by entry as
// Windows reads it: a header, one 16-byte entry per image (256 written as 0), PNG images.
void tst_Artwork::windowsIconHoldsEverySizeAsDrawn()
{
    QFile file(QStringLiteral(TUL_PACKAGING_DIR "/windows/tul.ico"));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    const QByteArray ico = file.readAll();
    const auto u16 = [&](qsizetype at) { return qFromLittleEndian<quint16>(ico.constData() + at); };
    const auto u32 = [&](qsizetype at) { return qFromLittleEndian<quint32>(ico.constData() + at); };
    QVERIFY(ico.size() >= 6);
    QCOMPARE(u16(0), quint16(0));
    QCOMPARE(u16(2), quint16(1));  // an icon, not a cursor
    const int count = u16(4);
    QCOMPARE(count, int(tul::ui::ApplicationIconSizes.size()));
    QVERIFY(ico.size() >= 6 + 16 * count);
    qsizetype end = 6 + 16 * count;  // the images follow the entries, one after another
    for (int i = 0; i < count; ++i) {
        const int size = tul::ui::ApplicationIconSizes[static_cast<std::size_t>(i)];
        const qsizetype entry = 6 + 16 * i;
        const int width = static_cast<unsigned char>(ico[entry]);
        const int height = static_cast<unsigned char>(ico[entry + 1]);
        QCOMPARE(width == 0 ? 256 : width, size);
        QCOMPARE(height == 0 ? 256 : height, size);
        const qsizetype length = u32(entry + 8);
        const qsizetype offset = u32(entry + 12);
        QCOMPARE(offset, end);
        QVERIFY(offset + length <= ico.size());
        end = offset + length;
        const QImage image = QImage::fromData(ico.mid(offset, length), "PNG");
        QVERIFY2(!image.isNull(), qPrintable(SizeName(size)));
        const QString difference = DifferenceBeyondRounding(image, tul::ui::ApplicationIconImage(size));
        QVERIFY2(difference.isEmpty(), qPrintable(SizeName(size) + QStringLiteral(": ") + difference));
    }
    QCOMPARE(end, ico.size());
}

void tst_Artwork::noIconAtOtherSizes()
{
    for (const int size : {0, 24, 31, 33, 512})
        QVERIFY2(tul::ui::ApplicationIconImage(size).isNull(), qPrintable(QString::number(size)));
}

// What the window system is handed: the pictures compiled into the program, each the drawn icon
// to the pixel, and no other size.
void tst_Artwork::windowIconIsTheDrawnIconAtEachWindowSize_data()
{
    QTest::addColumn<int>("size");
    for (const int size : tul::ui::WindowIconSizes)
        QTest::addRow("%s", qPrintable(SizeName(size))) << size;
}

void tst_Artwork::windowIconIsTheDrawnIconAtEachWindowSize()
{
    QFETCH(int, size);
    const QIcon icon = tul::ui::ApplicationIcon();
    QList<QSize> sizes;
    for (const int each : tul::ui::WindowIconSizes)
        sizes << QSize(each, each);
    QCOMPARE(icon.availableSizes(), sizes);
    const QPixmap pixmap = icon.pixmap(size, size);
    QCOMPARE(pixmap.size(), QSize(size, size));
    QCOMPARE(pixmap.toImage().convertToFormat(QImage::Format_ARGB32),
             tul::ui::ApplicationIconImage(size).convertToFormat(QImage::Format_ARGB32));
}

void tst_Artwork::logoIsA24BitPictureOnASilverField()
{
    const QImage logo = tul::ui::AboutLogoImage();
    QCOMPARE(logo.size(), QSize(45, 143));
    QCOMPARE(logo.format(), QImage::Format_RGB888);
    QCOMPARE(logo.depth(), 24);
    // Nothing touches the border: the lettering is not clipped.
    for (int x = 0; x < logo.width(); ++x) {
        QCOMPARE(logo.pixel(x, 0), Silver);
        QCOMPARE(logo.pixel(x, logo.height() - 1), Silver);
    }
    for (int y = 0; y < logo.height(); ++y) {
        QCOMPARE(logo.pixel(0, y), Silver);
        QCOMPARE(logo.pixel(logo.width() - 1, y), Silver);
    }
}

void tst_Artwork::logoLetteringIsBlueAndOutlined()
{
    const QImage logo = tul::ui::AboutLogoImage();
    int blue = 0;
    int outline = 0;
    for (int y = 1; y < logo.height() - 1; ++y) {
        for (int x = 1; x < logo.width() - 1; ++x) {
            const QRgb c = logo.pixel(x, y);
            outline += IsOutline(c);
            if (!IsFillBlue(c))
                continue;
            ++blue;
            // The fill never meets the field directly: the outline lies between.
            const QString where = QStringLiteral("pixel %1, %2").arg(x).arg(y);
            QVERIFY2(logo.pixel(x - 1, y) != Silver && logo.pixel(x + 1, y) != Silver &&
                         logo.pixel(x, y - 1) != Silver && logo.pixel(x, y + 1) != Silver,
                     qPrintable(where));
        }
    }
    QVERIFY2(blue >= 400, qPrintable(QString::number(blue)));
    QVERIFY2(outline >= 100, qPrintable(QString::number(outline)));
}

void tst_Artwork::logoWordRunsAlongTheHeight()
{
    const QRect extent = InkedExtent(tul::ui::AboutLogoImage(), Silver);
    QVERIFY(!extent.isEmpty());
    QVERIFY2(extent.height() > 2 * extent.width(),
             qPrintable(QStringLiteral("%1 x %2").arg(extent.width()).arg(extent.height())));
    // Letters fill most of the width, so they stay readable when the window shows the picture.
    QVERIFY2(extent.width() >= 45 / 2, qPrintable(QString::number(extent.width())));
}

QTEST_MAIN(tst_Artwork)
#include "tst_artwork.moc"
