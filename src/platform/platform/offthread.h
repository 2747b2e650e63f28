#pragma once

// Steps that can take long (reading a file) run off the window's thread, in order: the window's
// code waits for the step without blocking the event loop, then goes on exactly where it was.

#include <QString>

#include <chrono>
#include <functional>
#include <stop_token>

namespace tul::platform {

// Thrown on the window's thread when a wait is given up because the program is ending (the
// main window was closed while the step ran). RunGuarded lets it pass without a word: the rest
// of the handler is abandoned and nothing is reported. It is no std::exception, so that nothing
// on the way mistakes it for a failure.
class StepAbandoned {};

// Thrown on the window's thread when the user stops a long step from the progress window
// («Прервать», Esc, its close box). The step is asked to stop through its stop token and is not
// waited for. RunGuarded lets it pass without a word, like StepAbandoned, but the program goes
// on: whoever on the way undoes a failed step's work (catching everything and throwing it on)
// undoes it here too, so a stop leaves the screen exactly as a failure does, without the box.
class StepStopped {};

// What the progress window says while a long step runs.
struct ProgressNote {
    QString title;                    // the window's title
    QString text;                     // what is being done
    std::function<QString()> howFar;  // how far it has come; asked on the window's thread
};

// While a step is younger than this, the windows keep their last frame (about one frame of a
// 60 Hz screen): one that ends by then leaves them to paint once, after the handler that waits.
inline constexpr std::chrono::milliseconds PaintHoldLimit{16};
// A step that lasts longer than this shows the progress window.
inline constexpr std::chrono::milliseconds ProgressDelay{500};
// How often the progress window asks how far the step has come.
inline constexpr std::chrono::milliseconds ProgressInterval{100};

// Runs `step` on a worker thread and returns once it has ended; an exception it throws is thrown
// again here, on the window's thread. Meanwhile the event loop runs (the windows repaint once
// the step is PaintHoldLimit old, and the window manager is answered), but no user input (mouse, keys, wheel,
// shortcuts, context menus, touch) reaches any window except the progress window, which comes up, modal, once the step
// has lasted ProgressDelay and closes by itself when it ends. Input that had reached the program before the step ended
// is swallowed too.
//
// The progress window's button «Прервать», Esc and its close box stop the step: its stop token is
// set and the wait ends at once with StepStopped. If the application is told to quit while the
// step runs, the token is set too and the wait ends at once with StepAbandoned. Either way the
// worker is left to notice the token, or to finish, or to die with the process: a read can block
// for good, so it is never joined then. The step must therefore own everything it uses (capture
// by value) and touch neither Qt nor globals that die at exit.
void RunOffThread(std::function<void(std::stop_token)> step, const ProgressNote& note);

// The same for a step that cannot be stopped: stopping only ends the wait for it.
inline void RunOffThread(std::function<void()> step, const ProgressNote& note)
{
    RunOffThread([step = std::move(step)](const std::stop_token&) { step(); }, note);
}

}  // namespace tul::platform
