// A step run off the window's thread: the loop goes on while it runs, its exception comes back,
// no user input gets through meanwhile, a long step shows the progress window, and a quit
// abandons the wait without waiting for the worker.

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

class tst_OffThread : public QObject {
    Q_OBJECT
private slots:
    void stepRunsOnAWorkerWhileTheWindowGoesOn();
    void exceptionComesBackOnTheWindowThread_data();
    void exceptionComesBackOnTheWindowThread();
    void userInputDuringTheStepIsSwallowed_data();
    void userInputDuringTheStepIsSwallowed();
    void longStepShowsTheProgressWindowUntilItEnds();
    void shortStepShowsNoProgressWindow();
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

void tst_OffThread::longStepShowsTheProgressWindowUntilItEnds()
{
    Controls controls;
    std::atomic<int> done{0};
    QElapsedTimer clock;
    qint64 appearedAfter = -1;
    QStringList counts;
    EventCounter keysSeenByIt(QEvent::KeyPress);
    bool escapeClosedIt = false;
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
        if (appearedAfter >= 0)
            return;
        appearedAfter = clock.elapsed();
        modal = QApplication::activeModalWidget() == progress;
        title = progress->windowTitle();
        if (auto* label = progress->findChild<QLabel*>("progressText"))
            text = label->text();
        // Keys reach the progress window itself, but Esc does not close it; the controls
        // beneath it still get nothing.
        progress->installEventFilter(&keysSeenByIt);
        QTest::keyClick(progress, Qt::Key_A);
        QTest::keyClick(progress, Qt::Key_Escape);
        QCloseEvent fromTheWindowManager;  // as its close box gives it: spontaneous
        QSpontaneKeyEvent::setSpontaneous(&fromTheWindowManager);
        QCoreApplication::instance()->notify(progress, &fromTheWindowManager);  // sendEvent would clear it
        escapeClosedIt = !progress->isVisible() || fromTheWindowManager.isAccepted();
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
    QCOMPARE(keysSeenByIt.count, 2);
    QVERIFY(!escapeClosedIt);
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
