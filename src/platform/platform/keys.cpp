#include "platform/keys.h"

#include "platform/application.h"
#include "platform/speech.h"

#include <QApplication>
#include <QMenuBar>

#include <map>
#include <utility>

namespace tul::platform {

namespace {

// The places of the top row's digit keys, "1" to "9" and then "0", as each window system
// numbers its keys: X11 and Wayland by the kernel's key codes plus 8, Windows by the
// keyboard's own scan codes.
struct TopRow {
    const char* windowSystem;
    quint32 first;  // the key of "1"; "0" is the tenth, right of "9"
};
constexpr TopRow TopRows[] = {
    {"xcb", 10},
    {"wayland", 10},
    {"windows", 0x02},
};

int DigitByPlace(quint32 scanCode, const QString& windowSystem)
{
    for (const TopRow& row : TopRows)
        if (windowSystem == QLatin1String(row.windowSystem) && scanCode >= row.first && scanCode < row.first + 10)
            return static_cast<int>(scanCode - row.first + 1) % 10;
    return -1;
}

// The keys bound to one window: the filter sees a press once every control on the way from
// the focus up to the window has left it unused.
class WindowKeys : public QObject {
public:
    explicit WindowKeys(QWidget* window) : QObject(window), window_(window) { window->installEventFilter(this); }

    static WindowKeys& Of(QWidget* window)
    {
        for (QObject* child : window->children())
            if (auto* keys = dynamic_cast<WindowKeys*>(child))
                return *keys;
        return *new WindowKeys(window);
    }

    std::function<void(int)> digit;
    std::map<int, std::function<void()>> others;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != window_ || event->type() != QEvent::KeyPress || !KeyboardIsTheWindows())
            return false;
        const auto& press = *static_cast<QKeyEvent*>(event);
        std::function<void()> run;
        const int digit = DigitOf(press, QGuiApplication::platformName());
        if (digit >= 0 && this->digit) {
            run = [handler = this->digit, digit] { handler(digit); };
        } else if (const auto found = others.find(press.key());
                   found != others.end() && (press.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            run = found->second;
        } else {
            return false;
        }
        if (!press.isAutoRepeat()) {
            const FocusBeforeHandler before = NoteFocus();
            RunGuarded(run);
            SettleScreenOfAllWindows(before);
        }
        return true;  // a held key's repeats are taken too, and do nothing
    }

private:
    // Not while a menu, the menu bar or a modal window has the keyboard.
    bool KeyboardIsTheWindows() const
    {
        if (QApplication::activePopupWidget() || QApplication::activeModalWidget())
            return false;
        const QWidget* focused = QApplication::focusWidget();
        return !qobject_cast<const QMenuBar*>(focused) && (!focused || focused->window() == window_);
    }

    QWidget* window_;
};

}  // namespace

int DigitOf(const QKeyEvent& event, const QString& windowSystem)
{
    const Qt::KeyboardModifiers allowed = Qt::ShiftModifier | Qt::KeypadModifier;
    if (event.modifiers() & ~allowed)
        return -1;
    if (event.key() >= Qt::Key_0 && event.key() <= Qt::Key_9)
        return event.key() - Qt::Key_0;
    if (event.modifiers() & Qt::KeypadModifier)
        return -1;  // with Num Lock off, the keypad's keys move and do not type
    return DigitByPlace(event.nativeScanCode(), windowSystem);
}

void OnDigitKey(QWidget* window, std::function<void(int digit)> handler)
{
    WindowKeys::Of(window).digit = std::move(handler);
}

void OnKey(QWidget* window, Qt::Key key, std::function<void()> handler)
{
    WindowKeys::Of(window).others[key] = std::move(handler);
}

}  // namespace tul::platform
