#include "platform/controls.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <qdrawutil.h>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QShortcut>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

namespace tul::platform {

QColor ToQColor(Colour colour)
{
    const QPalette palette = QApplication::palette();
    switch (colour) {
    case Colour::BtnFace: return palette.color(QPalette::Button);
    case Colour::WindowText: return palette.color(QPalette::WindowText);
    case Colour::ScrollBar: return QColor(200, 200, 200);     // no palette role; the classic value
    case Colour::ActiveBorder: return QColor(180, 180, 180);  // likewise
    case Colour::Navy: return QColor(0, 0, 128);
    case Colour::Black: return QColor(0, 0, 0);
    case Colour::Inherited: break;
    }
    return palette.color(QPalette::Window);
}

namespace {

// The faces of the design are not on Linux: each stands for the first of these that is
// installed, with Cyrillic and close metrics (Liberation has Arial's metrics), DejaVu behind.
struct StandIns {
    const char* face;
    std::array<const char*, 2> installed;
};
constexpr StandIns FaceStandIns[] = {
    {"MS Sans Serif", {"Liberation Sans", "DejaVu Sans"}},
    {"Arial", {"Liberation Sans", "DejaVu Sans"}},
    {"Georgia", {"DejaVu Serif", "Liberation Serif"}},
};

bool IsInstalled(const QStringList& families, QLatin1StringView family)
{
    // A family that several foundries make is listed once for each, as "Family [Foundry]".
    return std::any_of(families.begin(), families.end(), [family](const QString& listed) {
        return listed.startsWith(family) && (listed.size() == family.size() || listed.at(family.size()) == u' ');
    });
}

// The installed face that draws a design face: the face itself where it is installed, else its
// first installed stand-in. Asking for that by name spares the toolkit a search of the system's
// fonts for a face that is not there, which it makes again for every style and script.
QString InstalledFace(const char* face)
{
    static const QStringList families = QFontDatabase::families();
    if (IsInstalled(families, QLatin1StringView(face)))
        return QString::fromLatin1(face);
    for (const StandIns& row : FaceStandIns)
        if (std::strcmp(row.face, face) == 0)
            for (const char* standIn : row.installed)
                if (IsInstalled(families, QLatin1StringView(standIn)))
                    return QString::fromLatin1(standIn);
    return QString::fromLatin1(face);
}

}  // namespace

QFont ToQFont(const FontDesign& design)
{
    QFont font(InstalledFace(design.face));
    font.setPixelSize(design.pixelHeight);
    font.setBold(design.bold);
    font.setUnderline(design.underline);
    font.setStyleStrategy(QFont::PreferDefault);
    return font;
}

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
    if (wordWrap())
        resize(width(), heightForWidth(width()));
    else
        resize(sizeHint());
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

namespace {

// Stands in for the document's layout until the memo is to be shown: edits lay nothing out,
// and nothing is drawn. Asked for the document's size, it gives the size the text takes when
// laid out, from a copy of the document that the toolkit lays out as it would the memo's own.
class LayoutWhenShown : public QAbstractTextDocumentLayout {
public:
    using QAbstractTextDocumentLayout::QAbstractTextDocumentLayout;
    void draw(QPainter*, const PaintContext&) override {}
    int hitTest(const QPointF&, Qt::HitTestAccuracy) const override { return -1; }
    int pageCount() const override { return 1; }
    QSizeF documentSize() const override
    {
        const std::unique_ptr<QTextDocument> copy(document()->clone());
        return copy->size();
    }
    QRectF frameBoundingRect(QTextFrame*) const override { return {}; }
    QRectF blockBoundingRect(const QTextBlock&) const override { return {}; }

protected:
    void documentChanged(int, int, int) override {}
};

}  // namespace

Memo::Memo(QWidget* parent) : QTextEdit(parent)
{
    document()->setDocumentLayout(new LayoutWhenShown(document()));
    setReadOnly(true);
    setFrameShape(QFrame::NoFrame);
    setLineWrapMode(QTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
    setAcceptRichText(false);
    document()->setDocumentMargin(2);
    viewport()->setCursor(Qt::ArrowCursor);
}

void Memo::setVisible(bool visible)
{
    if (visible && !laidOut_) {
        // The toolkit's own layout, made anew by the document once none is set, lays the lines
        // out before the memo's first resize and paint.
        laidOut_ = true;
        document()->setDocumentLayout(nullptr);
        document()->documentLayout();
    }
    QTextEdit::setVisible(visible);
}

void Memo::SetLines(const QString& text)
{
    setPlainText(text);
    QTextCursor cursor(document());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    cursor.mergeBlockFormat(centred);
}

Button::Button(QWidget* parent) : QPushButton(parent)
{
    setAutoDefault(false);  // no button is the window's default or cancel button
    setDefault(false);
}

void Button::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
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
    const QRect captionRect(8, 0, metrics.horizontalAdvance(caption) + 4, metrics.height());
    painter.fillRect(captionRect, palette().color(QPalette::Window));
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(captionRect, Qt::AlignCenter, caption);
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

InputWatch* Watch()
{
    static QPointer<InputWatch> watch;
    if (!watch && qApp) {
        watch = new InputWatch(qApp);
        qApp->installEventFilter(watch);
    }
    return watch;
}

bool SameParent(const char* a, const char* b)
{
    return (a == nullptr && b == nullptr) || (a && b && std::strcmp(a, b) == 0);
}

QWidget* MakeControl(ControlKind kind, QWidget* parent)
{
    switch (kind) {
    case ControlKind::GroupBox: return new GroupBox(parent);
    case ControlKind::Memo: return new Memo(parent);
    case ControlKind::Button: return new Button(parent);
    case ControlKind::Label: return new Label(parent);
    case ControlKind::StaticText: return new StaticText(parent);
    case ControlKind::RadioButton: return new RadioButton(parent);
    case ControlKind::Panel: return new Panel(parent);
    case ControlKind::Image: return new Image(parent);
    }
    throw std::logic_error("unknown control kind");
}

void SetCaption(QWidget* control, const QString& caption)
{
    if (auto* label = qobject_cast<Label*>(control))
        label->SetCaption(caption);
    else if (auto* memo = qobject_cast<Memo*>(control))
        memo->SetLines(caption);
    else if (auto* box = qobject_cast<QGroupBox*>(control))
        box->setTitle(caption);
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(caption);
}

void Paint(QWidget* control, const ControlDesign& row)
{
    QPalette palette = control->palette();
    if (row.font) {
        control->setFont(ToQFont(*row.font));
        const QColor text = ToQColor(row.font->colour);
        palette.setColor(QPalette::WindowText, text);
        palette.setColor(QPalette::ButtonText, text);
        palette.setColor(QPalette::Text, text);
    }
    if (row.colour != Colour::Inherited) {
        const QColor ground = ToQColor(row.colour);
        palette.setColor(qobject_cast<Memo*>(control) ? QPalette::Base : QPalette::Window, ground);
        control->setAutoFillBackground(true);
    }
    control->setPalette(palette);
}

void Configure(QWidget* control, const ControlDesign& row)
{
    if (auto* label = qobject_cast<Label*>(control)) {
        label->setWordWrap(row.options & WordWrap);
        label->setAlignment(row.options & Centred ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignTop);
        label->setAutoFillBackground(!(row.options & Transparent));
        label->setTextInteractionFlags(Qt::NoTextInteraction);
        label->SetAutoSize(row.options & AutoSize || qobject_cast<StaticText*>(control));
        if (!qobject_cast<StaticText*>(control))
            label->lower();  // labels are drawn on the parent, beneath windowed siblings
    }
    control->setEnabled(!(row.options & Disabled));
    if (row.options & Hidden)
        control->hide();
}

}  // namespace

std::vector<QWidget*> BuildControls(std::span<const ControlDesign> design, QWidget* clientArea)
{
    Watch();  // from the first window on, so that the first key already counts
    std::vector<QWidget*> created;
    created.reserve(design.size());
    auto find = [&](const char* name) -> QWidget* {
        for (std::size_t i = 0; i < created.size(); ++i)
            if (std::strcmp(design[i].name, name) == 0)
                return created[i];
        throw std::logic_error(std::string("control designed before its parent: ") + name);
    };

    for (const ControlDesign& row : design) {
        QWidget* control = MakeControl(row.kind, row.parent ? find(row.parent) : clientArea);
        control->setObjectName(row.name);
        control->setGeometry(row.left, row.top, row.width, row.height);
        Paint(control, row);
        Configure(control, row);
        if (row.caption)
            SetCaption(control, QString::fromUtf8(row.caption));
        created.push_back(control);
    }

    // Tab order: within each parent by the design's order; a container's children take
    // the container's place in the chain.
    std::vector<QWidget*> chain;
    std::function<void(const char*)> visit = [&](const char* parent) {
        std::vector<std::size_t> siblings;
        for (std::size_t i = 0; i < design.size(); ++i)
            if (SameParent(design[i].parent, parent) && design[i].tabOrder != NoTabStop)
                siblings.push_back(i);
        std::stable_sort(siblings.begin(), siblings.end(),
                         [&](std::size_t a, std::size_t b) { return design[a].tabOrder < design[b].tabOrder; });
        for (std::size_t i : siblings) {
            if (created[i]->focusPolicy() != Qt::NoFocus)
                chain.push_back(created[i]);
            visit(design[i].name);
        }
    };
    visit(nullptr);
    for (std::size_t i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
    return created;
}

namespace {

template <typename Control>
Control* Require(QWidget* window, const char* name)
{
    QWidget* found = window->objectName() == QLatin1String(name) ? window : window->findChild<QWidget*>(name);
    auto* control = qobject_cast<Control*>(found);
    if (!control)
        throw std::logic_error(std::string("no control to describe: ") + name);
    return control;
}

void SetDescription(QWidget* control, const QString& description)
{
    if (control->accessibleDescription() != description)
        control->setAccessibleDescription(description);
}

}  // namespace

void DescribeControls(std::span<const SpeechDesign> speech, QWidget* window)
{
    for (const SpeechDesign& row : speech) {
        auto* control = Require<QWidget>(window, row.name);
        if (row.spokenName)
            control->setAccessibleName(QString::fromUtf8(row.spokenName));
        if (row.reading == Reading::Score) {
            auto* label = Require<Label>(window, row.name);
            auto follow = [label] { label->setAccessibleName(SpokenScore(label->Caption())); };
            follow();
            QObject::connect(label, &Label::CaptionChanged, label, follow);
        }

        std::vector<const Label*> context;
        for (const char* name : row.contextLabels)
            if (name)
                context.push_back(Require<Label>(window, name));
        const QString description = QString::fromUtf8(row.description ? row.description : "");
        const QString format = QString::fromUtf8(row.context ? row.context : "");
        auto describe = [control, context, description, format] {
            QStringList captions;
            for (const Label* label : context)
                captions << label->Caption();
            if (format.isEmpty() || captions.contains(QString())) {
                SetDescription(control, description);
                return;
            }
            // One pass over the format: a caption that holds "%2" is read as it stands.
            const QString filled =
                captions.size() == 1 ? format.arg(captions[0]) : format.arg(captions[0], captions[1]);
            SetDescription(control, description.isEmpty() ? filled : description + u' ' + filled);
        };
        describe();
        for (const Label* label : context)
            QObject::connect(label, &Label::CaptionChanged, control, describe);
    }
}

QString SpokenScore(const QString& caption)
{
    auto beforeFiller = [&caption](qsizetype end) {
        while (end > 0 && (caption[end - 1].isSpace() || caption[end - 1] == u'_'))
            --end;
        return end;
    };
    qsizetype digits = caption.size();
    while (digits > 0 && caption[digits - 1].isDigit())
        --digits;
    const qsizetype titleEnd = beforeFiller(digits);
    if (digits < caption.size() && titleEnd > 0 && titleEnd < digits)  // a title, filler, a score
        return caption.left(titleEnd) + QStringLiteral(": ") + caption.mid(digits);
    return caption.left(beforeFiller(caption.size()));
}

namespace {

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
    return text && text->isReadOnly();
}

}  // namespace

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
        const InputWatch* watch = Watch();
        settled->setFocus(watch && watch->keyboard ? Qt::ShortcutFocusReason : Qt::OtherFocusReason);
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

QString CaptionOf(const QWidget* control)
{
    if (auto* label = qobject_cast<const QLabel*>(control))
        return label->text();
    if (auto* memo = qobject_cast<const QTextEdit*>(control))
        return memo->toPlainText();
    if (auto* box = qobject_cast<const QGroupBox*>(control))
        return box->title();
    if (auto* button = qobject_cast<const QAbstractButton*>(control))
        return button->text();
    return {};
}

}  // namespace tul::platform
