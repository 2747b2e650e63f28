// The real main window with a report step that the user stops from the progress window. A long
// read needs no stand-in here: "report.txt" is a sparse file of 64 GiB, which takes many seconds
// to read on any disk. The stop gives the sheet back exactly as a failed step does, without the
// box; the next try, once the file is a small one again, scores it; and fifty stops in a row
// leave no descriptor, thread or memory behind. And a file that another program makes longer
// faster than it can be read still ends: at the size it had when the step opened it.

#include "questionnaire/answers.h"
#include "system.h"
#include "textfixtures.h"
#include "uifixtures.h"
#include "workdir.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

using namespace tul;
using namespace tul::testsupport;

namespace {

// A sheet whose keyed codes differ from the stored ones (items 2 and 20 are reversed), so that a
// sheet keyed twice would show.
const QString Sheet20 = "41444444444444444447";
const QStringList Sheet20Scores{"80", "24", "27", "17", "16", "24"};

constexpr qint64 kHugeReport = qint64{64} << 30;

bool MakeHugeReport() { return MakeSparseFile("report.txt", kHugeReport); }

bool MakeSmallReport()
{
    QFile::remove("report.txt");
    QDir().rmdir("report.txt");
    return WriteBytes("report.txt", "one line\nanother line\n");
}

QWidget* ProgressWindow()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == "progressWindow" && window->isVisible())
            return window;
    return nullptr;
}

// What the user does to the progress window to stop the step.
enum class Gesture { StopButton, Escape, CloseBox };

void Perform(Gesture gesture, QWidget* progress)
{
    switch (gesture) {
    case Gesture::StopButton: {
        auto* stop = progress->findChild<QPushButton*>("progressStop");
        QTest::mouseClick(stop, Qt::LeftButton, {}, stop->rect().center());
        break;
    }
    case Gesture::Escape: QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); break;
    case Gesture::CloseBox: {
        QCloseEvent close;  // as the window manager sends it: spontaneous
        QSpontaneKeyEvent::setSpontaneous(&close);
        QCoreApplication::instance()->notify(progress, &close);
        break;
    }
    }
}

// While it lives, stops every report step once its progress window is up, with `gesture`.
class Stopper {
public:
    explicit Stopper(Gesture gesture)
    {
        QObject::connect(&timer_, &QTimer::timeout, [this, gesture] {
            QWidget* progress = ProgressWindow();
            if (!progress || progress == last_ || QApplication::activeWindow() != progress)
                return;  // acted on once it is up and active, as a person would
            last_ = progress;
            ++stops_;
            Perform(gesture, progress);
        });
        timer_.start(10);
    }
    int Stops() const { return stops_; }

private:
    QTimer timer_;
    QPointer<QWidget> last_;  // a later window may be made where a deleted one was
    int stops_ = 0;
};

QString TextOf(const QWidget* widget)
{
    if (auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text();
    if (auto* label = qobject_cast<const QLabel*>(widget))
        return label->text();
    if (auto* box = qobject_cast<const QGroupBox*>(widget))
        return box->title();
    return {};
}

// Everything of the main window that a screen is made of, one line a control: shown or hidden,
// enabled, selected, place, size and text; the menu items; the window's size; the focus; and the
// answer store.
QStringList ScreenState(const ui::TtulForm& form)
{
    QStringList state;
    state << QString("window %1 x %2").arg(form.OuterWidth()).arg(form.OuterHeight());
    for (const QWidget* widget : form.findChildren<QWidget*>()) {
        if (widget->objectName().isEmpty() || widget->objectName().startsWith("qt_"))
            continue;
        const QRect g = widget->geometry();
        const auto* option = qobject_cast<const QRadioButton*>(widget);
        state << QString("%1 %2 %3%4 %5,%6 %7x%8 «%9»")
                     .arg(widget->objectName(), widget->isHidden() ? "hidden" : "shown",
                          widget->isEnabled() ? "enabled" : "disabled",
                          option && option->isChecked() ? " selected" : "")
                     .arg(g.x())
                     .arg(g.y())
                     .arg(g.width())
                     .arg(g.height())
                     .arg(TextOf(widget));
    }
    for (const QAction* action : form.findChildren<QAction*>()) {
        if (!action->objectName().isEmpty())
            state << QString("%1 %2 %3")
                         .arg(action->objectName(), action->isVisible() ? "shown" : "hidden",
                              action->isEnabled() ? "enabled" : "disabled");
    }
    const QWidget* focus = QApplication::focusWidget();
    state << "focus " + (focus ? focus->objectName() : QString("none"));
    QString answers;
    for (int item = 1; item <= 20; ++item)
        answers += QString::number(Answers[item]) + ' ';
    state << "answers " + answers << QString("item %1").arg(CurrentItem);
    return state;
}

// Up to the last answer of Sheet20, in either mode; the last press or "Продолжить" is left.
bool KeyAllButTheLast(ui::TtulForm& form, bool onScreen)
{
    const QList<int> sheet = Sheet(Sheet20);
    if (!onScreen)
        return Choose(form.blank) && PressAnswerButtons(form, sheet.first(19));
    return Choose(form.bgntest) && Press(form.next) && AnswerOnScreen(form, sheet.first(19)) && Press(form.R7);
}

bool PressTheLast(ui::TtulForm& form, bool onScreen) { return onScreen ? Press(form.next3) : Press(form.B7); }

// Waits until no more than `threads` threads are left, at most `ms` milliseconds: the threads of
// stopped steps end within one read of the sparse file once they see the stop.
bool ThreadsDownTo(int threads, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (ThreadCount() > threads && clock.elapsed() < ms)
        QTest::qWait(10);
    return ThreadCount() <= threads;
}

}  // namespace

Q_DECLARE_METATYPE(Gesture)

class tst_StopStep : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void stopGivesTheSheetBackAsAFailureDoes_data();
    void stopGivesTheSheetBackAsAFailureDoes();
    void fiftyStopsLeaveNothingBehind();
    void reportFileGrowingFasterThanItIsReadStillEnds();

private:
    std::unique_ptr<ScopedWorkingDirectory> directory_;
};

void tst_StopStep::initTestCase() { FillTheToolkitsThreadPool(); }

void tst_StopStep::init()
{
    directory_ = std::make_unique<ScopedWorkingDirectory>();
    QVERIFY(directory_->IsValid());
}

void tst_StopStep::cleanup() { directory_.reset(); }

void tst_StopStep::stopGivesTheSheetBackAsAFailureDoes_data()
{
    QTest::addColumn<bool>("onScreen");
    QTest::addColumn<Gesture>("gesture");
    for (const bool onScreen : {false, true}) {
        const char* mode = onScreen ? "on-screen" : "blank-entry";
        QTest::addRow("%s mode, «Прервать»", mode) << onScreen << Gesture::StopButton;
        QTest::addRow("%s mode, Esc", mode) << onScreen << Gesture::Escape;
        QTest::addRow("%s mode, the close box", mode) << onScreen << Gesture::CloseBox;
    }
}

// The same sheet meets first a directory named report.txt (the error box), then the huge file
// (stopped), then a small file: the stop must leave the very screen the failure left, and the
// last try must show the sheet's own scores.
void tst_StopStep::stopGivesTheSheetBackAsAFailureDoes()
{
    QFETCH(bool, onScreen);
    QFETCH(Gesture, gesture);
    Windows windows;
    ui::TtulForm& form = windows.Main();
    QVERIFY(KeyAllButTheLast(form, onScreen));

    QVERIFY(QDir().mkdir("report.txt"));
    QStringList afterTheFailure;
    {
        DialogCatcher dialogs;
        QVERIFY(PressTheLast(form, onScreen));
        QCOMPARE(dialogs.Seen().size(), std::size_t(1));
        afterTheFailure = ScreenState(form);
    }
    QVERIFY(QDir().rmdir("report.txt"));

    QVERIFY(MakeHugeReport());
    QStringList afterTheStop;
    {
        DialogCatcher dialogs;
        Stopper stopper(gesture);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(PressTheLast(form, onScreen));
        const qint64 took = clock.elapsed();
        QCOMPARE(stopper.Stops(), 1);
        QVERIFY2(took < 3000, qPrintable(QString("the press returned %1 ms after it was made").arg(took)));
        QTest::qWait(50);
        QCOMPARE(dialogs.Seen().size(), std::size_t(0));
        QCOMPARE(ProgressWindow(), nullptr);
        afterTheStop = ScreenState(form);
    }
    QCOMPARE(afterTheStop, afterTheFailure);
    // And that screen is the one to try again from.
    if (onScreen) {
        QVERIFY(form.Box1->isVisible());
        QVERIFY(form.next3->isVisible() && form.next3->isEnabled());
        QVERIFY(form.next->isHidden());
    } else {
        QVERIFY(form.Box2->isVisible());
        QCOMPARE(form.blankLabel->Caption(), QString("Утверждение № 20"));
        QVERIFY(form.Box3->isHidden());
        QVERIFY(form.next1->isHidden());
    }
    for (int item = 1; item <= 20; ++item)
        QCOMPARE(Answers[item], Sheet(Sheet20)[item - 1]);  // the stored codes, not keyed

    QVERIFY(MakeSmallReport());
    DialogCatcher dialogs;
    QVERIFY(PressTheLast(form, onScreen));
    QCOMPARE(dialogs.Seen().size(), std::size_t(0));
    QCOMPARE(ResultCaptions(form), CaptionsWithScores(Sheet20Scores, false));
    QCOMPARE(form.next->isVisible(), onScreen);
    QCOMPARE(form.next1->isVisible(), !onScreen);
}

// The last answer of one sheet pressed fifty times, each step stopped from its progress window.
// Counted after the fifth (by then the toolkit has made what it keeps for every later progress
// window) and after the fiftieth, each time once the stopped steps' threads have ended: the
// descriptors and threads are the same, and memory has not grown by what even one report
// step's buffer would take.
void tst_StopStep::fiftyStopsLeaveNothingBehind()
{
    Windows windows;
    ui::TtulForm& form = windows.Main();
    QVERIFY(KeyAllButTheLast(form, false));
    QVERIFY(MakeHugeReport());

    DialogCatcher dialogs;
    Stopper stopper(Gesture::StopButton);
    int fds = -1, threads = -1;
    MemoryUse memory;
    for (int stop = 1; stop <= 50; ++stop) {
        QVERIFY(PressTheLast(form, false));
        QCOMPARE(stopper.Stops(), stop);
        QCOMPARE(form.blankLabel->Caption(), QString("Утверждение № 20"));
        if (stop % 5 != 0)
            continue;
        if (stop == 5) {
            QTest::qWait(300);  // time enough for the last stopped step to end
            fds = OpenFdCount();
            threads = ThreadCount();
            memory = CurrentMemoryUse();
        } else {
            QVERIFY2(ThreadsDownTo(threads, 10000), qPrintable(QString("%1 threads 10 s after stop %2, %3 after stop 5")
                                                                   .arg(ThreadCount())
                                                                   .arg(stop)
                                                                   .arg(threads)));
        }
        const MemoryUse now = CurrentMemoryUse();
        qInfo("after stop %2d: %d descriptors, %d threads, heap in use %lld bytes, resident %lld KiB", stop,
              OpenFdCount(), ThreadCount(), now.heapInUse, now.resident / 1024);
    }
    const MemoryUse after = CurrentMemoryUse();
    // Once threads have come and gone, wine opens one handle for good at a moment of its choosing;
    // a handle left by each stop would show as forty-five.
    const int handlesLeft = OpenFdCount() - fds;
    QVERIFY2(handlesLeft == 0 || (UnderWine() && handlesLeft == 1),
             qPrintable(QString("%1 descriptors or handles left after 45 stops").arg(handlesLeft)));
    QCOMPARE(ThreadCount(), threads);
    // One report step's buffer is 256 KiB; a progress window kept, even hidden, a descriptor and
    // 1.1 MiB of heap. What the toolkit's caches take levels off at some 20 KiB.
    if (memory.heapInUse >= 0) {
        QVERIFY2(after.heapInUse - memory.heapInUse < 96LL * 1024,
                 qPrintable(QString("the heap grew by %1 bytes in 45 stops").arg(after.heapInUse - memory.heapInUse)));
    }
    if (memory.resident >= 0) {
        const long long grown = after.resident - memory.resident;
        QVERIFY2(grown < 2LL * 1024 * 1024,
                 qPrintable(QString("resident memory grew by %1 KiB in 45 stops").arg(grown / 1024)));
    }
    QCOMPARE(dialogs.Seen().size(), std::size_t(0));

    QVERIFY(MakeSmallReport());
    QVERIFY(PressTheLast(form, false));
    QCOMPARE(stopper.Stops(), 50);
    QCOMPARE(ResultCaptions(form), CaptionsWithScores(Sheet20Scores, false));
    QVERIFY(form.next1->isVisible());
}

// While the last answer's report step runs, another thread makes "report.txt" longer by 16 MiB
// every millisecond (holes, which cost the file system nothing): some 16 GB a second, more than
// any disk is read. The step must end by itself, with the sheet's scores; should it not, the
// progress window's «Прервать» ends the test's wait after ten seconds.
void tst_StopStep::reportFileGrowingFasterThanItIsReadStillEnds()
{
    Windows windows;
    ui::TtulForm& form = windows.Main();
    QVERIFY(KeyAllButTheLast(form, false));
    QVERIFY(MakeSmallReport());

    std::atomic<bool> keepGrowing{true};
    std::atomic<qint64> grownTo{0};
    std::thread writer([&] {
        QFile file("report.txt");
        if (!file.open(QIODevice::ReadWrite))
            return;
        qint64 size = file.size();
        constexpr qint64 kStep = qint64{16} << 20, kMost = qint64{1} << 40;
        while (keepGrowing && size + kStep <= kMost && file.resize(size + kStep)) {
            size += kStep;
            grownTo = size;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    while (grownTo == 0)  // it grows before the step begins, and on while it reads
        std::this_thread::yield();

    DialogCatcher dialogs;
    bool stopped = false;
    QObject timers;
    QTimer::singleShot(10000, &timers, [&] {
        if (QWidget* progress = ProgressWindow()) {
            stopped = true;
            Perform(Gesture::StopButton, progress);
        }
    });
    QElapsedTimer clock;
    clock.start();
    const qint64 sizeAtThePress = grownTo;
    QVERIFY(PressTheLast(form, false));
    const qint64 took = clock.elapsed();
    const qint64 sizeAtTheEnd = grownTo;
    keepGrowing = false;
    writer.join();
    qInfo("the step took %lld ms; report.txt grew from %lld MiB at the press to %lld MiB when it ended", took,
          sizeAtThePress >> 20, sizeAtTheEnd >> 20);
    QVERIFY2(!stopped, "the step did not end by itself within 10 s");
    QVERIFY(sizeAtTheEnd > sizeAtThePress);  // it did grow while the step ran
    QCOMPARE(dialogs.Seen().size(), std::size_t(0));
    QCOMPARE(ResultCaptions(form), CaptionsWithScores(Sheet20Scores, false));
    QVERIFY(form.next1->isVisible());
}

QTEST_MAIN(tst_StopStep)
#include "tst_stopstep.moc"
