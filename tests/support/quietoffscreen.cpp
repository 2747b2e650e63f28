// Linked into every Qt Test program: keeps the offscreen platform's warning "This plugin does
// not support propagateSizeHints()" out of the output. The platform gives it each time a window's
// size limits change, which the program's windows do on every screen: hundreds of lines that
// say nothing about the test and bury the ones that do.
//
// Qt Test installs a message handler of its own when a program starts its tests and passes no
// message on to the one before. So the filter goes in front of whatever handler Qt Test has
// installed, at the first event the application delivers once it has (a window cannot change
// its size before some event has gone by), and passes every other message on to it. Before Qt
// Test starts logging and after it stops, the handler that was there at start-up is left alone.

#include <QCoreApplication>
#include <QObject>
#include <QString>

#include <atomic>
#include <cstdio>

namespace {

std::atomic<QtMessageHandler> atStartUp{nullptr};
std::atomic<QtMessageHandler> passOn{nullptr};

void DropPluginWarning(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && message == QLatin1String("This plugin does not support propagateSizeHints()"))
        return;
    if (const QtMessageHandler next = passOn.load())
        next(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

class FilterInstaller : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* /*event*/) override
    {
        const QtMessageHandler current = qInstallMessageHandler(DropPluginWarning);
        if (current == atStartUp.load())
            qInstallMessageHandler(current);  // Qt Test is not logging: nothing to filter for
        else if (current != DropPluginWarning)
            passOn.store(current);
        return false;
    }
};

void InstallFilterInstaller()
{
    const QtMessageHandler current = qInstallMessageHandler(nullptr);
    qInstallMessageHandler(current);
    atStartUp.store(current);
    QCoreApplication::instance()->installEventFilter(new FilterInstaller(QCoreApplication::instance()));
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallFilterInstaller)
