// The floor that tul's start-up is measured against: the least a Qt Widgets program with a
// main window does before its first frame. An empty main window with a menu bar of two menus,
// the same client size as tul's main window, the toolkit's default font and style.

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QMainWindow window;
    window.menuBar()->addMenu(QStringLiteral("Тест"));
    window.menuBar()->addMenu(QStringLiteral("?"));
    window.resize(446, 246);  // tul's 450 x 250 outer size less the offscreen platform's frame
    window.show();
    return QApplication::exec();
}
