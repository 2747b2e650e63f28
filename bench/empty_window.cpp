// The floor that tul's start-up is measured against: the least a Qt Widgets program with a
// main window does before its first frame. An empty main window with a menu bar of two menus,
// the same client size as tul's main window, the toolkit's default font and style.
//
//   bench_empty_window [WIDTHxHEIGHT]
//
// The size is the window's client area, as tul's first frame has it on the same platform
// (446x246 unless given: tul's 450 x 250 outer size less the offscreen platform's frame).

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>

#include <cstdio>

int main(int argc, char* argv[])
{
    int width = 446;
    int height = 246;
    if (argc > 1 && std::sscanf(argv[1], "%dx%d", &width, &height) != 2) {
        std::fprintf(stderr, "usage: %s [WIDTHxHEIGHT]\n", argv[0]);
        return 2;
    }
    QApplication application(argc, argv);
    QMainWindow window;
    window.menuBar()->addMenu(QStringLiteral("Тест"));
    window.menuBar()->addMenu(QStringLiteral("?"));
    window.resize(width, height);
    window.show();
    return QApplication::exec();
}
