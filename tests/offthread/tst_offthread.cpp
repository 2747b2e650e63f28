// A step run off the window's thread: the loop goes on while it runs, its exception comes back,
// no user input gets through meanwhile, a long step shows the progress window, the user can stop
// it from there, and a quit abandons the wait without waiting for the worker.

#include "platform/application.h"
#include "platform/offthread.h"
#include "text/inouterror.h"
#include "uifixtures.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>
#include <QVBoxLayout>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace tul;
using namespace std::chrono_literals;
using testsupport::DialogCatcher;

Q_DECLARE_METATYPE(std::function<void()>)

namespace {

// A step that runs until the test lets it go (or, as a guard, for ten seconds).
class Gate {
public:
    void Open()
    {
        const std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    void Wait()
    {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, 10s, [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

platform::ProgressNote Note(std::function<QString()> howFar = {})
{
    return {QStringLiteral("Подождите"), QStringLiteral("Идёт работа."), std::move(howFar)};
}

QWidget* ProgressWindow()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == "progressWindow" && window->isVisible())
            return window;
    return nullptr;
}

// The progress window once it is up and active, so that keys go where a person's would.
QWidget* ActiveProgressWindow()
{
    QWidget* progress = ProgressWindow();
    return progress && QApplication::activeWindow() == progress ? progress : nullptr;
}

// A window with one control of each kind that user input can act on, and counts of what the
// input did to them.
struct Controls {
    Controls()
    {
        window.setObjectName("controls");
        auto* layout = new QVBoxLayout(&window);
        button = new QPushButton("Нажми", &window);
        spin = new QSpinBox(&window);
        line = new QLineEdit(&window);
        menuArea = new QLabel("меню", &window);
        menuArea->setContextMenuPolicy(Qt::CustomContextMenu);
        layout->addWidget(button);
        layout->addWidget(spin);
        layout->addWidget(line);
        layout->addWidget(menuArea);
        shortcut = new QAction(&window);
        shortcut->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
        window.addAction(shortcut);
        QObject::connect(button, &QPushButton::clicked, [this] { ++effects; });
        QObject::connect(spin, &QSpinBox::valueChanged, [this] { ++effects; });
        QObject::connect(line, &QLineEdit::textChanged, [this] { ++effects; });
        QObject::connect(shortcut, &QAction::triggered, [this] { ++effects; });
        QObject::connect(menuArea, &QWidget::customContextMenuRequested, [this] { ++effects; });
        window.show();
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window))
            qWarning("the controls window did not become active");
    }

    QWidget window;
    QPushButton* button;
    QSpinBox* spin;
    QLineEdit* line;
    QLabel* menuArea;
    QAction* shortcut;
    int effects = 0;
};

using Input = std::function<void(Controls&)>;

// What the user does to the progress window.
using Gesture = std::function<void(QWidget* progress)>;

// A close of the window as the window manager asks for it on the user's behalf (its close box,
// Alt+F4): a spontaneous close event, which only the window system's own events are.
void CloseFromTheWindowManager(QWidget* window)
{
    QCloseEvent close;
    QSpontaneKeyEvent::setSpontaneous(&close);
    QCoreApplication::instance()->notify(window, &close);  // sendEvent would make it not spontaneous
}

// What a step that can be stopped went through, shared with its worker, which may outlive the
// test's frame.
struct StopRecord {
    std::atomic<bool> sawStop{false};
    std::atomic<bool> ended{false};
};

// Counts the events of one type that reach the object it filters.
class EventCounter : public QObject {
public:
    explicit EventCounter(QEvent::Type type) : type_(type) {}
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == type_)
            ++count;
        return false;
    }

private:
    QEvent::Type type_;
};

}  // namespace

Q_DECLARE_METATYPE(Input)
Q_DECLARE_METATYPE(Gesture)

class tst_OffThread : public QObject {
    Q_OBJECT
private slots:
    void stepRunsOnAWorkerWhileTheWindowGoesOn();
    void aShortStepLeavesOnePaintOfWhatChanged();
    void exceptionComesBackOnTheWindowThread_data();
    void exceptionComesBackOnTheWindowThread();
    void userInputDuringTheStepIsSwallowed_data();
    void userInputDuringTheStepIsSwallowed();
    void inputWaitingBeforeAShortStepIsSwallowed();
    void stepsShareOneThreadAndLetGoOfWhatTheyOwn();
    void longStepShowsTheProgressWindowUntilItEnds();
    void shortStepShowsNoProgressWindow();
    void stopEndsTheWaitAndTheStep_data();
    void stopEndsTheWaitAndTheStep();
    void stopDoesNotWaitForAStepBlockedForGood();
    void aStepAfterOneBlockedForGoodRunsOnANewThread();
    void quitAbandonsTheWaitAndLetsTheWorkerGo();
};

void tst_OffThread::stepRunsOnAWorkerWhileTheWindowGoesOn()
{
    QWidget window;
    window.resize(100, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    EventCounter paints(QEvent::Paint);
    window.installEventFilter(&paints);

    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        ++ticks;
        window.update();
    });
    tick.start(20);
    const std::thread::id windowThread = std::this_thread::get_id();
    std::thread::id stepThread;
    std::atomic<int> paintsWhenTheStepEnded{-1};
    std::atomic<bool> stepEnded{false};
    platform::RunOffThread(
        [&] {
            std::this_thread::sleep_for(400ms);
            stepThread = std::this_thread::get_id();
            stepEnded = true;
        },
        Note());
    paintsWhenTheStepEnded = paints.count;
    QVERIFY(stepEnded);  // the wait ends only once the step has
    QVERIFY(stepThread != windowThread);
    QVERIFY2(ticks >= 5, qPrintable(QString("the timer ticked %1 times in 400 ms").arg(ticks)));
    QVERIFY2(paintsWhenTheStepEnded >= 3, qPrintable(QString("%1 paints while the step ran").arg(paints.count)));
}

// A step that ends within the hold leaves the window to paint once, after it, and only where the
// handler changed it: before the step and after it.
void tst_OffThread::aShortStepLeavesOnePaintOfWhatChanged()
{
    QWidget window;
    window.resize(200, 100);
    auto* changed = new QLabel("до", &window);
    auto* changedAfter = new QLabel("до", &window);
    auto* unchanged = new QLabel("всё то же", &window);
    changed->setGeometry(0, 0, 60, 20);
    changedAfter->setGeometry(0, 40, 60, 20);
    unchanged->setGeometry(100, 0, 100, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(50);  // the first frame painted
    EventCounter windowPaints(QEvent::Paint), changedPaints(QEvent::Paint), changedAfterPaints(QEvent::Paint),
        unchangedPaints(QEvent::Paint);
    window.installEventFilter(&windowPaints);
    changed->installEventFilter(&changedPaints);
    changedAfter->installEventFilter(&changedAfterPaints);
    unchanged->installEventFilter(&unchangedPaints);

    changed->setText("после");
    int paintsDuringTheStep = -1;
    platform::RunOffThread([] { std::this_thread::sleep_for(2ms); }, Note());
    paintsDuringTheStep = changedPaints.count + windowPaints.count;
    changedAfter->setText("после");
    QTRY_COMPARE(changedAfterPaints.count, 1);
    QTest::qWait(50);
    QCOMPARE(paintsDuringTheStep, 0);
    QCOMPARE(changedPaints.count, 1);
    QCOMPARE(changedAfterPaints.count, 1);
    QCOMPARE(unchangedPaints.count, 0);
}

void tst_OffThread::exceptionComesBackOnTheWindowThread_data()
{
    QTest::addColumn<std::function<void()>>("step");
    QTest::addColumn<QString>("seen");
    QTest::addRow("an input/output error keeps its code")
        << std::function<void()>([] { throw text::InOutError(5); }) << "InOutError 5 File access denied";
    QTest::addRow("another standard exception keeps its message")
        << std::function<void()>([] { throw std::length_error("too long"); }) << "std::exception too long";
    QTest::addRow("an exception of no standard type comes back as itself")
        << std::function<void()>([] { throw 42; }) << "int 42";
}

void tst_OffThread::exceptionComesBackOnTheWindowThread()
{
    QFETCH(std::function<void()>, step);
    QFETCH(QString, seen);
    QString caught;
    try {
        platform::RunOffThread(step, Note());
        caught = "nothing";
    } catch (const text::InOutError& error) {
        caught = QString("InOutError %1 %2").arg(error.ErrorCode()).arg(error.what());
    } catch (const std::exception& error) {
        caught = QString("std::exception ") + error.what();
    } catch (int value) {
        caught = QString("int %1").arg(value);
    }
    QCOMPARE(caught, seen);

    // And through the one place that reports escaped exceptions: the same box as before.
    DialogCatcher dialogs;
    platform::RunGuarded([] { platform::RunOffThread([] { throw text::InOutError(2); }, Note()); });
    QCOMPARE(dialogs.Seen().size(), std::size_t(1));
    QCOMPARE(dialogs.Seen().front().text, QString("File not found."));
}

void tst_OffThread::userInputDuringTheStepIsSwallowed_data()
{
    QTest::addColumn<Input>("input");
    QTest::addRow("a click on a button") << Input(
        [](Controls& c) { QTest::mouseClick(c.button, Qt::LeftButton, {}, c.button->rect().center()); });
    QTest::addRow("a click delivered to the window") << Input([](Controls& c) {
        QTest::mouseClick(c.window.windowHandle(), Qt::LeftButton, {}, c.button->geometry().center());
    });
    QTest::addRow("the space bar on the focused button") << Input([](Controls& c) {
        c.button->setFocus();
        QTest::keyClick(c.button, Qt::Key_Space);
    });
    QTest::addRow("typing into a line edit") << Input([](Controls& c) {
        c.line->setFocus();
        QTest::keyClicks(c.line, "abc");
    });
    QTest::addRow("a key press delivered to the window") << Input([](Controls& c) {
        c.line->setFocus();
        QTest::keyClick(c.window.windowHandle(), Qt::Key_X);
    });
    QTest::addRow("a shortcut") << Input(
        [](Controls& c) { QTest::keyClick(&c.window, Qt::Key_K, Qt::ControlModifier); });
    QTest::addRow("the mouse wheel on a spin box") << Input([](Controls& c) {
        const QPointF at = c.spin->rect().center();
        QWheelEvent wheel(at, c.spin->mapToGlobal(at), {}, {0, 120}, Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QApplication::sendEvent(c.spin, &wheel);
    });
    QTest::addRow("a context menu request") << Input([](Controls& c) {
        const QPoint at = c.menuArea->rect().center();
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, c.menuArea->mapToGlobal(at));
        QApplication::sendEvent(c.menuArea, &menu);
    });
    QTest::addRow("a tap on a touch screen") << Input([](Controls& c) {
        static QPointingDevice* screen = QTest::createTouchDevice();
        const QPoint at = c.button->geometry().center();
        QTest::touchEvent(c.window.windowHandle(), screen).press(0, at, c.window.windowHandle());
        QTest::touchEvent(c.window.windowHandle(), screen).release(0, at, c.window.windowHandle());
    });
}

// Each input is made while a step runs, and must change nothing; made again once the step has
// ended it must act, which shows that the input itself is one that reaches the control.
void tst_OffThread::userInputDuringTheStepIsSwallowed()
{
    QFETCH(Input, input);
    Controls controls;
    QObject timers;  // the timers below die with this test, whatever its outcome
    QTimer::singleShot(50, &timers, [&] { input(controls); });
    platform::RunOffThread([] { std::this_thread::sleep_for(200ms); }, Note());
    QCOMPARE(controls.effects, 0);

    input(controls);
    QTRY_VERIFY(controls.effects > 0);
}

// A press and release that wait in the queue as a step begins: the step ends long before the
// window's loop would have run, and they are swallowed all the same; queued again without a
// step, they click.
void tst_OffThread::inputWaitingBeforeAShortStepIsSwallowed()
{
    Controls controls;
    controls.button->setFocus();
    auto queueSpace = [&controls] {
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
            QCoreApplication::postEvent(controls.button, new QKeyEvent(type, Qt::Key_Space, Qt::NoModifier, " "));
    };
    queueSpace();
    platform::RunOffThread([] {}, Note());
    QTest::qWait(50);
    QCOMPARE(controls.effects, 0);

    queueSpace();
    QTRY_COMPARE(controls.effects, 1);
}

// What a step owns and lets go of slowly, as a file on a share may take its time to close.
struct SlowToLetGo {
    explicit SlowToLetGo(std::shared_ptr<std::atomic<bool>> gone) : gone_(std::move(gone)) {}
    SlowToLetGo(const SlowToLetGo&) = default;
    SlowToLetGo(SlowToLetGo&&) = default;  // the one moved from holds nothing
    SlowToLetGo& operator=(const SlowToLetGo&) = delete;
    SlowToLetGo& operator=(SlowToLetGo&&) = delete;
    ~SlowToLetGo()
    {
        if (gone_.use_count() == 2) {  // the last copy but the test's own flag
            std::this_thread::sleep_for(50ms);
            *gone_ = true;
        }
    }
    std::shared_ptr<std::atomic<bool>> gone_;
};

// Steps run one after another on one thread, not the window's, kept between them; each has let
// go of what it owns (a file, in the program) by the time its wait ends.
void tst_OffThread::stepsShareOneThreadAndLetGoOfWhatTheyOwn()
{
    const std::thread::id windowThread = std::this_thread::get_id();
    std::vector<std::thread::id> stepThreads;
    for (int i = 0; i < 3; ++i) {
        auto gone = std::make_shared<std::atomic<bool>>(false);
        std::thread::id ranOn;
        platform::RunOffThread([&ranOn, owned = SlowToLetGo(gone)] { ranOn = std::this_thread::get_id(); }, Note());
        QVERIFY2(*gone, "what the step owned outlived its wait");
        stepThreads.push_back(ranOn);
    }
    QVERIFY(stepThreads[0] != windowThread);
    QCOMPARE(stepThreads[1], stepThreads[0]);
    QCOMPARE(stepThreads[2], stepThreads[0]);
}

void tst_OffThread::longStepShowsTheProgressWindowUntilItEnds()
{
    Controls controls;
    std::atomic<int> done{0};
    QElapsedTimer clock;
    qint64 appearedAfter = -1;
    QStringList counts;
    EventCounter keysSeenByIt(QEvent::KeyPress);
    QString stopText;
    bool windowFocused = false;
    bool keysTried = false;
    bool modal = false;
    QString title, text;

    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* progress = ProgressWindow();
        if (!progress)
            return;
        auto* count = progress->findChild<QLabel*>("progressCount");
        if (count && (counts.isEmpty() || counts.back() != count->text()))
            counts << count->text();
        if (appearedAfter < 0) {
            appearedAfter = clock.elapsed();
            modal = QApplication::activeModalWidget() == progress;
            title = progress->windowTitle();
            if (auto* label = progress->findChild<QLabel*>("progressText"))
                text = label->text();
            auto* stop = progress->findChild<QPushButton*>("progressStop");
            stopText = stop ? stop->text() : QString();
        }
        if (keysTried || QApplication::activeWindow() != progress)
            return;
        keysTried = true;
        windowFocused = QApplication::focusWidget() == progress;
        // Keys reach the progress window itself, which has the focus, not «Прервать»: neither a
        // letter nor Space nor Return (typed ahead for the screen that follows) stops the step;
        // the controls beneath it still get nothing.
        progress->installEventFilter(&keysSeenByIt);
        for (const Qt::Key key : {Qt::Key_A, Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter})
            QTest::keyClick(QApplication::focusWidget(), key);
        QTest::mouseClick(controls.button, Qt::LeftButton, {}, controls.button->rect().center());
    });
    watch.start(10);
    clock.start();
    platform::RunOffThread(
        [&] {
            for (int i = 1; i <= 12; ++i) {
                std::this_thread::sleep_for(100ms);
                done = i;
            }
        },
        Note([&] { return QString("сделано %1").arg(done.load()); }));
    const qint64 stepTook = clock.elapsed();
    watch.stop();

    qInfo("the progress window appeared after %lld ms of a %lld ms step", appearedAfter, stepTook);
    QVERIFY2(appearedAfter >= platform::ProgressDelay.count(), qPrintable(QString::number(appearedAfter)));
    QVERIFY2(appearedAfter < platform::ProgressDelay.count() + 400, qPrintable(QString::number(appearedAfter)));
    QVERIFY(modal);
    QCOMPARE(title, QString("Подождите"));
    QCOMPARE(text, QString("Идёт работа."));
    QVERIFY2(counts.size() >= 3, qPrintable(counts.join(" | ")));  // it follows the step
    QCOMPARE(stopText, QString("Прервать"));
    QVERIFY(keysTried);
    QVERIFY(windowFocused);
    QCOMPARE(keysSeenByIt.count, 4);
    QCOMPARE(controls.effects, 0);
    QCOMPARE(ProgressWindow(), nullptr);  // closed by itself once the step ended
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

void tst_OffThread::shortStepShowsNoProgressWindow()
{
    bool seen = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] { seen = seen || ProgressWindow(); });
    watch.start(5);
    platform::RunOffThread([] { std::this_thread::sleep_for(platform::ProgressDelay - 200ms); }, Note());
    QVERIFY(!seen);
}

void tst_OffThread::stopEndsTheWaitAndTheStep_data()
{
    QTest::addColumn<Gesture>("gesture");
    QTest::addRow("«Прервать» clicked") << Gesture([](QWidget* progress) {
        auto* stop = progress->findChild<QPushButton*>("progressStop");
        QTest::mouseClick(stop, Qt::LeftButton, {}, stop->rect().center());
    });
    QTest::addRow("Tab to «Прервать», then Space") << Gesture([](QWidget* progress) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (QApplication::focusWidget() == progress->findChild<QPushButton*>("progressStop"))
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    });
    QTest::addRow("Tab to «Прервать», then Return") << Gesture([](QWidget* progress) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (QApplication::focusWidget() == progress->findChild<QPushButton*>("progressStop"))
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    QTest::addRow("Esc") << Gesture([](QWidget*) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); });
    QTest::addRow("its close box") << Gesture(CloseFromTheWindowManager);
}

// The step watches its stop token between pieces of work, as the report step's reader does
// between reads. Stopped from the progress window, the wait ends at once with StepStopped, the
// worker sees the token and ends, and the window takes input again; through the one guard of
// every handler, nothing is reported.
void tst_OffThread::stopEndsTheWaitAndTheStep()
{
    QFETCH(Gesture, gesture);
    auto record = std::make_shared<StopRecord>();
    const auto step = [record](const std::stop_token& token) {
        QElapsedTimer guard;
        guard.start();
        while (!token.stop_requested() && guard.elapsed() < 10000)
            std::this_thread::sleep_for(5ms);
        record->sawStop = token.stop_requested();
        record->ended = true;
    };
    QElapsedTimer clock;
    qint64 stoppedAt = -1;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* progress = ActiveProgressWindow();
        if (!progress || stoppedAt >= 0)
            return;
        stoppedAt = clock.elapsed();
        gesture(progress);
    });
    watch.start(10);
    clock.start();
    QString outcome = "returned";
    try {
        platform::RunOffThread(step, Note());
    } catch (const platform::StepStopped&) {
        outcome = "stopped";
    }
    const qint64 endedAfterTheStop = clock.elapsed() - stoppedAt;
    watch.stop();
    QVERIFY2(stoppedAt >= 0, "the progress window never came up");
    QCOMPARE(outcome, QString("stopped"));
    QVERIFY2(endedAfterTheStop < 200, qPrintable(QString("%1 ms after the stop").arg(endedAfterTheStop)));
    QCOMPARE(ProgressWindow(), nullptr);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(record->ended, 2000);
    QVERIFY(record->sawStop);

    Controls controls;
    QTest::mouseClick(controls.button, Qt::LeftButton, {}, controls.button->rect().center());
    QCOMPARE(controls.effects, 1);

    // The same through the guard: no box, and the rest of the handler is skipped.
    DialogCatcher dialogs;
    bool handlerWentOn = false;
    record->ended = false;
    stoppedAt = -1;
    watch.start(10);
    platform::RunGuarded([&] {
        platform::RunOffThread(step, Note());
        handlerWentOn = true;
    });
    watch.stop();
    QVERIFY(stoppedAt >= 0);
    QVERIFY(!handlerWentOn);
    QTRY_VERIFY_WITH_TIMEOUT(record->ended, 2000);
    QTest::qWait(50);
    QCOMPARE(dialogs.Seen().size(), std::size_t(0));
}

// A step that never looks at its token (a read blocked on a stalled share): the stop ends the
// wait all the same, and the worker is let go. When it ends, whatever it throws is no one's
// business any more: no box, nothing reaches the window.
void tst_OffThread::stopDoesNotWaitForAStepBlockedForGood()
{
    auto gate = std::make_shared<Gate>();
    auto workerEnded = std::make_shared<std::atomic<bool>>(false);
    DialogCatcher dialogs;
    QElapsedTimer clock;
    qint64 stoppedAt = -1;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* progress = ActiveProgressWindow();
        if (!progress || stoppedAt >= 0)
            return;
        stoppedAt = clock.elapsed();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    });
    watch.start(10);
    clock.start();
    bool handlerWentOn = false;
    platform::RunGuarded([&] {
        platform::RunOffThread(
            [gate, workerEnded] {
                gate->Wait();
                *workerEnded = true;
                throw text::InOutError(5);
            },
            Note());
        handlerWentOn = true;
    });
    const qint64 endedAfterTheStop = clock.elapsed() - stoppedAt;
    watch.stop();
    QVERIFY2(stoppedAt >= 0, "the progress window never came up");
    QVERIFY(!handlerWentOn);
    QVERIFY2(endedAfterTheStop < 200, qPrintable(QString("%1 ms after the stop").arg(endedAfterTheStop)));
    QVERIFY(!*workerEnded);
    QCOMPARE(ProgressWindow(), nullptr);

    gate->Open();
    QTRY_VERIFY(*workerEnded);
    QTest::qWait(100);
    QCOMPARE(dialogs.Seen().size(), std::size_t(0));
    Controls controls;
    QTest::mouseClick(controls.button, Qt::LeftButton, {}, controls.button->rect().center());
    QCOMPARE(controls.effects, 1);
}

// The user stops a step blocked for good; the next step does not wait behind it: it runs, at
// once, on a thread of its own, and the blocked one ends later without a word.
void tst_OffThread::aStepAfterOneBlockedForGoodRunsOnANewThread()
{
    auto gate = std::make_shared<Gate>();
    auto blockedThread = std::make_shared<std::thread::id>();
    auto blockedEnded = std::make_shared<std::atomic<bool>>(false);
    DialogCatcher dialogs;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (ActiveProgressWindow())
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    });
    watch.start(10);
    platform::RunGuarded([&] {
        platform::RunOffThread(
            [gate, blockedThread, blockedEnded] {
                *blockedThread = std::this_thread::get_id();
                gate->Wait();
                *blockedEnded = true;
            },
            Note());
    });
    watch.stop();
    QVERIFY(!*blockedEnded);

    // Were it to wait behind the blocked one, the progress window would come up and be stopped.
    watch.start(10);
    QElapsedTimer clock;
    clock.start();
    std::thread::id nextThread;
    bool nextRan = false;
    platform::RunGuarded([&] {
        platform::RunOffThread([&nextThread] { nextThread = std::this_thread::get_id(); }, Note());
        nextRan = true;
    });
    watch.stop();
    QVERIFY2(nextRan, "the next step waited behind the one blocked for good");
    QVERIFY2(clock.elapsed() < 200, qPrintable(QString("the next step took %1 ms").arg(clock.elapsed())));
    QVERIFY(nextThread != *blockedThread);
    QVERIFY(!*blockedEnded);

    gate->Open();
    QTRY_VERIFY(*blockedEnded);
    QCOMPARE(dialogs.Seen().size(), std::size_t(0));
}

// The application is told to quit while a step is blocked: the wait ends at once without the
// step, nothing is reported, and the worker, let go, ends later without touching the window side.
void tst_OffThread::quitAbandonsTheWaitAndLetsTheWorkerGo()
{
    auto gate = std::make_shared<Gate>();
    auto workerEnded = std::make_shared<std::atomic<bool>>(false);
    bool handlerWentOn = false;
    bool handlerReturned = false;
    QElapsedTimer clock;
    qint64 quitAt = -1, loopEndedAt = -1;
    DialogCatcher dialogs;
    QObject timers;  // the timers below die with this test, whatever its outcome
    QTimer::singleShot(0, &timers, [&] {
        platform::RunGuarded([&] {
            platform::RunOffThread(
                [gate, workerEnded] {
                    gate->Wait();
                    *workerEnded = true;
                    throw text::InOutError(5);  // would be reported, were the wait not given up
                },
                Note());
            handlerWentOn = true;
        });
        handlerReturned = true;
    });
    QTimer::singleShot(800, &timers, [&] {  // after the progress window has come up
        quitAt = clock.elapsed();
        QCoreApplication::quit();
    });
    QTimer::singleShot(8000, &timers, [] { QCoreApplication::exit(99); });  // a guard
    clock.start();
    QCOMPARE(QCoreApplication::exec(), 0);
    loopEndedAt = clock.elapsed();
    QVERIFY(handlerReturned);
    QVERIFY(!handlerWentOn);
    QVERIFY(!*workerEnded);
    QVERIFY2(loopEndedAt - quitAt < 300, qPrintable(QString("%1 ms after the quit").arg(loopEndedAt - quitAt)));
    QCOMPARE(ProgressWindow(), nullptr);

    // The worker ends afterwards, with nothing left to tell; the input filter is gone too.
    gate->Open();
    QTRY_VERIFY(*workerEnded);
    QTest::qWait(100);
    QCOMPARE(dialogs.Seen().size(), std::size_t(0));
    Controls controls;
    QTest::mouseClick(controls.button, Qt::LeftButton, {}, controls.button->rect().center());
    QCOMPARE(controls.effects, 1);
}

QTEST_MAIN(tst_OffThread)
#include "tst_offthread.moc"
