#include "platform/speech.h"

#include "platform/controls.h"
#include "platform/focus.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QStringList>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tul::platform {

namespace {

template <typename Control>
Control* Require(QWidget* window, const char* name)
{
    QWidget* found = window->objectName() == QLatin1String(name) ? window : window->findChild<QWidget*>(name);
    // The cast yields null for a missing widget and for one of another class, so both throw below.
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

// A sentence as a listener needs it: a heading or a caption without a closing mark gets a full
// stop, so that the reader pauses before what follows.
QString Sentence(const QString& text)
{
    QString simplified = text.simplified();
    if (simplified.isEmpty() || QStringLiteral(".!?:;…").contains(simplified.back()))
        return simplified;
    return simplified + u'.';
}

// The readings of one window, resolved to its controls once.
class ScreenReadings : public QObject {
public:
    struct Row {
        QWidget* control;
        QWidget* shown;
        QString then;
        QString otherwise;
    };

    ScreenReadings(QWidget* window, std::vector<Row> rows) : QObject(window), window_(window), rows_(std::move(rows)) {}

    static ScreenReadings* Of(const QWidget* window)
    {
        for (QObject* child : window->children())
            if (auto* readings = dynamic_cast<ScreenReadings*>(child))
                return readings;
        return nullptr;
    }

    // Brings each control's description up to the screen.
    void Refresh() const
    {
        for (auto row = rows_.begin(); row != rows_.end(); ++row) {
            const auto first =
                std::find_if(rows_.begin(), rows_.end(), [&](const Row& r) { return r.control == row->control; });
            if (first != row)
                continue;  // each control once, from its first row on
            const auto applies = std::find_if(row, rows_.end(), [this, control = row->control](const Row& r) {
                return r.control == control && r.shown->isVisibleTo(window_);
            });
            SetDescription(row->control, applies != rows_.end() ? SpokenContent(applies->shown) + u' ' + applies->then
                                                                : row->otherwise);
        }
    }

private:
    QWidget* window_;
    std::vector<Row> rows_;
};

AnnouncementListener announcementListener;

// The unseen notification that carries announcements on AT-SPI: no size, no paint, no input.
class Announcer : public QWidget {
public:
    explicit Announcer(QWidget* host) : QWidget(host)
    {
        // Before the first event about it, which makes its accessible interface, kept from then on.
        static const bool installed = [] {
            QAccessible::installFactory([](const QString&, QObject* object) -> QAccessibleInterface* {
                auto* announcer = dynamic_cast<Announcer*>(object);
                return announcer ? new QAccessibleWidget(announcer, QAccessible::Notification) : nullptr;
            });
            return true;
        }();
        Q_UNUSED(installed);
        setObjectName(QStringLiteral("announcement"));
        setGeometry(0, 0, 0, 0);
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

    static Announcer& Of(QWidget* window)
    {
        QWidget* host = Host(window);
        for (QObject* child : host->children())
            if (auto* announcer = dynamic_cast<Announcer*>(child))
                return *announcer;
        return *new Announcer(host);
    }

    // A notification is spoken as it comes up. It comes up once; for each later text it goes
    // away and comes up anew only as the screen reader sees it: a child widget shown again has
    // the toolkit ask the X server where the pointer is, a round trip inside every key.
    void Say(const QString& text)
    {
        setAccessibleName(text);
        if (isHidden()) {
            show();
        } else {
            QAccessibleEvent gone(this, QAccessible::ObjectHide);
            QAccessible::updateAccessibility(&gone);
            QAccessibleEvent come(this, QAccessible::ObjectShow);
            QAccessible::updateAccessibility(&come);
        }
        if (announcementListener)
            announcementListener(this);
    }

private:
    // Where in the window the notification comes up: a child that shows or hides has its
    // parent's layout worked out anew, and a main window's lays out its menu bar and client area,
    // so it comes up in the client area, which has none.
    static QWidget* Host(QWidget* window)
    {
        auto* main = qobject_cast<QMainWindow*>(window);
        return main && main->centralWidget() && !main->centralWidget()->layout() ? main->centralWidget() : window;
    }
};

bool OnWindows() { return QGuiApplication::platformName() == QLatin1String("windows"); }

}  // namespace

void DescribeControls(std::span<const SpeechDesign> speech, QWidget* window)
{
    for (const SpeechDesign& row : speech) {
        auto* control = Require<QWidget>(window, row.name);
        if (row.spokenName)
            control->setAccessibleName(QString::fromUtf8(row.spokenName));
        if (row.reading) {
            auto* label = Require<Label>(window, row.name);
            auto follow = [label, reading = row.reading] { label->setAccessibleName(reading(label->Caption())); };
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
            if (format.isEmpty() || captions.first().isEmpty()) {
                SetDescription(control, description);
                return;
            }
            // A second label with nothing in it reads as nothing, the space after it too.
            QString shape = format;
            if (captions.size() == 2 && captions[1].isEmpty())
                shape.replace(QStringLiteral("%2 "), QString()).replace(QStringLiteral("%2"), QString());
            // One pass over the format: a caption that holds "%2" is read as it stands.
            const QString filled = captions.size() == 2 && shape.contains(QStringLiteral("%2"))
                                       ? shape.arg(captions[0], captions[1])
                                       : shape.arg(captions[0]);
            SetDescription(control, description.isEmpty() ? filled : description + u' ' + filled);
        };
        describe();
        for (const Label* label : context)
            QObject::connect(label, &Label::CaptionChanged, control, describe);
    }
}

void ReadScreens(std::span<const ScreenReading> readings, QWidget* window)
{
    std::vector<ScreenReadings::Row> rows;
    for (const ScreenReading& reading : readings) {
        auto* control = Require<QWidget>(window, reading.name);
        rows.push_back({control, Require<QWidget>(window, reading.shown), QString::fromUtf8(reading.then),
                        control->accessibleDescription()});
    }
    delete ScreenReadings::Of(window);
    (new ScreenReadings(window, std::move(rows)))->Refresh();
}

QString SpokenContent(const QWidget* control)
{
    if (const auto* memo = qobject_cast<const Memo*>(control)) {
        // Paragraphs are parted by empty lines; the lines within one run on.
        QStringList sentences;
        QString paragraph;
        auto endParagraph = [&] {
            if (const QString sentence = Sentence(paragraph); !sentence.isEmpty())
                sentences << sentence;
            paragraph.clear();
        };
        for (const QString& line : memo->Lines().split(u'\n')) {
            if (line.trimmed().isEmpty()) {
                endParagraph();
                continue;
            }
            paragraph += line + u'\n';
        }
        endParagraph();
        return sentences.join(u' ');
    }
    if (const auto* label = qobject_cast<const QLabel*>(control))
        return Sentence(label->accessibleName().isEmpty() ? label->text() : label->accessibleName());
    if (const auto* box = qobject_cast<const QGroupBox*>(control)) {
        QStringList sentences;
        if (const QString title = Sentence(box->title()); !title.isEmpty())
            sentences << title;
        // In the order of the focus chain: the order of the design, as the Tab order keeps it.
        std::vector<const QLabel*> labels;
        for (const QWidget* link = box->nextInFocusChain(); link && link != box; link = link->nextInFocusChain())
            if (auto* label = qobject_cast<const QLabel*>(link); label && label->parentWidget() == box)
                if (std::find(labels.begin(), labels.end(), label) == labels.end() && label->isVisibleTo(box))
                    labels.push_back(label);
        for (const QLabel* label : labels)
            if (const QString sentence = SpokenContent(label); !sentence.isEmpty())
                sentences << sentence;
        return sentences.join(u' ');
    }
    return Sentence(control->accessibleName());
}

void ListenToAnnouncements(AnnouncementListener listener) { announcementListener = std::move(listener); }

void Announce(QWidget* window, const QString& text)
{
    if (text.isEmpty())
        return;
    if (OnWindows()) {
        QWidget* focused = window->focusWidget();
        QAccessibleValueChangeEvent event(focused ? focused : window, text);
        QAccessible::updateAccessibility(&event);
        return;
    }
    Announcer::Of(window).Say(text);
}

namespace {

// Handlers under way: a key handler that clicks a button runs the button's handler inside its
// own, and only the outermost settles the screen, so that nothing is announced twice.
int handlersRunning = 0;

// How many times the keyboard focus has moved from one control to another, in any window.
unsigned focusMoves = 0;

void CountFocusMoves()
{
    static const bool counting = [] {
        QObject::connect(qApp, &QApplication::focusChanged, qApp, [] { ++focusMoves; });
        return true;
    }();
    Q_UNUSED(counting);
}

}  // namespace

FocusBeforeHandler NoteFocus()
{
    CountFocusMoves();
    ++handlersRunning;
    QWidget* focused = QApplication::focusWidget();
    return {focused, focused ? focused->accessibleDescription() : QString(), focusMoves};
}

void SettleScreenOfAllWindows(const FocusBeforeHandler& before)
{
    if (--handlersRunning > 0)
        return;
    handlersRunning = 0;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || (window->windowType() != Qt::Window && window->windowType() != Qt::Dialog))
            continue;
        if (const ScreenReadings* readings = ScreenReadings::Of(window))
            readings->Refresh();
        SettleFocus(window);
        QWidget* focused = window->focusWidget();
        if (focused && focused == before.control && focused->hasFocus() && focusMoves == before.focusMoves &&
            focused->accessibleDescription() != before.description)
            Announce(window, focused->accessibleDescription());
    }
}

}  // namespace tul::platform
