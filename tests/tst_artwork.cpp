// The application icon and the about window's logo.
#include "ui/artwork.h"

#include <QRect>
#include <QtTest>

namespace {

const QRgb Silver = qRgb(192, 192, 192);

bool IsFillBlue(QRgb c) { return qBlue(c) >= 160 && qRed(c) <= 96 && qGreen(c) <= 112; }

// Much darker than the fill and still blue rather than grey: the letters' outline.
bool IsOutline(QRgb c) { return qBlue(c) <= 120 && qBlue(c) > qRed(c) + 24 && qRed(c) <= 48 && qGreen(c) <= 48; }

QRect InkedExtent(const QImage& image, QRgb ground)
{
    QRect extent;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != ground)
                extent |= QRect(x, y, 1, 1);
    return extent;
}

}  // namespace

class tst_Artwork : public QObject {
    Q_OBJECT

private slots:
    void iconIsThirtyTwoSquareInSixteenColours();
    void iconIsGreyLetteringOnTransparentGround();
    void iconMatchesThePackagedPng();
    void applicationIconOffersTheImage();
    void logoIsA24BitPictureOnASilverField();
    void logoLetteringIsBlueAndOutlined();
    void logoWordRunsAlongTheHeight();
};

void tst_Artwork::iconIsThirtyTwoSquareInSixteenColours()
{
    const QImage icon = tul::ui::ApplicationIconImage();
    QCOMPARE(icon.size(), QSize(32, 32));
    QCOMPARE(icon.format(), QImage::Format_Indexed8);
    QVERIFY2(icon.colorCount() <= 16, qPrintable(QString::number(icon.colorCount())));
}

void tst_Artwork::iconIsGreyLetteringOnTransparentGround()
{
    const QImage icon = tul::ui::ApplicationIconImage();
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

void tst_Artwork::iconMatchesThePackagedPng()
{
    const QString path = QStringLiteral(TUL_PACKAGING_DIR "/tul.png");
    const QImage packaged(path);
    QVERIFY2(!packaged.isNull(), qPrintable(path));
    QCOMPARE(packaged.convertToFormat(QImage::Format_ARGB32),
             tul::ui::ApplicationIconImage().convertToFormat(QImage::Format_ARGB32));
}

void tst_Artwork::applicationIconOffersTheImage()
{
    const QIcon icon = tul::ui::ApplicationIcon();
    QCOMPARE(icon.availableSizes(), QList<QSize>{QSize(32, 32)});
    QCOMPARE(icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32),
             tul::ui::ApplicationIconImage().convertToFormat(QImage::Format_ARGB32));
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
