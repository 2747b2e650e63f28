// Preloaded (LD_PRELOAD) into the real tul: as soon as its event loop runs, prints the names of
// the forms that exist then and ends the loop with exit code 3, a code the program never uses
// itself, so that a test can tell the loop's own code from a fixed one.

#include <QApplication>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

void EndTheEventLoopOnceItRuns()
{
    QTimer::singleShot(0, [] {
        QStringList names;
        for (const QWidget* window : QApplication::topLevelWidgets())
            if (window->inherits("tul::platform::Form"))
                names << window->objectName();
        names.sort();
        std::printf("%s\n", qPrintable(names.join(u' ')));
        std::fflush(stdout);
        QCoreApplication::exit(3);
    });
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(EndTheEventLoopOnceItRuns)
