#pragma once

// How the controls of a window read to a screen reader: a table of spoken names and
// descriptions (SpeechDesign), applied to a built window by DescribeControls and kept up to
// date as the captions they depend on change.

#include <QString>
#include <QWidget>

#include <array>
#include <span>

namespace tul::platform {

// How a control reads to a screen reader, beside what it shows: a name, and a description of
// what it means. `context` completes the description with the current captions of up to two
// labels ("%1", "%2"), kept up to date as those captions change and left out while any of
// them is empty.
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

}  // namespace tul::platform
