#pragma once

// How the controls of a window read to a screen reader: a table of spoken names and
// descriptions (SpeechDesign), applied to a built window by DescribeControls and kept up to
// date as the captions they depend on change; the screens that a control reads with it
// (ScreenReading), brought up to date after every handler; and announcements.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <span>

namespace tul::platform {

// How a control reads to a screen reader, beside what it shows: a name, and a description of
// what it means. `context` completes the description with the current captions of up to two
// labels ("%1", "%2"), kept up to date as those captions change; left out while the first is
// empty, while an empty second one reads as nothing.
//
// A label's spoken name can follow its caption instead: `reading` makes the name from the
// caption, and is asked again on every change of the caption. Without it, the name is
// `spokenName`, or else the caption as the toolkit reads it.
using CaptionReading = QString (*)(const QString& caption);

struct SpeechDesign {
    const char* name;  // the control's design name; the window's own name for the window
    const char* spokenName = nullptr;
    const char* description = nullptr;
    const char* context = nullptr;
    std::array<const char*, 2> contextLabels{};
    CaptionReading reading = nullptr;  // only for a Label
};

// Gives the controls of a window (and the window itself) their spoken names and descriptions.
void DescribeControls(std::span<const SpeechDesign> speech, QWidget* window);

// What a control reads with it while a part of the screen shows: a go-on button carries the
// screen it goes on from (an instruction, the results), so that a screen reader hears that
// screen as the focus lands on the button. While `shown` shows, the control's description is
// the spoken content of `shown` (SpokenContent) followed by `then`; otherwise the description
// it had when ReadScreens was called. The first row that applies wins. For controls whose
// description follows no caption (SpeechDesign::context).
struct ScreenReading {
    const char* name;   // the control that reads the screen
    const char* shown;  // the part of the screen it reads while that part shows
    const char* then;   // read after it: what the control does from there
};

// Keeps the readings of a window; they are brought up to the screen by SettleScreen.
void ReadScreens(std::span<const ScreenReading> readings, QWidget* window);

// What a control says when it is read out as part of a screen: a memo its paragraphs, a label
// its spoken name, a group box its title and then its shown labels in the Tab order; each part
// ends with a full stop where it has no closing mark of its own.
QString SpokenContent(const QWidget* control);

// Says a text to a screen reader at once, wherever the focus is and without moving it. Qt 6.4
// has no announcement of its own: on Windows the text goes out as a value change of the
// focused control, which the UI Automation bridge raises as a notification (NVDA, Narrator and
// JAWS speak it); elsewhere a notification of the window, unseen, comes up with the text as its
// name, which AT-SPI readers such as Orca speak as it shows.
void Announce(QWidget* window, const QString& text);

// Hears each announcement that comes up as a notification (not on Windows), besides the screen
// reader, by the notification that carries it, whose name is the text: a screen reader asks for
// the name once the handler is done. For a listener with no screen reader behind it, such as
// the offscreen platform's, to which the toolkit sends no accessibility event. One listener at a
// time; an empty one stops listening.
using AnnouncementListener = std::function<void(QWidget* notification)>;
void ListenToAnnouncements(AnnouncementListener listener);

// The control that has the keyboard focus as a handler starts, what it reads then, and how many
// times the focus had moved in the program by then.
struct FocusBeforeHandler {
    QPointer<QWidget> control;
    QString description;
    unsigned focusMoves = 0;
};
// Called as a handler starts; SettleScreenOfAllWindows after it, always (the handler runs
// guarded). A handler run inside another is settled with the outer one.
FocusBeforeHandler NoteFocus();

// What follows every handler, once it has changed the screen: the readings of each window are
// brought up to the new screen (ReadScreens), then the focus is settled (focus.h). A control
// that keeps the focus is not read out again by a screen reader, and Qt 6.4 gives AT-SPI no text
// with a changed description: so where the control that had the focus as the handler started
// has kept it all along and reads differently now (the next respondent's instruction, the next
// item of a sheet), its new description is announced. A control the focus came back to (from a
// file dialog the handler opened) is read out anew as it does, by the reader, which asks for its
// description once the handler is done: announced too, it would be heard twice.
void SettleScreenOfAllWindows(const FocusBeforeHandler& before);

}  // namespace tul::platform
