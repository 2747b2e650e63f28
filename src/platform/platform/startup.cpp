#include "platform/startup.h"

#include "platform/application.h"
#include "platform/reserve.h"

#include <QByteArray>
#include <QEvent>
#include <QLibraryInfo>
#include <QList>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

namespace tul::platform {

namespace {

struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};

// While the application object is being created, the toolkit's messages are held back here:
// they are passed on once it has been created, or replaced by one line if it cannot be.
QList<HeldMessage>* heldMessages = nullptr;
QtMessageHandler handlerBefore = nullptr;

// Gives the held messages to the handler that was there before, in the order they came.
void PassOnHeld()
{
    qInstallMessageHandler(handlerBefore);
    for (const HeldMessage& message : *heldMessages) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
        // A fatal message is reported, not acted on: the caller decides how the process ends.
        qt_message_output(message.type == QtFatalMsg ? QtCriticalMsg : message.type, context, message.text);
    }
    heldMessages->clear();
}

bool MentionsDisplay(const HeldMessage& message)
{
    return message.category.startsWith("qt.qpa") && message.text.contains(u"display", Qt::CaseInsensitive);
}

// The one line for a start that failed for want of a display; empty where the failure had
// another cause.
QByteArray NoDisplayLine(const QList<HeldMessage>& messages)
{
    const QByteArray x11 = qgetenv("DISPLAY");
    const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
    if (x11.isEmpty() && wayland.isEmpty())
        return "tul: no display to show the window on: neither DISPLAY nor WAYLAND_DISPLAY is set";
    for (const HeldMessage& message : messages) {
        if (!MentionsDisplay(message))
            continue;
        const bool onWayland = x11.isEmpty() || qgetenv("QT_QPA_PLATFORM").startsWith("wayland");
        return onWayland ? "tul: cannot connect to the Wayland display \"" + wayland + '"'
                         : "tul: cannot connect to the display \"" + x11 + '"';
    }
    return {};
}

[[noreturn]] void FailStart(const HeldMessage& fatal)
{
    heldMessages->append(fatal);
    const QByteArray line = NoDisplayLine(*heldMessages);
    if (line.isEmpty())
        PassOnHeld();
    else
        std::fprintf(stderr, "%s\n", line.constData());
    std::fflush(stderr);
    // Nothing half-started is torn down: the toolkit would abort on its way.
    std::_Exit(1);
}

void HoldMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    HeldMessage message{type, QByteArray(context.category), text};
    if (type == QtFatalMsg)
        FailStart(message);
    heldMessages->append(std::move(message));
}

// Russian desktops name the standard button «ОК», in Cyrillic letters, where the toolkit's own
// translation keeps the Latin "OK". Installed after that translation, this one is asked first;
// for every other text it has nothing, and the toolkit's translation answers.
class ProgramToolkitTexts final : public QTranslator {
public:
    using QTranslator::QTranslator;

    [[nodiscard]] bool isEmpty() const override { return false; }

    [[nodiscard]] QString translate(const char* context, const char* sourceText, const char* /*disambiguation*/,
                                    int /*n*/) const override
    {
        if (qstrcmp(context, "QPlatformTheme") == 0 && qstrcmp(sourceText, "OK") == 0)
            return QStringLiteral("\u041E\u041A");
        return {};
    }
};

// Has the error box prepared once the first window is on the screen: the icon theme it loads
// from costs as much as a third of the start-up on X, and no box is needed before the user has
// seen a window. Prepared just after that first paint, it is ready long before memory or
// descriptors can run out under the running program.
class PrepareErrorBoxAfterFirstPaint : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !queued_) {
            queued_ = true;
            // Queued, it runs once the paint that is starting has been put on the screen.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    PrepareErrorBox();
                    deleteLater();
                },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool queued_ = false;
};

}  // namespace

void FollowScaleFactorAlone()
{
    if (qEnvironmentVariableIsEmpty("QT_SCALE_FACTOR"))
        return;
    if (!qEnvironmentVariableIsSet("QT_ENABLE_HIGHDPI_SCALING"))
        qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    // With the desktop's scale left out, the toolkit would size fonts given in points for the
    // desktop's dots per inch, on top of the factor.
    if (!qEnvironmentVariableIsSet("QT_FONT_DPI"))
        qputenv("QT_FONT_DPI", "96");
}

std::unique_ptr<QApplication> StartApplication(int& argc, char** argv)
{
    if (const std::string shortOf = ShortOfRoomToStart(); !shortOf.empty()) {
        std::fprintf(stderr, "%s\n", shortOf.c_str());
        std::fflush(stderr);
        std::_Exit(1);
    }
    FollowScaleFactorAlone();
    // The X plug-in hands a window's memory over as a descriptor from the X server, and where none
    // is free (an open-file limit lowered under the running program) its X connection breaks and
    // the program ends. Painted through the connection itself, a window needs no descriptor.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
    // Taken before the toolkit, which would otherwise use it up on its way to the first window.
    TakeReserve();
    QList<HeldMessage> held;
    heldMessages = &held;
    handlerBefore = qInstallMessageHandler(HoldMessage);
    auto application = std::make_unique<QApplication>(argc, argv);
    PassOnHeld();
    heldMessages = nullptr;
    LoadToolkitTranslation(*application);
    QCoreApplication::installTranslator(new ProgramToolkitTexts(application.get()));
    application->installEventFilter(new PrepareErrorBoxAfterFirstPaint(application.get()));
    return application;
}

QString ToolkitTranslations() { return QLibraryInfo::path(QLibraryInfo::TranslationsPath); }

bool LoadToolkitTranslation(QCoreApplication& application, const QString& directory)
{
    // A child of the application object, which deletes it.
    auto* translator = new QTranslator(&application);
    if (translator->load(QStringLiteral("qtbase_ru"), directory) && QCoreApplication::installTranslator(translator))
        return true;
    delete translator;
    return false;
}

}  // namespace tul::platform
