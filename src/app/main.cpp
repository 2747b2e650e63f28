#include "ui/about.h"
#include "ui/artwork.h"
#include "ui/tul.h"

#include <QApplication>

#include <memory>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    application.setWindowIcon(tul::ui::ApplicationIcon());

    // The application owns both windows for the whole run; the first one created is the main window.
    auto mainWindow = std::make_unique<tul::ui::TtulForm>();
    auto aboutWindow = std::make_unique<tul::ui::TAboutBox>();

    mainWindow->show();
    return QApplication::exec();
}
