#pragma once

// Steps that can take long (reading a file) run off the window's thread, in order: the window's
// code waits for the step without blocking the event loop, then goes on exactly where it was.

#include <QString>

#include <chrono>
#include <functional>

namespace tul::platform {

// Thrown on the window's thread when a wait is given up because the program is ending (the
// main window was closed while the step ran). RunGuarded lets it pass without a word: the rest
// of the handler is abandoned and nothing is reported. It is no std::exception, so that nothing
// on the way mistakes it for a failure.
class StepAbandoned {};

// What the progress window says while a long step runs.
struct ProgressNote {
    QString title;                    // the window's title
    QString text;                     // what is being done
    std::function<QString()> howFar;  // how far it has come; asked on the window's thread
};

// A step that lasts longer than this shows the progress window.
inline constexpr std::chrono::milliseconds ProgressDelay{500};
// How often the progress window asks how far the step has come.
inline constexpr std::chrono::milliseconds ProgressInterval{100};

// Runs `step` on a worker thread and returns once it has ended; an exception it throws is thrown
// again here, on the window's thread. Meanwhile the event loop runs (the windows repaint and the
// window manager is answered), but no user input (mouse, keys, wheel, shortcuts, context menus,
// touch) reaches any window except the progress window, which comes up, modal, once the step has
// lasted ProgressDelay and closes by itself when it ends. Input that had reached the program
// before the step ended is swallowed too.
//
// If the application is told to quit while the step runs, the wait ends at once with
// StepAbandoned and the worker is left to finish or to die with the process: a read can block for
// good, so it is never joined then. The step must therefore own everything it uses (capture by
// value) and touch neither Qt nor globals that die at exit.
void RunOffThread(std::function<void()> step, const ProgressNote& note);

}  // namespace tul::platform
