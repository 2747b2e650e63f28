#include "platform/focus.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QPointer>
#include <QShortcut>
#include <QTextEdit>

namespace tul::platform {

namespace {

// Whether the user's last press was on the keyboard or with the mouse (or a finger). A focus
// that moves without the Tab key shows its frame only to a keyboard user, as Tab would.
//
// It also keeps a held key to one press. X11 repeats a held key as a release and a press at the
// same moment; the toolkit marks the pair as a repeat only when it finds the press already
// waiting as it handles the release, which a busy program can miss. A press of the key just
// released, at the very time of that release, is such a repeat, whether marked or not: it is
// taken here and reaches no control. (A hand cannot press a key again within the millisecond
// in which it let go of it.)
class InputWatch : public QObject {
public:
    using QObject::QObject;
    bool keyboard = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
            keyboard = true;
            if (IsUnmarkedRepeat(*static_cast<const QKeyEvent*>(event)))
                return true;
            break;
        case QEvent::KeyRelease: NoteRelease(*static_cast<const QKeyEvent*>(event)); break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin: keyboard = false; break;
        default: break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    struct Release {
        int key = 0;
        quint32 scanCode = 0;
        quint64 time = 0;
    };

    void NoteRelease(const QKeyEvent& release)
    {
        if (!release.isAutoRepeat())
            lastRelease_ = {release.key(), release.nativeScanCode(), release.timestamp()};
    }

    bool IsUnmarkedRepeat(const QKeyEvent& press) const
    {
        return onX11_ && !press.isAutoRepeat() && press.timestamp() != 0 && press.timestamp() == lastRelease_.time &&
               press.key() == lastRelease_.key && press.nativeScanCode() == lastRelease_.scanCode;
    }

    // Elsewhere a repeat always comes marked; and keys typed by a test program can follow each
    // other within a millisecond.
    const bool onX11_ = QGuiApplication::platformName() == QLatin1String("xcb");
    Release lastRelease_;
};

// The application's watch, once installed; a child of the application object, which deletes it.
QPointer<InputWatch> installedWatch;

// Shown, enabled and reached by the Tab key, within this window.
bool IsTabStop(const QWidget* control, const QWidget* window)
{
    return control && control != window && control->window() == window && control->isVisibleTo(window) &&
           control->isEnabled() && (control->focusPolicy() & Qt::TabFocus);
}

// A text that takes the focus only to be read: the user reads it, and acts on what follows it.
bool IsOnlyRead(const QWidget* control)
{
    const auto* text = qobject_cast<const QTextEdit*>(control);
    return (text && text->isReadOnly()) || qobject_cast<const QLabel*>(control);
}

}  // namespace

void InstallInputWatch()
{
    if (installedWatch || !qApp)
        return;
    installedWatch = new InputWatch(qApp);
    qApp->installEventFilter(installedWatch);
}

void SettleFocus(QWidget* window)
{
    QWidget* focused = window->focusWidget();
    if (IsTabStop(focused, window))
        return;
    // The first control the user acts on, in the tab order; a text only to be read, where the
    // screen has nothing else.
    QWidget* first = nullptr;
    QWidget* firstRead = nullptr;
    for (QWidget* control = window->nextInFocusChain(); control && control != window && !first;
         control = control->nextInFocusChain()) {
        if (!IsTabStop(control, window))
            continue;
        if (!IsOnlyRead(control))
            first = control;
        else if (!firstRead)
            firstRead = control;
    }
    if (QWidget* settled = first ? first : firstRead) {
        const bool keyboard = installedWatch && installedWatch->keyboard;
        settled->setFocus(keyboard ? Qt::ShortcutFocusReason : Qt::OtherFocusReason);
        return;
    }
    if (focused)
        focused->clearFocus();
}

void SettleFocusOfAllWindows()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && (window->windowType() == Qt::Window || window->windowType() == Qt::Dialog))
            SettleFocus(window);
}

void BindMenuKeys(QMenuBar* menuBar)
{
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), menuBar->window());
    f10->setContext(Qt::WindowShortcut);
    QObject::connect(f10, &QShortcut::activated, menuBar, [menuBar] {
        for (QAction* menu : menuBar->actions())
            if (menu->isVisible() && menu->isEnabled()) {
                menuBar->setActiveAction(menu);
                return;
            }
    });
}

}  // namespace tul::platform
