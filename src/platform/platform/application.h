#pragma once

// The one error path: every handler runs guarded, and an exception that escapes it is shown in
// one error box with the program's title.

#include <QString>

#include <exception>
#include <functional>

namespace tul::platform {

// The title the application shows in its message boxes: the program file's name without
// its directory, cut before the first full stop, every letter after the first in lower case.
QString ApplicationTitle(const QString& programFilePath);

// The text of the error box for an escaped exception: the message, with a full stop added
// when its last character sorts after ".".
QString ExceptionDialogText(const QString& message);

// What the error box says below its message for an escaped exception, in the words of the
// program's windows, which know what was being done and how the user goes on: an empty text for
// nothing. Without one installed the box shows the message alone.
using ErrorExplanation = std::function<QString(const std::exception& error)>;
void SetErrorExplanation(ErrorExplanation explanation);

// A path from outside the program (a folder's name) as it stands in an explanation: between
// U+2068 and U+2069, so that no direction it holds (a right-to-left override, say) changes the
// words around it, with every isolate it opens closed before its end, and each of its control
// characters (a line feed, a tab) shown as "\uFFFD", the sign of a character that cannot be shown,
// so that the line stays one line and nothing of the path is invisible. The box keeps such a path on one line where a
// line can hold it, with what is glued to it (the colon after it); otherwise it breaks it after its separators, and
// inside a name only where the name alone is wider than a line.
QString PathForLine(const QString& path);

// Reports an escaped exception in a modal error box with one OK button: the message as the
// box's text, the explanation, if any, below it as its informative text. Both are shown as plain
// text, whatever they hold, and no link in them can be opened.
void ShowException(const std::exception& error);

// Loads what the error box shows that comes from files (its icon, from the desktop's icon theme),
// so that a box shown when memory or descriptors have run out need not load it then. Start-up has
// it called just after the first window is painted.
void PrepareErrorBox();

// Every event handler runs through here: an exception that escapes the handler abandons
// the rest of it, is reported, and the event loop goes on. Exceptions must never pass
// through Qt's event dispatch. A step abandoned because the program is ending (StepAbandoned)
// or stopped by the user (StepStopped) ends the handler without a report.
void RunGuarded(const std::function<void()>& handler) noexcept;

}  // namespace tul::platform
