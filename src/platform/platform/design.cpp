#include "platform/design.h"

#include "platform/controls.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>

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

namespace {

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
        if (row.options & ReadByTab)
            label->SetReadByTab(true);
    }
    if (auto* button = qobject_cast<Button*>(control); button && row.options & DeliberateKeys) {
        button->SetPressedByEnter(false);
        button->setFocusPolicy(Qt::TabFocus);
    }
    if (row.options & ReadByFocus)
        control->setFocusPolicy(Qt::TabFocus);
    control->setEnabled(!(row.options & Disabled));
    if (row.options & Hidden)
        control->hide();
}

}  // namespace

std::vector<QWidget*> BuildControls(std::span<const ControlDesign> design, QWidget* clientArea)
{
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
    // the container's place in the chain. A label read by Tab has its place set as a tab stop,
    // which it is again from when it is first shown.
    auto readByTab = [](QWidget* control) {
        auto* label = qobject_cast<Label*>(control);
        return label && label->ReadByTab() ? label : nullptr;
    };
    std::vector<QWidget*> chain;
    std::function<void(const char*)> visit = [&](const char* parent) {
        std::vector<std::size_t> siblings;
        for (std::size_t i = 0; i < design.size(); ++i)
            if (SameParent(design[i].parent, parent) && design[i].tabOrder != NoTabStop)
                siblings.push_back(i);
        std::stable_sort(siblings.begin(), siblings.end(),
                         [&](std::size_t a, std::size_t b) { return design[a].tabOrder < design[b].tabOrder; });
        for (std::size_t i : siblings) {
            if (created[i]->focusPolicy() != Qt::NoFocus || readByTab(created[i]))
                chain.push_back(created[i]);
            visit(design[i].name);
        }
    };
    visit(nullptr);
    for (QWidget* control : chain)
        if (Label* label = readByTab(control))
            label->setFocusPolicy(Qt::TabFocus);
    for (std::size_t i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
    for (QWidget* control : chain)
        if (Label* label = readByTab(control))
            label->SetReadByTab(true);
    return created;
}

}  // namespace tul::platform
