#include "platform/controls.h"

#include "platform/design.h"

#include <qdrawutil.h>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPainter>
#include <QPalette>
#include <QPen>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <utility>

namespace tul::platform {

void Label::SetCaption(const QString& caption)
{
    setText(caption);
    FitCaption();
    emit CaptionChanged();
}

void Label::SetAutoSize(bool autoSize)
{
    autoSize_ = autoSize;
    FitCaption();
}

void Label::FitCaption()
{
    if (!autoSize_)
        return;
    // Measuring loads the caption's font and shapes its text: not for a label nobody sees.
    fitPending_ = true;
    if (isVisible())
        FitNow();
}

void Label::FitNow()
{
    if (!fitPending_)
        return;
    fitPending_ = false;
    resize(Measure());
}

// Measuring lays the caption out as painting it does, which is most of what a caption change
// costs; a size once measured stands for as long as the font and the wrapping width do.
QSize Label::Measure()
{
    const int wrapWidth = wordWrap() ? width() : -1;
    if (wrapWidth != measuredAtWidth_ || measured_.size() >= 256) {
        measured_.clear();
        measuredAtWidth_ = wrapWidth;
    }
    if (const auto known = measured_.constFind(text()); known != measured_.cend())
        return *known;
    const QSize size = wordWrap() ? QSize(width(), heightForWidth(width())) : sizeHint();
    measured_.insert(text(), size);
    return size;
}

void Label::SetReadByTab(bool readByTab)
{
    readByTab_ = readByTab;
    setFocusPolicy(readByTab && isVisible() ? Qt::TabFocus : Qt::NoFocus);
}

void Label::showEvent(QShowEvent* event)
{
    // Once a tab stop, for good: hidden, it is passed over by Tab all the same, and the text
    // control it has by then is kept from caption to caption rather than made anew.
    if (readByTab_)
        setFocusPolicy(Qt::TabFocus);
    FitNow();  // before the first paint that shows it
    QLabel::showEvent(event);
}

void Label::changeEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::LayoutDirectionChange: measured_.clear(); break;
    default: break;
    }
    QLabel::changeEvent(event);
}

// The toolkit lays out and draws the caption of a label that takes the focus through a text
// document of the label's own, laid out anew for every caption, where a label without the focus
// draws its text directly: for the result captions, many times the cost of the caption itself.
// Where the document draws what the plain text draws, to the pixel and at the same size (a
// caption of one direction without tabs, left and top aligned, the label enabled, no frame,
// margin or indent), the label draws and measures the plain text itself; anything else is left
// to the toolkit.
bool Label::DrawsPlainText() const
{
    if (focusPolicy() == Qt::NoFocus && !readByTab_)
        return false;  // the toolkit draws it directly
    const QString caption = text();
    return !caption.isEmpty() && !caption.contains(u'\t') && !caption.isRightToLeft() &&
           layoutDirection() == Qt::LeftToRight && alignment() == (Qt::AlignLeft | Qt::AlignTop) && isEnabled() &&
           frameWidth() == 0 && margin() == 0 && indent() < 0;
}

int Label::PlainTextFlags() const
{
    int flags = (Qt::AlignLeft | Qt::AlignTop).toInt();
    if (wordWrap())
        flags |= Qt::TextWordWrap;
    return flags;
}

// Where the plain caption lies when laid out at `width` (wrapped there if the label wraps).
QRect Label::PlainTextBounds(int width) const
{
    constexpr int unbounded = 2000;  // as the toolkit lays out a label of one line
    return fontMetrics().boundingRect(0, 0, wordWrap() ? width : unbounded, unbounded, PlainTextFlags(), text());
}

QSize Label::sizeHint() const
{
    if (!DrawsPlainText() || wordWrap())
        return QLabel::sizeHint();
    return PlainTextBounds(-1).size().expandedTo(minimumSize());
}

int Label::heightForWidth(int width) const
{
    if (!DrawsPlainText())
        return QLabel::heightForWidth(width);
    return PlainTextBounds(width).height();
}

void Label::paintEvent(QPaintEvent* event)
{
    if (DrawsPlainText()) {
        QPainter painter(this);
        style()->drawItemText(&painter, contentsRect(), PlainTextFlags(), palette(), isEnabled(), text(),
                              foregroundRole());
    } else {
        QLabel::paintEvent(event);
    }
    QStyleOptionFocusRect frame;
    frame.initFrom(this);
    if (!(frame.state & QStyle::State_HasFocus) || !(frame.state & QStyle::State_KeyboardFocusChange))
        return;
    frame.backgroundColor = palette().color(backgroundRole());
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &painter, this);
}

RadioButton::RadioButton(QWidget* parent) : QRadioButton(parent)
{
    FixTabStop();
    // toggled(true) fires exactly when the button becomes selected, whatever selected it;
    // clicked() would also fire on a click on the button already selected. The button cleared
    // by the same change has toggled before, so the group's tab stop is settled by then.
    connect(this, &QAbstractButton::toggled, this, [this](bool selected) {
        FixTabStop();
        if (selected)
            emit Selected();
    });
}

std::vector<RadioButton*> RadioButton::Group()
{
    if (!parentWidget() || !autoExclusive())
        return {this};
    std::vector<RadioButton*> group;
    for (QObject* sibling : parentWidget()->children())
        if (auto* option = qobject_cast<RadioButton*>(sibling); option && option->autoExclusive())
            group.push_back(option);
    return group;
}

void RadioButton::FixTabStop()
{
    const std::vector<RadioButton*> group = Group();
    const auto selected = std::find_if(group.begin(), group.end(), [](const RadioButton* b) { return b->isChecked(); });
    const RadioButton* stop = selected != group.end() ? *selected : group.front();
    for (RadioButton* option : group)
        option->setFocusPolicy(option == stop ? Qt::StrongFocus : Qt::ClickFocus);
}

void RadioButton::focusInEvent(QFocusEvent* event)
{
    QRadioButton::focusInEvent(event);  // which makes the focused button the group's tab stop
    FixTabStop();
}

// The style marks a focused option only by its circle; the design's options have no text, around
// which the style would draw its focus frame. So the frame is drawn around the circle, as the
// style draws it, once the focus has come by the keyboard.
void RadioButton::paintEvent(QPaintEvent* event)
{
    QRadioButton::paintEvent(event);
    QStyleOptionButton button;
    initStyleOption(&button);
    if (!(button.state & QStyle::State_HasFocus) || !(button.state & QStyle::State_KeyboardFocusChange))
        return;
    QStyleOptionFocusRect frame;
    frame.QStyleOption::operator=(button);
    const QRect circle = style()->subElementRect(QStyle::SE_RadioButtonIndicator, &button, this);
    frame.rect = circle.adjusted(-2, -2, 2, 2).intersected(rect());
    frame.backgroundColor = palette().color(backgroundRole());
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &painter, this);
}

void RadioButton::keyPressEvent(QKeyEvent* event)
{
    int step = 0;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up: step = -1; break;
    case Qt::Key_Right:
    case Qt::Key_Down: step = 1; break;
    default: QRadioButton::keyPressEvent(event); return;
    }
    if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        QRadioButton::keyPressEvent(event);
        return;
    }
    event->accept();
    std::vector<RadioButton*> group = Group();
    std::erase_if(group, [this](const RadioButton* b) { return b != this && (b->isHidden() || !b->isEnabled()); });
    std::stable_sort(group.begin(), group.end(), [](const RadioButton* a, const RadioButton* b) {
        return std::pair(a->x(), a->y()) < std::pair(b->x(), b->y());
    });
    const auto at = std::find(group.begin(), group.end(), this);
    const std::ptrdiff_t next = (at - group.begin()) + step;
    if (next < 0 || next >= std::ssize(group))
        return;  // no button past either end
    RadioButton* beside = group[static_cast<std::size_t>(next)];
    beside->setFocus(step < 0 ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    beside->click();  // selects it; a button already selected stays so and reports nothing
}

void RadioButton::Clear()
{
    if (!isChecked())
        return;
    // An auto-exclusive button refuses to be unchecked while it is the checked one.
    setAutoExclusive(false);
    setChecked(false);
    setAutoExclusive(true);
    FixTabStop();  // back in its group: the first button is the stop again
}

Memo::Memo(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);  // the text box's: the memo holds its place in the Tab order
}

namespace {

void ShowCentred(QTextEdit* box, const QString& lines)
{
    box->setPlainText(lines);
    QTextCursor cursor(box->document());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    cursor.mergeBlockFormat(centred);
}

}  // namespace

QTextEdit* Memo::TextBox()
{
    if (box_)
        return box_;
    box_ = new QTextEdit(this);
    box_->setObjectName(QStringLiteral("text"));
    box_->setGeometry(rect());
    box_->setReadOnly(true);
    box_->setFrameShape(QFrame::NoFrame);
    box_->setLineWrapMode(QTextEdit::NoWrap);
    box_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box_->setTabChangesFocus(true);
    box_->setAcceptRichText(false);
    box_->document()->setDocumentMargin(2);
    box_->viewport()->setCursor(Qt::ArrowCursor);
    ShowCentred(box_, lines_);
    // Read once, by the box: a memo that kept its name would have it read twice.
    box_->setAccessibleName(accessibleName());
    box_->setAccessibleDescription(accessibleDescription());
    setAccessibleName(QString());
    setAccessibleDescription(QString());
    // Right behind the memo in the Tab order, and taking the focus for it.
    QWidget::setTabOrder(this, box_);
    setFocusProxy(box_);
    if (isVisible())
        box_->show();
    return box_;
}

void Memo::showEvent(QShowEvent* event)
{
    TextBox();  // before the first paint, whether the memo is shown itself or with its parent
    QWidget::showEvent(event);
}

void Memo::resizeEvent(QResizeEvent* event)
{
    if (box_)
        box_->setGeometry(rect());
    QWidget::resizeEvent(event);
}

void Memo::SetLines(const QString& text)
{
    lines_ = text;
    if (box_)
        ShowCentred(box_, lines_);
}

Button::Button(QWidget* parent) : QPushButton(parent)
{
    setAutoDefault(false);  // no button is the window's default or cancel button
    setDefault(false);
    // A hold is for the screen that has just come up; once the button is clicked, that screen is
    // left, and the screen the button goes on to (the same button may stay) takes keys at once.
    // Connected first, before any handler: a handler that holds the keys again has the last word.
    connect(this, &QAbstractButton::clicked, this, [this] { keysHeldUntil_ = 0; });
}

namespace {

qint64 MonotonicMs()
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return clock.elapsed();
}

}  // namespace

void Button::HoldKeys(int milliseconds) { keysHeldUntil_ = milliseconds > 0 ? MonotonicMs() + milliseconds : 0; }

bool Button::KeysHeld() const { return keysHeldUntil_ != 0 && MonotonicMs() < keysHeldUntil_; }

void Button::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const bool space = event->key() == Qt::Key_Space || event->key() == Qt::Key_Select;
    if ((enter || space) && KeysHeld()) {
        event->accept();  // taken, so that it goes nowhere else either
        return;
    }
    if (enter && !pressedByEnter_) {
        event->accept();
        return;
    }
    if (!enter || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        QPushButton::keyPressEvent(event);
        return;
    }
    // One press, one click: a held Enter repeats no more than a held Space does, so that an
    // operator's heavy hand keys one answer, not a run of them.
    if (!event->isAutoRepeat())
        click();
    event->accept();
}

GroupBox::GroupBox(QWidget* parent) : QGroupBox(parent)
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ToQColor(Colour::BtnFace));
    setPalette(palette);
    setAutoFillBackground(true);
}

void GroupBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QFontMetrics metrics(font());
    const QString caption = title();
    const int frameTop = caption.isEmpty() ? 0 : metrics.height() / 2;
    qDrawShadeRect(&painter, QRect(0, frameTop, width(), height() - frameTop), palette(), true, 1, 0);
    if (caption.isEmpty())
        return;
    const QRect captionRect(8, 0, TitleWidth() + 4, metrics.height());
    painter.fillRect(captionRect, palette().color(QPalette::Window));
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(captionRect, Qt::AlignCenter, caption);
    // A box that takes the focus to be read shows it inside its frame, once the focus has come
    // by the keyboard.
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        // A line in the highlight colour, not the style's filled frame, which the opaque labels
        // inside would break.
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        const int top = metrics.height() + 1;  // below the title
        painter.drawRect(QRectF(3, top, width() - 6, height() - top - 3).adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

int GroupBox::TitleWidth()
{
    if (titleWidth_ < 0 || measuredTitle_ != title()) {
        measuredTitle_ = title();
        titleWidth_ = fontMetrics().horizontalAdvance(measuredTitle_);
    }
    return titleWidth_;
}

void GroupBox::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        titleWidth_ = -1;
    QGroupBox::changeEvent(event);
}

Panel::Panel(QWidget* parent) : QFrame(parent)
{
    setFrameStyle(QFrame::Box | QFrame::Sunken);  // sunk outer line, raised inner line
    setLineWidth(1);
    setMidLineWidth(0);
    setAutoFillBackground(true);
}

Image::Image(QWidget* parent) : QLabel(parent) { setScaledContents(true); }

void Image::SetPicture(std::function<QImage()> draw)
{
    draw_ = std::move(draw);
    if (isVisible())
        DrawPicture();
}

void Image::showEvent(QShowEvent* event)
{
    DrawPicture();  // before the first paint
    QLabel::showEvent(event);
}

void Image::DrawPicture()
{
    if (draw_)
        setPixmap(QPixmap::fromImage(std::exchange(draw_, nullptr)()));
}

QRect Bounds(QWidget* control)
{
    if (auto* label = qobject_cast<Label*>(control))
        label->FitNow();
    return control->geometry();
}

QString CaptionOf(const QWidget* control)
{
    if (auto* label = qobject_cast<const QLabel*>(control))
        return label->text();
    if (auto* memo = qobject_cast<const Memo*>(control))
        return memo->Lines();
    if (auto* box = qobject_cast<const QGroupBox*>(control))
        return box->title();
    if (auto* button = qobject_cast<const QAbstractButton*>(control))
        return button->text();
    return {};
}

}  // namespace tul::platform
