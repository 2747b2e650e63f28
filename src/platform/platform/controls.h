#pragma once

// The control classes a design is built from (Label, StaticText, RadioButton, Memo, Button,
// GroupBox, Panel, Image), each a Qt widget that behaves as the design's control does, and the
// design's terms for a control's caption, place and visibility. Building them from design rows
// is in design.h; spoken names in speech.h; where the keyboard focus goes in focus.h.

#include <QFrame>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>

#include <functional>
#include <vector>

namespace tul::platform {

// A label; with AutoSize it takes its caption's size on every change, left and top kept
// (a word-wrapped one keeps its width and takes the height of its lines). A label that cannot be
// seen is measured only when it is to be shown, or when Bounds asks for its place and size: a
// caption set while it is hidden loads no font and shapes no text, and whenever it can be seen
// it has its caption's size. A caption it has shown before, in the same font, takes the size it
// had then, unmeasured: the item numbers and the result captions come back sheet after sheet.
// A label that takes the focus (a tab stop, to be read again) shows a focus frame when the focus
// has come by the keyboard, and draws and measures its caption as plain text, as a label without
// the focus does (see DrawsPlainText). A label read by Tab becomes a tab stop when it is first
// shown: the toolkit gives a label that can take the focus a text control of its own, made with
// its caption or when the window is first shown, which would load the toolkit's text editing at
// start-up for labels that show only later.
class Label : public QLabel {
    Q_OBJECT
public:
    // A caption is plain text: no markup is read in it, and no link is opened from it.
    explicit Label(QWidget* parent = nullptr) : QLabel(parent) { setTextFormat(Qt::PlainText); }
    QString Caption() const { return text(); }
    void SetCaption(const QString& caption);
    void SetAutoSize(bool autoSize);
    // Takes the caption's size now if it was put off while the label was hidden.
    void FitNow();
    // A tab stop from when it is first shown. Its place in the Tab order is set while it is one
    // (BuildControls does so).
    void SetReadByTab(bool readByTab);
    bool ReadByTab() const { return readByTab_; }

    QSize sizeHint() const override;
    int heightForWidth(int width) const override;

signals:
    void CaptionChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void FitCaption();
    QSize Measure();
    bool DrawsPlainText() const;
    int PlainTextFlags() const;
    QRect PlainTextBounds(int width) const;
    bool autoSize_ = false;
    bool fitPending_ = false;
    bool readByTab_ = false;
    // The sizes of the captions measured so far, in the current font and, for a word-wrapped
    // label, at the width they were measured at.
    QHash<QString, QSize> measured_;
    int measuredAtWidth_ = -1;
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
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<RadioButton*> Group();  // this button's group, in the order of creation
    void FixTabStop();
};

// A read-only memo: no border, centred lines, no wrapping, no scroll bars, an arrow pointer.
// Its text box is made when the memo is first to be shown, or first asked for: a memo that stays
// hidden loads none of the toolkit's text editing, and one made at start-up costs the window's
// first frame nothing. The memo is a tab stop in its own place and passes the focus on to the
// box; the box, which is what a screen reader reads, takes the spoken name and description the
// memo has when the box is made.
class Memo : public QWidget {
    Q_OBJECT
public:
    explicit Memo(QWidget* parent = nullptr);
    void SetLines(const QString& text);
    QString Lines() const { return lines_; }
    QTextEdit* TextBox();  // made by the first call

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString lines_;
    QTextEdit* box_ = nullptr;
};

// A push button. Enter clicks it while it has the focus, as Space does, unless it is made to
// take Space alone; no button is the window's default, so Enter on any other control does
// nothing.
class Button : public QPushButton {
    Q_OBJECT
public:
    explicit Button(QWidget* parent = nullptr);

    void SetPressedByEnter(bool pressed) { pressedByEnter_ = pressed; }

    // For the next `milliseconds`, the keys that press a button (Space, Enter) do nothing on
    // it: a key typed ahead, meant for the screen before, does not press a button that has only
    // just come up. A click still presses it, and ends the hold. 0 ends the hold at once.
    void HoldKeys(int milliseconds);
    bool KeysHeld() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool pressedByEnter_ = true;
    qint64 keysHeldUntil_ = 0;  // on the monotonic clock, in milliseconds
};

// A frame with an optional title that holds child controls and shows or hides them with
// itself; one made a tab stop (to be read by a screen reader) shows a focus frame inside. It is opaque, filled with the
// button-face colour, so that it hides whatever lies beneath it; it draws a plain etched frame, so that opaque labels
// of the same colour inside it do not stand out.
class GroupBox : public QGroupBox {
    Q_OBJECT
public:
    explicit GroupBox(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The title's width, measured once for each title and font rather than on every paint.
    int TitleWidth();
    QString measuredTitle_;
    int titleWidth_ = -1;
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
// The control's left, top, width and height as the design has them: a self-sizing label that is
// hidden is measured first (see Label). Read a control's size through here, not through
// QWidget::geometry(), wherever it may be hidden.
QRect Bounds(QWidget* control);

}  // namespace tul::platform
