#pragma once

// A window's design as data: the colours and fonts by the names the design uses, one row per
// control (kind, parent, place, caption, font, tab order, options), and BuildControls, which
// makes the controls from those rows and chains the Tab order. The control classes themselves
// are in controls.h.

#include <QColor>
#include <QFont>
#include <QWidget>

#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace tul::platform {

// Colours by the names the design uses: the system colours come from the palette where it
// has a matching role and are the classic desktop values otherwise.
enum class Colour { Inherited, BtnFace, ScrollBar, ActiveBorder, WindowText, Navy, Black };
QColor ToQColor(Colour colour);

// A font as the design gives it: the face, the character height in pixels (the em size),
// the style and the colour. Faces that Linux does not have are mapped to installed ones
// with Cyrillic and close metrics.
struct FontDesign {
    const char* face;
    int pixelHeight;
    bool bold;
    bool underline;
    Colour colour;
};
QFont ToQFont(const FontDesign& design);

enum class ControlKind { GroupBox, Memo, Button, Label, StaticText, RadioButton, Panel, Image };

enum ControlOption : unsigned {
    Hidden = 1u << 0,
    Disabled = 1u << 1,
    AutoSize = 1u << 2,  // the label takes its caption's size on every change
    WordWrap = 1u << 3,
    Centred = 1u << 4,      // text centred horizontally and vertically
    Transparent = 1u << 5,  // a label that does not paint its background
    ReadByTab = 1u << 6,    // a label that the Tab key reaches, to be read again (a clicked label stays unfocused)
    // A button that only a deliberate key presses: Space once the Tab key or an arrow has
    // brought the focus to it, or a click, which leaves the focus where it was. Enter does not.
    DeliberateKeys = 1u << 7,
    ReadByFocus = 1u << 8,  // a group box that takes the focus by Tab, to be read
};

inline constexpr int NoTabStop = -1;

// One row of a window's design: a control with its place, caption and settings as created.
// Rows come in creation order, each parent before its children; later rows lie above
// earlier siblings where they overlap.
struct ControlDesign {
    const char* name;
    ControlKind kind;
    const char* parent;  // nullptr: the window's client area
    int left, top, width, height;
    const char* caption;               // UTF-8; lines separated by '\n' for a memo
    const FontDesign* font = nullptr;  // nullptr: the parent's font
    int tabOrder = NoTabStop;          // among the siblings
    unsigned options = 0;
    Colour colour = Colour::Inherited;
};

// Builds a window's controls from its design rows and chains the Tab order within each
// parent. Returns the controls in creation order.
std::vector<QWidget*> BuildControls(std::span<const ControlDesign> design, QWidget* clientArea);

// Points `member` at the control of `window` that its design names `name`, of the class the
// design made it. The lookup every window makes once built: a name the design does not have,
// or a control of another class, is a fault of the program and throws std::logic_error.
template <typename Control>
void Take(Control*& member, const QWidget* window, const char* name)
{
    member = window->findChild<Control*>(name);
    if (!member)
        throw std::logic_error("the window " + window->objectName().toStdString() + " has no " +
                               Control::staticMetaObject.className() + " named " + name);
}

}  // namespace tul::platform
