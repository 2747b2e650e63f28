#include "platform/startup.h"
#include "ui/about.h"
#include "ui/artwork.h"
#include "ui/tul.h"

#include <QApplication>

#include <memory>

int main(int argc, char* argv[])
{
    // Ends the process with a one-line message where there is no display.
    const std::unique_ptr<QApplication> application = tul::platform::StartApplication(argc, argv);
    QApplication::setWindowIcon(tul::ui::ApplicationIcon());

    // The application owns both windows for the whole run; the first one created is the main window.
    auto mainWindow = std::make_unique<tul::ui::TtulForm>();
    auto aboutWindow = std::make_unique<tul::ui::TAboutBox>();

    mainWindow->show();
    return QApplication::exec();
}
