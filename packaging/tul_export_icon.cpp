// Writes the application icon at each of its sizes into an icon theme's directory tree:
//     tul_export_icon packaging/icons/hicolor
// makes DIR/16x16/apps/org.example.tul.png and so on. The pictures are drawn in code; the
// PNG files are what the desktop's icon theme shows, and tst_artwork checks that they agree.
#include "ui/artwork.h"

#include <QDir>
#include <QString>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s ICON-THEME-DIRECTORY\n", argv[0]);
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
    return 0;
}
