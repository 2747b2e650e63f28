#include "platform/offthread.h"

#include "platform/windowmanager.h"

#include "text/inouterror.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace tul::platform {

namespace {

bool IsUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NativeGesture:
    case QEvent::Gesture:
    case QEvent::GestureOverride:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: return true;
    default: return false;
    }
}

// While it lives, no user input reaches any object but the one window allowed (none at first).
// It filters the whole application, so input is stopped where Qt delivers it first: at the
// window, before a widget or a shortcut sees it.
class InputSwallower : public QObject {
public:
    InputSwallower() { QCoreApplication::instance()->installEventFilter(this); }
    ~InputSwallower() override { QCoreApplication::instance()->removeEventFilter(this); }
    InputSwallower(const InputSwallower&) = delete;
    InputSwallower& operator=(const InputSwallower&) = delete;

    void Allow(QWidget* window) { allowed_ = window; }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        return IsUserInput(event->type()) && !InsideAllowed(receiver);
    }

private:
    bool InsideAllowed(QObject* receiver) const
    {
        if (!allowed_)
            return false;
        if (auto* widget = qobject_cast<QWidget*>(receiver))
            return widget->window() == allowed_;
        if (auto* window = qobject_cast<QWindow*>(receiver))
            return window == allowed_->windowHandle();
        return false;  // a shortcut's action, or anything else that is not the window
    }

    QPointer<QWidget> allowed_;
};

// The button that stops the step. It is no default button, and it takes the focus only from Tab
// or a click; once it has it, Space and Return press it, as on any button.
class StopButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier &&
            !event->isAutoRepeat()) {
            click();
            return;
        }
        QPushButton::keyPressEvent(event);
    }
};

// The small modal window that shows a long step is working. The user stops the step with its
// button «Прервать», with Esc or with its close box (or the window manager's close key); the
// window does not close then, RunOffThread closes it. The window itself has the focus when it
// comes up, not the button: a Space or Return typed ahead for the screen that follows must not
// throw the step away. The application can close the window: Qt closes every window before it
// quits, and a window that refused would keep the program from ending.
class ProgressWindow : public QDialog {
public:
    ProgressWindow(const ProgressNote& note, std::function<void()> stop, QWidget* parent)
        : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowCloseButtonHint),
          howFar_(note.howFar),
          stop_(std::move(stop))
    {
        setObjectName("progressWindow");
        setWindowTitle(note.title);
        setWindowModality(Qt::ApplicationModal);

        auto* text = new QLabel(note.text, this);
        text->setObjectName("progressText");  // broken into lines by its author, not by the label
        text->setTextFormat(Qt::PlainText);
        count_ = new QLabel(this);
        count_->setObjectName("progressCount");
        count_->setTextFormat(Qt::PlainText);
        auto* busy = new QProgressBar(this);  // no end is known: the bar only shows it is busy
        busy->setObjectName("progressBar");
        busy->setRange(0, 0);
        busy->setTextVisible(false);
        auto* stopButton = new StopButton(QStringLiteral("Прервать"), this);
        stopButton->setObjectName("progressStop");
        stopButton->setAutoDefault(false);
        connect(stopButton, &QPushButton::clicked, this, [this] { stop_(); });

        auto* layout = new QVBoxLayout(this);
        layout->addWidget(text);
        layout->addWidget(count_);
        layout->addWidget(busy);
        layout->addWidget(stopButton, 0, Qt::AlignRight);
        layout->setSizeConstraint(QLayout::SetFixedSize);
        text->setMinimumWidth(text->fontMetrics().averageCharWidth() * 44);
        setFocusPolicy(Qt::StrongFocus);
        setFocus();

        Update();
        connect(&timer_, &QTimer::timeout, this, &ProgressWindow::Update);
        timer_.start(ProgressInterval);
    }

    void reject() override { stop_(); }  // Esc

protected:
    void closeEvent(QCloseEvent* event) override
    {
        if (event->spontaneous()) {  // from the window manager, on the user's behalf
            event->ignore();
            stop_();
        }
    }

private:
    void Update()
    {
        if (howFar_)
            count_->setText(howFar_());
    }

    std::function<QString()> howFar_;
    std::function<void()> stop_;
    QLabel* count_;
    QTimer timer_;
};

// The windows keep their last frame while a step is young. A step that ends within
// PaintHoldLimit is done before anyone could see a frame of it, and the handler that waits for
// it has more to change: the windows go from the screen before the step to the screen after the
// handler in one paint, as if the step had run within the handler. A longer one lets them paint
// what the handler has done so far, as the step goes on. The hold keeps back each window's
// request to paint, not its changes: they gather as they come, and the paint once the hold is over
// draws what changed and nothing else. (A window the system exposes is painted at once, as ever:
// what it showed there is gone.)
class PaintHold : public QObject {
public:
    PaintHold()
    {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible()) {
                window->installEventFilter(this);
                held_.push_back({window});
            }
        release_.setSingleShot(true);
        release_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&release_, &QTimer::timeout, [this] { Release(); });
        release_.start(PaintHoldLimit);
    }
    ~PaintHold() override { Release(); }
    PaintHold(const PaintHold&) = delete;
    PaintHold& operator=(const PaintHold&) = delete;

    // Each window painted once it is given back, on the event loop's next round.
    void Release()
    {
        release_.stop();
        for (const Held& held : held_)
            if (held.window) {
                held.window->removeEventFilter(this);
                // A request kept back leaves the toolkit waiting for its answer, asking for no
                // other paint until then: it is asked again here.
                if (held.requested)
                    QCoreApplication::postEvent(held.window, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
            }
        held_.clear();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::UpdateRequest)
            return QObject::eventFilter(watched, event);
        for (Held& held : held_)
            if (held.window == watched)
                held.requested = true;
        return true;
    }

private:
    struct Held {
        QPointer<QWidget> window;
        bool requested = false;
    };
    std::vector<Held> held_;
    QTimer release_;
};

// The loop the window's thread waits in; it knows what ended it: the step's end, the user's
// stop, or neither (the application is quitting). The first of the step's end and the stop
// counts, the other comes too late.
class WaitLoop : public QEventLoop {
public:
    enum class End { Quit, StepEnded, Stopped };

    void Finish(End end)
    {
        if (end_ != End::Quit)
            return;
        end_ = end;
        quit();
    }
    End HowEnded() const { return end_; }

private:
    End end_ = End::Quit;
};

// What the worker and the window's thread share. The worker holds its own reference, so an
// abandoned step keeps this alive for as long as it runs; it reaches Qt only through `loop`,
// and only while the window's thread still waits in it.
struct Shared {
    std::mutex mutex;
    std::condition_variable endTold;  // when `ended` is set: for the window's thread waiting outside its loop
    WaitLoop* loop = nullptr;         // under mutex; set only while the window's thread waits in it
    std::exception_ptr error;         // written by the worker before it wakes the loop
    bool ended = false;               // under mutex; set by the worker with the error
};

// How often the window's thread looks whether the step has ended, should the worker have had no
// memory left to tell it.
constexpr std::chrono::milliseconds EndLookInterval{100};

// How long the window's thread waits for a step before it goes into its loop. A short step (the
// report step over a small file takes some tens of microseconds) is done by then, and waking the
// loop for it would cost more than the step: no input could get through meanwhile anyway.
constexpr std::chrono::milliseconds QuickStepWait{4};

// The thread the steps run on, kept from one step to the next: starting and ending a thread
// (its stack mapped and unmapped, its memory arena made) cost more than a short step itself. A
// step given up keeps its thread to itself until it ends, and the next step gets a new one.
// Only the window's thread hands out steps. At the program's end an idle kept thread is ended
// and joined; one still busy with a step is left to the process's end.
class StepThread {
public:
    struct State {
        std::mutex mutex;
        std::condition_variable wake;
        std::function<void()> job;  // under mutex: the step handed over, until the thread takes it
        bool busy = false;          // under mutex: a step is handed over and not yet seen to end
        bool lost = false;          // under mutex: its step was given up; the thread ends after it
        bool ending = false;        // under mutex: the program ends; an idle thread ends too
    };
    using Handle = std::shared_ptr<State>;

    // Runs `job` on the kept thread, starting one first if there is none or the one there is
    // still busy. A thread that cannot be started fails as the step would, with the system's error.
    static Handle Run(std::function<void()> job)
    {
        Kept& kept = TheKept();
        if (kept.state) {
            const std::lock_guard lock(kept.state->mutex);
            if (kept.state->busy)  // a step within a step's wait: the outer one keeps its thread
                kept.LetGo();
        }
        if (!kept.state)
            kept.Start();
        {
            const std::lock_guard lock(kept.state->mutex);
            kept.state->job = std::move(job);
            kept.state->busy = true;
        }
        kept.state->wake.notify_one();
        return kept.state;
    }

    // The step on `thread` has ended, as the window's thread has seen: the thread takes the next
    // step, even one handed over before it has quite let go of this one.
    static void Ended(const Handle& thread)
    {
        const std::lock_guard lock(thread->mutex);
        thread->busy = false;
    }

    // The step on `thread` was given up: its thread ends once the step does, and is not used again.
    static void GiveUp(const Handle& thread)
    {
        Kept& kept = TheKept();
        const std::lock_guard lock(thread->mutex);
        thread->lost = true;
        if (kept.state == thread)
            kept.LetGo();
    }

private:
    struct Kept {
        Handle state;
        std::thread thread;

        Kept() = default;
        Kept(const Kept&) = delete;
        Kept& operator=(const Kept&) = delete;
        ~Kept()
        {
            if (!state)
                return;
            bool idle = false;
            {
                const std::lock_guard lock(state->mutex);
                idle = !state->busy;
                state->ending = true;
            }
            state->wake.notify_one();
            if (idle)
                thread.join();
            else
                thread.detach();
        }

        // Under the state's lock: the thread is left to its step and ends after it.
        void LetGo()
        {
            state->lost = true;
            thread.detach();
            state.reset();
        }

        void Start()
        {
            try {
                auto started = std::make_shared<State>();
                // The thread owns its state, so that neither outlives the other at the program's end.
                thread = std::thread([started] { Serve(*started); });
                state = std::move(started);
            } catch (const std::system_error& error) {
                throw text::InOutError(text::OsCodeFromErrno(error.code().value(), text::IoDirection::Reading));
            } catch (const std::bad_alloc&) {
                throw text::InOutError(text::OsCodeFromErrno(ENOMEM, text::IoDirection::Reading));
            }
        }
    };

    static Kept& TheKept()
    {
        static Kept kept;
        return kept;
    }

    static void Serve(State& state)
    {
        std::unique_lock lock(state.mutex);
        for (;;) {
            state.wake.wait(lock, [&] { return state.job || state.ending; });
            if (!state.job)
                return;
            std::function<void()> job = std::move(state.job);
            state.job = nullptr;
            lock.unlock();
            job();
            job = nullptr;
            lock.lock();
            if (state.lost || state.ending)
                return;
        }
    }
};

std::shared_ptr<Shared> MakeShared()
{
    try {
        return std::make_shared<Shared>();
    } catch (const std::bad_alloc&) {
        throw text::InOutError(text::OsCodeFromErrno(ENOMEM, text::IoDirection::Reading));
    }
}

}  // namespace

void RunOffThread(std::function<void(std::stop_token)> step, const ProgressNote& note)
{
    const std::shared_ptr<Shared> shared = MakeShared();
    WaitLoop loop;
    InputSwallower swallower;
    PaintHold paintHold;
    std::stop_source stop;

    const StepThread::Handle worker =
        StepThread::Run([shared, step = std::move(step), token = stop.get_token()]() mutable {
            std::exception_ptr error;
            try {
                // Gone before the end is told: what the step owns (its file) is let go by then.
                const auto ownedStep = std::move(step);
                ownedStep(token);
            } catch (...) {
                error = std::current_exception();
            }
            const std::lock_guard lock(shared->mutex);
            shared->error = error;
            shared->ended = true;
            shared->endTold.notify_one();
            if (WaitLoop* loop = shared->loop) {
                try {
                    QMetaObject::invokeMethod(
                        loop, [loop] { loop->Finish(WaitLoop::End::StepEnded); }, Qt::QueuedConnection);
                } catch (const std::bad_alloc&) {
                    // No memory for the call: the window's thread sees the end at its next look.
                }
            }
        });

    {
        std::unique_lock lock(shared->mutex);
        if (shared->endTold.wait_for(lock, QuickStepWait, [&] { return shared->ended; }))
            loop.Finish(WaitLoop::End::StepEnded);
        else
            shared->loop = &loop;
    }

    std::unique_ptr<ProgressWindow> progress;
    if (loop.HowEnded() == WaitLoop::End::Quit) {
        // Where the worker could not call the window's thread (no memory left for the call), the
        // end is seen here, a little later.
        QTimer lookForTheEnd;
        lookForTheEnd.setInterval(EndLookInterval);
        QObject::connect(&lookForTheEnd, &QTimer::timeout, [&] {
            const std::lock_guard lock(shared->mutex);
            if (shared->ended)
                loop.Finish(WaitLoop::End::StepEnded);
        });
        lookForTheEnd.start();

        QTimer appear;
        appear.setSingleShot(true);
        appear.setTimerType(Qt::PreciseTimer);  // a coarse timer may fire early
        QObject::connect(&appear, &QTimer::timeout, [&] {
            paintHold.Release();
            progress = std::make_unique<ProgressWindow>(
                note, [&loop] { loop.Finish(WaitLoop::End::Stopped); }, QApplication::activeWindow());
            swallower.Allow(progress.get());
            progress->show();
        });
        appear.start(ProgressDelay);

        loop.exec();
        {
            const std::lock_guard lock(shared->mutex);
            shared->loop = nullptr;
        }
    }

    const WaitLoop::End end = loop.HowEnded();
    if (end == WaitLoop::End::Quit) {
        // The application is quitting. A blocked read could hold the wait for good, so the
        // worker is asked to stop and let go; it owns all it uses and the process's end ends it.
        stop.request_stop();
        StepThread::GiveUp(worker);
        swallower.Allow(nullptr);
        progress.reset();
        throw StepAbandoned{};
    }
    if (end == WaitLoop::End::Stopped) {
        // The same for a step the user stopped: it ends by itself once it sees its token, or
        // once the read it is blocked in returns, and what it owns goes with it.
        stop.request_stop();
        StepThread::GiveUp(worker);
    } else {
        StepThread::Ended(worker);
    }
    // Input that was made while the step ran may still wait in the window system's queue:
    // fetch it now, while it is still swallowed, so that none reaches the screen that follows.
    TakeInputSoFar();
    swallower.Allow(nullptr);
    progress.reset();
    if (end == WaitLoop::End::Stopped)
        throw StepStopped{};
    if (shared->error)
        std::rethrow_exception(shared->error);
}

}  // namespace tul::platform
