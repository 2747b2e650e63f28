#include "platform/focus.h"
#include "platform/startup.h"
#include "ui/about.h"
#include "ui/artwork.h"
#include "ui/tul.h"

#include <QApplication>

#include <memory>

int main(int argc, char* argv[])
{
    // The program takes no arguments: the toolkit is given only the program's name, so that its
    // own options (-reverse, -style, -platform ...) do nothing. Its environment variables, such as
    // QT_QPA_PLATFORM and QT_SCALE_FACTOR, still work.
    static char fallbackName[] = "tul";
    char* toolkitArgv[] = {argc > 0 && argv[0] ? argv[0] : fallbackName, nullptr};
    int toolkitArgc = 1;
    // Ends the process with a one-line message where there is no display.
    const std::unique_ptr<QApplication> application = tul::platform::StartApplication(toolkitArgc, toolkitArgv);
    QApplication::setWindowIcon(tul::ui::ApplicationIcon());
    // From before the first window on, so that the first key already counts.
    tul::platform::InstallInputWatch();

    // The application owns both windows for the whole run; the first one created is the main window.
    auto mainWindow = std::make_unique<tul::ui::TtulForm>();
    auto aboutWindow = std::make_unique<tul::ui::TAboutBox>();

    mainWindow->show();
    return QApplication::exec();
}
