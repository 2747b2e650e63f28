#include "platform/offthread.h"

#include "text/inouterror.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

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

// The small modal window that shows a long step is working. The user cannot close it (it closes
// by itself when the step ends), but the application can: Qt closes every window before it
// quits, and a window that refused would keep the program from ending.
class ProgressWindow : public QDialog {
public:
    ProgressWindow(const ProgressNote& note, QWidget* parent)
        : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), howFar_(note.howFar)
    {
        setObjectName("progressWindow");
        setWindowTitle(note.title);
        setWindowModality(Qt::ApplicationModal);

        auto* text = new QLabel(note.text, this);
        text->setObjectName("progressText");  // broken into lines by its author, not by the label
        count_ = new QLabel(this);
        count_->setObjectName("progressCount");
        auto* busy = new QProgressBar(this);  // no end is known: the bar only shows it is busy
        busy->setObjectName("progressBar");
        busy->setRange(0, 0);
        busy->setTextVisible(false);

        auto* layout = new QVBoxLayout(this);
        layout->addWidget(text);
        layout->addWidget(count_);
        layout->addWidget(busy);
        layout->setSizeConstraint(QLayout::SetFixedSize);
        text->setMinimumWidth(text->fontMetrics().averageCharWidth() * 44);

        Update();
        connect(&timer_, &QTimer::timeout, this, &ProgressWindow::Update);
        timer_.start(ProgressInterval);
    }

    void reject() override {}  // Esc does nothing

protected:
    void closeEvent(QCloseEvent* event) override
    {
        if (event->spontaneous())  // from the window manager, on the user's behalf
            event->ignore();
    }

private:
    void Update()
    {
        if (howFar_)
            count_->setText(howFar_());
    }

    std::function<QString()> howFar_;
    QLabel* count_;
    QTimer timer_;
};

// The loop the window's thread waits in; it knows whether the step's end is what ended it.
class WaitLoop : public QEventLoop {
public:
    void StepEnded()
    {
        stepEnded_ = true;
        quit();
    }
    bool HasStepEnded() const { return stepEnded_; }

private:
    bool stepEnded_ = false;
};

// What the worker and the window's thread share. The worker holds its own reference, so an
// abandoned step keeps this alive for as long as it runs; it reaches Qt only through `loop`,
// and only while the window's thread still waits in it.
struct Shared {
    std::mutex mutex;
    WaitLoop* loop = nullptr;  // under mutex; null once the window's thread has stopped waiting
    std::exception_ptr error;  // written by the worker before it wakes the loop
};

// Starts `work` on a thread of its own. A thread that cannot be started (no memory for its
// stack, no more threads allowed) fails as the step would, with the system's error number.
template <typename Work>
std::thread StartWorker(Work&& work)
{
    try {
        return std::thread(std::forward<Work>(work));
    } catch (const std::system_error& error) {
        throw text::InOutError(text::OsCodeFromErrno(error.code().value(), text::IoDirection::Reading));
    }
}

}  // namespace

void RunOffThread(std::function<void()> step, const ProgressNote& note)
{
    auto shared = std::make_shared<Shared>();
    WaitLoop loop;
    shared->loop = &loop;
    InputSwallower swallower;

    std::thread worker = StartWorker([shared, step = std::move(step)] {
        std::exception_ptr error;
        try {
            step();
        } catch (...) {
            error = std::current_exception();
        }
        const std::lock_guard lock(shared->mutex);
        shared->error = error;
        if (WaitLoop* loop = shared->loop)
            QMetaObject::invokeMethod(
                loop, [loop] { loop->StepEnded(); }, Qt::QueuedConnection);
    });

    std::unique_ptr<ProgressWindow> progress;
    QTimer appear;
    appear.setSingleShot(true);
    appear.setTimerType(Qt::PreciseTimer);  // a coarse timer may fire early
    QObject::connect(&appear, &QTimer::timeout, [&] {
        progress = std::make_unique<ProgressWindow>(note, QApplication::activeWindow());
        swallower.Allow(progress.get());
        progress->show();
    });
    appear.start(ProgressDelay);

    loop.exec();
    {
        const std::lock_guard lock(shared->mutex);
        shared->loop = nullptr;
    }
    appear.stop();

    if (!loop.HasStepEnded()) {
        // The application is quitting. A blocked read could hold a join for good, so the
        // worker is let go; it owns all it uses and the process's end ends it.
        worker.detach();
        swallower.Allow(nullptr);
        progress.reset();
        throw StepAbandoned{};
    }
    // Input that was made while the step ran may still wait in the window system's queue:
    // fetch it now, while it is still swallowed, so that none reaches the screen that follows.
    QGuiApplication::sync();
    worker.join();
    swallower.Allow(nullptr);
    progress.reset();
    if (shared->error)
        std::rethrow_exception(shared->error);
}

}  // namespace tul::platform
