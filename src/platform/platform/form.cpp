#include "platform/form.h"

#include "platform/application.h"

#include "platform/windowmanager.h"

#include <QApplication>
#include <QCloseEvent>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace tul::platform {

namespace {
Form* mainForm = nullptr;

Qt::WindowFlags FlagsFor(Form::Frame frame)
{
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                            Qt::WindowCloseButtonHint;
    if (frame == Form::Frame::Sizeable)
        flags |= Qt::WindowMinimizeButtonHint;  // no maximise box: the user may drag, not maximise
    else
        flags |= Qt::MSWindowsFixedSizeDialogHint;
    return flags;
}
}  // namespace

Form::Form(Frame frame, QWidget* parent) : QMainWindow(parent, FlagsFor(frame)), frame_(frame)
{
    if (!mainForm)
        mainForm = this;
    auto* client = new QWidget(this);
    client->setObjectName("clientArea");
    setCentralWidget(client);
}

Form::~Form()
{
    if (mainForm == this)
        mainForm = nullptr;
}

Form* Form::MainForm() { return mainForm; }

void Form::SetWindowFont(const FontDesign& font)
{
    setFont(ToQFont(font));
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, ToQColor(font.colour));
    setPalette(palette);
}

void Form::SetColour(Colour colour)
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ToQColor(colour));
    setPalette(palette);
}

int Form::OuterWidth() const { return width() + frameMargins_.left() + frameMargins_.right(); }

int Form::OuterHeight() const { return height() + frameMargins_.top() + frameMargins_.bottom(); }

void Form::SetOuterWidth(int width)
{
    resize(std::max(0, width - frameMargins_.left() - frameMargins_.right()), height());
}

void Form::SetOuterHeight(int height)
{
    resize(width(), std::max(0, height - frameMargins_.top() - frameMargins_.bottom()));
}

void Form::SetClientSize(int width, int height) { setFixedSize(width, height); }

void Form::setVisible(bool visible)
{
    if (visible && !shownBefore_ && centreOnFirstShow_)
        CentreOnScreen();
    if (visible)
        shownBefore_ = true;
    QMainWindow::setVisible(visible);
}

void Form::CentreOnScreen()
{
    const QScreen* onScreen = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!onScreen)
        return;  // no screen to centre on: leave the window where it is
    const QRect screenRect = onScreen->geometry();
    const int left = std::max(0, (screenRect.width() - OuterWidth()) / 2);
    const int top = std::max(0, (screenRect.height() - OuterHeight()) / 2);
    move(screenRect.topLeft() + QPoint(left, top));
}

bool Form::event(QEvent* event)
{
    const bool handled = QMainWindow::event(event);
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WinIdChange: FollowFrame(); break;
    default: break;
    }
    return handled;
}

// The frame is learnt once, when the window is first mapped. Later changes of the margins
// are the window manager's own business (openbox drops the borders of a maximised window)
// and must not resize the window.
void Form::FollowFrame()
{
    const QWindow* window = windowHandle();
    if (frameKnown_ || !window)
        return;
    const QMargins margins = window->frameMargins();
    if (margins == frameMargins_)
        return;
    const QSize outer(OuterWidth(), OuterHeight());
    frameMargins_ = margins;
    frameKnown_ = true;
    if (frame_ == Frame::Sizeable)
        resize(outer.width() - margins.left() - margins.right(), outer.height() - margins.top() - margins.bottom());
    // Centre again with the frame counted in (a fixed client size has grown by it); queued,
    // as the window may still be settling its first place.
    if (centreOnFirstShow_)
        QMetaObject::invokeMethod(
            this, [this] { CentreOnScreen(); }, Qt::QueuedConnection);
}

// Some window managers (openbox among them) offer maximising and minimising whatever the
// window asks for; a form without that box goes straight back to its normal state.
void Form::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    Qt::WindowStates refused;
    if (!(windowFlags() & Qt::WindowMaximizeButtonHint))
        refused |= Qt::WindowMaximized | Qt::WindowFullScreen;
    if (!(windowFlags() & Qt::WindowMinimizeButtonHint))
        refused |= Qt::WindowMinimized;
    if (windowState() & refused)
        QMetaObject::invokeMethod(
            this, [this, refused] { setWindowState(windowState() & ~refused); }, Qt::QueuedConnection);
}

bool Form::nativeEvent(const QByteArray& eventType, void* message, qintptr* result)
{
    return HandleWindowManagerEvent(*this, eventType, message) || QMainWindow::nativeEvent(eventType, message, result);
}

// Closing the main form ends the event loop, whatever other windows are open. Qt's own rule
// (quit when the last visible top-level window that has WA_QuitOnClose closes) is not relied
// on: it counts every such window, so an about window left open, or any other top-level one,
// would keep the program running without its main window.
void Form::closeEvent(QCloseEvent* event)
{
    if (closeQuery_) {
        bool mayClose = false;
        RunGuarded([&] { mayClose = closeQuery_(); });
        if (!mayClose) {
            event->ignore();
            return;
        }
    }
    QMainWindow::closeEvent(event);
    if (event->isAccepted() && IsMainForm())
        QCoreApplication::quit();
}

void CentreOver(QWidget& window, const QWidget& owner)
{
    const QScreen* onScreen = owner.screen() ? owner.screen() : QGuiApplication::primaryScreen();
    if (!onScreen)
        return;
    const QRect area = onScreen->availableGeometry();
    // The window's own frame is not known before it is mapped: the owner's stands in for it.
    const QRect ownerFrame = owner.frameGeometry();
    const QSize frame = ownerFrame.size() - owner.geometry().size();
    window.resize(window.size().boundedTo(area.size() - frame));
    const QSize outer = window.size() + frame;
    const QPoint centre = ownerFrame.center();
    const int left = std::max(area.left(), std::min(centre.x() - outer.width() / 2, area.right() + 1 - outer.width()));
    const int top = std::max(area.top(), std::min(centre.y() - outer.height() / 2, area.bottom() + 1 - outer.height()));
    window.move(left, top);
}

}  // namespace tul::platform
