#include "platform/focus.h"

#include "platform/keyrepeat.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QPointer>
#include <QShortcut>
#include <QTextEdit>

#include <optional>
#include <utility>

namespace tul::platform {

namespace {

// Whether the user's last press was on the keyboard or with the mouse (or a finger). A focus
// that moves without the Tab key shows its frame only to a keyboard user, as Tab would.
//
// It also reads every key as what it is, a press or a held key's repeat (HeldKeys), before any
// control sees it: where the toolkit's mark is wrong, the window is given the event again with
// the right mark in place of the first. So two quick presses of a key count twice everywhere,
// on the digits of a sheet as on Space on a button, and a held key counts once.
class InputWatch : public QObject {
public:
    using QObject::QObject;
    bool keyboard = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress: keyboard = true; return Reread(watched, *static_cast<QKeyEvent*>(event));
        case QEvent::KeyRelease: return Reread(watched, *static_cast<QKeyEvent*>(event));
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin: keyboard = false; break;
        default: break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // A key event as the window system gave it, with the other mark.
    class Remarked : public QKeyEvent {
    public:
        Remarked(const QKeyEvent& event, bool repeat) : QKeyEvent(event) { m_autoRepeat = repeat; }
    };

    // Judged once, where the event first arrives: at the window, which hands it to the focus.
    bool Reread(QObject* watched, QKeyEvent& event)
    {
        if (!heldKeys_ || !watched->isWindowType() || &event == rereading_)
            return false;
        const HeldKeys::Reading reading = heldKeys_->Judge(event);
        if (reading == HeldKeys::Reading::AsMarked)
            return false;
        Remarked remarked(event, reading == HeldKeys::Reading::AsRepeat);
        rereading_ = &remarked;
        QCoreApplication::sendEvent(watched, &remarked);
        rereading_ = nullptr;
        event.setAccepted(remarked.isAccepted());
        return true;
    }

    // Only where the toolkit's marks need it (X11); elsewhere they hold as given.
    std::optional<HeldKeys> heldKeys_ = [] {
        HeldKeys::RepeatDelay delay = SystemRepeatDelay();
        return delay ? std::make_optional<HeldKeys>(std::move(delay)) : std::nullopt;
    }();
    const QKeyEvent* rereading_ = nullptr;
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
    while (control->focusProxy())
        control = control->focusProxy();  // a memo is read in its text box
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
