// Writes the application icon at each of its sizes into an icon theme's directory tree, and into
// a Windows icon file:
//     tul_export_icon packaging/icons/hicolor packaging/windows/tul.ico
// makes DIR/16x16/apps/org.example.tul.png and so on, and the .ico with every size in it. The
// pictures are drawn in code; the PNG files are what the desktop's icon theme shows, the .ico is
// what Windows shows for tul.exe and its shortcuts, and tst_artwork checks that they all agree.
#include "ui/artwork.h"

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QtEndian>

#include <cstdio>

namespace {

void Append16(QByteArray& out, quint16 value)
{
    const quint16 le = qToLittleEndian(value);
    out.append(reinterpret_cast<const char*>(&le), sizeof le);
}

void Append32(QByteArray& out, quint32 value)
{
    const quint32 le = qToLittleEndian(value);
    out.append(reinterpret_cast<const char*>(&le), sizeof le);
}

// An icon file whose images are PNG-compressed, one per size: a 6-byte header, a 16-byte entry
// per image (a width or height of 256 is written as 0), then the images.
QByteArray IconFile()
{
    QList<QByteArray> images;
    for (const int size : tul::ui::ApplicationIconSizes) {
        QByteArray png;
        QBuffer buffer(&png);
        if (!buffer.open(QIODevice::WriteOnly) || !tul::ui::ApplicationIconImage(size).save(&buffer, "PNG"))
            return {};
        images << png;
    }
    QByteArray out;
    Append16(out, 0);  // reserved
    Append16(out, 1);  // an icon, not a cursor
    Append16(out, static_cast<quint16>(images.size()));
    quint32 offset = 6 + 16 * static_cast<quint32>(images.size());
    for (qsizetype i = 0; i < images.size(); ++i) {
        const int size = tul::ui::ApplicationIconSizes[static_cast<std::size_t>(i)];
        out.append(static_cast<char>(size % 256));  // width
        out.append(static_cast<char>(size % 256));  // height
        out.append('\0');                           // no palette
        out.append('\0');                           // reserved
        Append16(out, 1);                           // colour planes
        Append16(out, 32);                          // bits per pixel
        Append32(out, static_cast<quint32>(images[i].size()));
        Append32(out, offset);
        offset += static_cast<quint32>(images[i].size());
    }
    for (const QByteArray& image : images)
        out += image;
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s ICON-THEME-DIRECTORY ICO-FILE\n", argv[0]);
        return 2;
    }
    const QDir theme(QString::fromLocal8Bit(argv[1]));
    for (const int size : tul::ui::ApplicationIconSizes) {
        const QString apps = QStringLiteral("%1x%1/apps").arg(size);
        const QString file = theme.filePath(apps + QStringLiteral("/org.example.tul.png"));
        if (!theme.mkpath(apps) || !tul::ui::ApplicationIconImage(size).save(file, "PNG")) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], qPrintable(file));
            return 1;
        }
    }
    const QByteArray ico = IconFile();
    QFile icoFile(QString::fromLocal8Bit(argv[2]));
    if (ico.isEmpty() || !icoFile.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        icoFile.write(ico) != ico.size() || !icoFile.flush()) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
        return 1;
    }
    return 0;
}
