#pragma once

// A top-level window measured and placed in the program's terms: outer size, centred once, a
// client area below the menu bar for the controls.

#include "platform/design.h"

#include <QMainWindow>
#include <QMargins>

#include <functional>
#include <utility>

namespace tul::platform {

// A top-level window in the terms the program thinks in: its width and height are the
// outer size (frame, title bar and menu bar included); it can centre itself on the screen
// once, when first shown; controls are placed on its client area (the central widget,
// below the menu bar). The frame belongs to the window manager and is known only once the
// window is mapped, so an outer size set earlier is applied again when the frame arrives.
class Form : public QMainWindow {
    Q_OBJECT
public:
    enum class Frame { Sizeable, Single };

    explicit Form(Frame frame, QWidget* parent = nullptr);
    ~Form() override;

    // The first form created is the application's main form: closing it ends the event loop.
    static Form* MainForm();
    bool IsMainForm() const { return MainForm() == this; }

    QWidget* ClientArea() const { return centralWidget(); }

    // The window font, used by every control without a font of its own, and the colour.
    void SetWindowFont(const FontDesign& font);
    void SetColour(Colour colour);

    int OuterWidth() const;
    int OuterHeight() const;
    void SetOuterWidth(int width);
    void SetOuterHeight(int height);
    void SetClientSize(int width, int height);  // fixes the size for a single-frame window

    // Centre on the screen when first shown; later showings keep the last place.
    void SetScreenCenterPlacement() { centreOnFirstShow_ = true; }

    QMargins FrameMargins() const { return frameMargins_; }

    // Asked before the window closes, by its close box, the system or close(): false keeps it
    // open. It runs as a handler does: an exception is reported, and the window stays.
    void SetCloseQuery(std::function<bool()> query) { closeQuery_ = std::move(query); }

    void setVisible(bool visible) override;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    void FollowFrame();
    void CentreOnScreen();

    Frame frame_;
    QMargins frameMargins_;  // the frame as learnt when the window was first mapped
    bool centreOnFirstShow_ = false;
    bool shownBefore_ = false;
    bool frameKnown_ = false;
    std::function<bool()> closeQuery_;
};

// Places a window that `owner` opens over the middle of it, whole on the owner's screen (made
// smaller if it is larger), before it is first shown: a window manager left to choose may put it
// in a corner of the screen, far from where the user is looking.
void CentreOver(QWidget& window, const QWidget& owner);

}  // namespace tul::platform
