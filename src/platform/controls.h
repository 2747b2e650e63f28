#pragma once

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>

#include <array>
#include <functional>
#include <span>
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

// A label; with AutoSize it takes its caption's size on every change, left and top kept
// (a word-wrapped one keeps its width and takes the height of its lines).
class Label : public QLabel {
    Q_OBJECT
public:
    explicit Label(QWidget* parent = nullptr) : QLabel(parent) {}
    QString Caption() const { return text(); }
    void SetCaption(const QString& caption);
    void SetAutoSize(bool autoSize);
    bool AutoSize() const { return autoSize_; }

signals:
    void CaptionChanged();

private:
    void FitCaption();
    bool autoSize_ = false;
};

// A windowed text that sizes itself to its caption and never takes the focus.
class StaticText : public Label {
    Q_OBJECT
public:
    using Label::Label;
};

// Radio buttons of one parent form one group. Selected() is emitted only when the button
// changes from not selected to selected: by a click, by the arrow keys, by Space or by code;
// never when it is cleared and never on a click on the button already selected.
// The group is one tab stop: the selected button, or the first while none is. The arrow keys
// move the focus to the button beside (Left and Up to the left, Right and Down to the right;
// none past either end) and select it; Space selects the focused one.
class RadioButton : public QRadioButton {
    Q_OBJECT
public:
    explicit RadioButton(QWidget* parent = nullptr);
    void Clear();  // deselects without emitting anything
signals:
    void Selected();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::vector<RadioButton*> Group();  // this button's group, in the order of creation
    void FixTabStop();
};

// A read-only memo: no border, centred lines, no wrapping, no scroll bars, an arrow pointer.
// Its lines are laid out when it is first to be shown: a memo that stays hidden costs no text
// layout, and one made at start-up does not hold up the window's first frame.
class Memo : public QTextEdit {
    Q_OBJECT
public:
    explicit Memo(QWidget* parent = nullptr);
    void SetLines(const QString& text);
    void setVisible(bool visible) override;

private:
    bool laidOut_ = false;
};

// A push button. Enter clicks it while it has the focus, as Space does; no button is the
// window's default, so Enter on any other control does nothing.
class Button : public QPushButton {
    Q_OBJECT
public:
    explicit Button(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// A frame with an optional title that holds child controls and shows or hides them with
// itself. It is opaque, filled with the button-face colour, so that it hides whatever lies
// beneath it; it draws a plain etched frame, so that opaque labels of the same colour inside it
// do not stand out.
class GroupBox : public QGroupBox {
    Q_OBJECT
public:
    explicit GroupBox(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A panel with a lowered outer and a raised inner bevel.
class Panel : public QFrame {
    Q_OBJECT
public:
    explicit Panel(QWidget* parent = nullptr);
};

// A picture stretched to the image's bounds, not proportionally. The picture is drawn when the
// image is first shown, so that a window that is never opened never draws it.
class Image : public QLabel {
    Q_OBJECT
public:
    explicit Image(QWidget* parent = nullptr);
    void SetPicture(std::function<QImage()> draw);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void DrawPicture();
    std::function<QImage()> draw_;
};

// Builds a window's controls from its design rows and chains the Tab order within each
// parent. Returns the controls in creation order.
std::vector<QWidget*> BuildControls(std::span<const ControlDesign> design, QWidget* clientArea);

// How a control reads to a screen reader, beside what it shows: a name, and a description of
// what it means. `context` completes the description with the current captions of up to two
// labels ("%1", "%2"), kept up to date as those captions change and left out while any of
// them is empty.
enum class Reading {
    Caption,  // the name is `spokenName`, or else the caption as the toolkit reads it
    Score,    // a result label: its title and its score, whatever fills the space between
};

struct SpeechDesign {
    const char* name;  // the control's design name; the window's own name for the window
    const char* spokenName = nullptr;
    const char* description = nullptr;
    const char* context = nullptr;
    std::array<const char*, 2> contextLabels{};
    Reading reading = Reading::Caption;
};

// Gives the controls of a window (and the window itself) their spoken names and descriptions.
void DescribeControls(std::span<const SpeechDesign> speech, QWidget* window);

// A result caption as a listener hears it: "Цели ____ 26" and "Цели" with padding and 26 both
// read "Цели: 26"; a caption without a score reads as its title alone.
QString SpokenScore(const QString& caption);

// The keyboard focus rests only on a control that the Tab key can reach: shown, enabled and a
// tab stop. When the control that has it is hidden or disabled or stops being a tab stop, or
// no control has it, it moves to the first tab stop of the window's screen, in the tab order,
// that the user acts on (a read-only text is read, and taken only where the screen has nothing
// else); where the screen has none, no control keeps it. Checked after every event handler.
void SettleFocus(QWidget* window);
void SettleFocusOfAllWindows();

// The menu bar by keyboard: F10 opens the first menu, as Alt followed by Down does.
void BindMenuKeys(QMenuBar* menuBar);

// The caption as the design means it, whatever the kind (group box title, button text,
// label text, memo lines).
QString CaptionOf(const QWidget* control);

// Geometry and visibility in the design's terms. Visible() is the control's own flag:
// a control inside a hidden group box is still visible by it.
inline void SetLeft(QWidget* control, int left) { control->move(left, control->y()); }
inline void SetTop(QWidget* control, int top) { control->move(control->x(), top); }
inline void SetWidth(QWidget* control, int width) { control->resize(width, control->height()); }
inline void SetHeight(QWidget* control, int height) { control->resize(control->width(), height); }
inline bool Visible(const QWidget* control) { return !control->isHidden(); }

}  // namespace tul::platform
