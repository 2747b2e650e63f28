#include "platform/focus.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QKeySequence>
#include <QPointer>
#include <QShortcut>

namespace tul::platform {

namespace {

// Whether the user's last press was on the keyboard or with the mouse (or a finger). A focus
// that moves without the Tab key shows its frame only to a keyboard user, as Tab would.
class InputWatch : public QObject {
public:
    using QObject::QObject;
    bool keyboard = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress: keyboard = true; break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin: keyboard = false; break;
        default: break;
        }
        return QObject::eventFilter(watched, event);
    }
};

// The application's watch, once installed; a child of the application object, which deletes it.
QPointer<InputWatch> installedWatch;

// Shown, enabled and reached by the Tab key, within this window.
bool IsTabStop(const QWidget* control, const QWidget* window)
{
    return control && control != window && control->window() == window && control->isVisibleTo(window) &&
           control->isEnabled() && (control->focusPolicy() & Qt::TabFocus);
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
    for (QWidget* control = window->nextInFocusChain(); control && control != window;
         control = control->nextInFocusChain()) {
        if (IsTabStop(control, window)) {
            const bool keyboard = installedWatch && installedWatch->keyboard;
            control->setFocus(keyboard ? Qt::ShortcutFocusReason : Qt::OtherFocusReason);
            return;
        }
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
