// The real main window with a slow "report.txt": the read shim, preloaded by ctest, makes every
// read of it sleep and return only a few bytes, as a slow network share does. The window must
// answer meanwhile, let no input through, show the progress window, give the sheet back at once
// when the user stops the step there, and end at once when it is closed.

#include "osfixtures.h"
#include "questionnaire/answers.h"
#include "textfixtures.h"
#include "uifixtures.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <memory>

using namespace tul;
using namespace tul::testsupport;

namespace {

// report.txt of `reads` short reads of `chunk` bytes each, every read taking `delayMs`.
bool MakeSlowReport(int reads, int chunk, int delayMs)
{
    QFile file("report.txt");
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray content;
    for (int i = 0; i < reads; ++i)
        content += QByteArray(chunk - 1, 'x') + '\n';
    if (file.write(content) != content.size())
        return false;
    qputenv("TUL_READSHIM_FILE", "report.txt");
    qputenv("TUL_READSHIM_MAX_BYTES", QByteArray::number(chunk));
    qputenv("TUL_READSHIM_DELAY_MS", QByteArray::number(delayMs));
    return true;
}

void MakeReadsFast()
{
    qputenv("TUL_READSHIM_FILE", "report.txt");
    qunsetenv("TUL_READSHIM_DELAY_MS");
    qunsetenv("TUL_READSHIM_MAX_BYTES");
}

QWidget* ProgressWindow()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == "progressWindow" && window->isVisible())
            return window;
    return nullptr;
}

class PaintCounter : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

const QString Zeros = "44444444444444444444";

}  // namespace

class tst_SlowStep : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void windowAnswersAndSwallowsInputWhileTheFileIsRead_data();
    void windowAnswersAndSwallowsInputWhileTheFileIsRead();
    void progressWindowNamesTheFileAndCountsTheBytes();
    void stopLeavesABlockedReadThatClosesItsFileWhenItReturns();
    void closingTheMainWindowDuringTheStepEndsTheLoop();  // last: it leaves a worker asleep

private:
    std::unique_ptr<ScopedWorkingDirectory> directory_;
};

// Without the shim every check here would pass on a fast read and prove nothing.
void tst_SlowStep::initTestCase()
{
    ScopedWorkingDirectory directory;
    QVERIFY(MakeSlowReport(3, 100, 60));
    QFile file("report.txt");
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    QElapsedTimer clock;
    clock.start();
    char buffer[4096];
    while (file.read(buffer, sizeof buffer) > 0) {
    }
    QVERIFY2(clock.elapsed() >= 150, "the read shim is not preloaded (LD_PRELOAD=libtul_readshim.so)");
    MakeReadsFast();
}

void tst_SlowStep::init()
{
    directory_ = std::make_unique<ScopedWorkingDirectory>();
    QVERIFY(directory_->IsValid());
}

void tst_SlowStep::cleanup()
{
    MakeReadsFast();
    directory_.reset();
}

void tst_SlowStep::windowAnswersAndSwallowsInputWhileTheFileIsRead_data()
{
    QTest::addColumn<bool>("onScreen");
    QTest::addRow("on-screen mode") << true;
    QTest::addRow("blank-entry mode") << false;
}

// While the file is read, everything a user can reach is tried: every visible button, the keys
// that press a focused button, the menu bar. None of it may act; the results come once.
void tst_SlowStep::windowAnswersAndSwallowsInputWhileTheFileIsRead()
{
    QFETCH(bool, onScreen);
    Windows windows;
    ui::TtulForm& form = windows.Main();
    const QList<int> sheet = Sheet(Zeros);
    if (onScreen) {
        QVERIFY(Choose(form.bgntest));
        QVERIFY(Press(form.next));
        QVERIFY(AnswerOnScreen(form, sheet.first(19)));
        QVERIFY(Press(form.R4));
    } else {
        QVERIFY(Choose(form.blank));
        QVERIFY(PressAnswerButtons(form, sheet.first(19)));
    }
    QVERIFY(MakeSlowReport(16, 64, 100));  // about 1.7 s

    PaintCounter paints;
    form.Box3->installEventFilter(&paints);
    int paintsBeforeTheInput = -1;
    int buttonsTried = 0;
    bool stillReading = false;
    QObject timers;  // the timers below die with this test, whatever its outcome
    QTimer::singleShot(300, &timers, [&] {
        paintsBeforeTheInput = paints.count;
        stillReading = form.next->isHidden() && form.next1->isHidden();
        for (QAbstractButton* button : form.ClientArea()->findChildren<QAbstractButton*>())
            buttonsTried += Press(button) ? 1 : 0;
        if (QWidget* focused = QApplication::focusWidget()) {
            QTest::keyClick(focused, Qt::Key_Space);
            QTest::keyClick(focused, Qt::Key_Right);
        }
        QTest::keyClick(form.windowHandle(), Qt::Key_Space);
        const QRect help = form.MainMenu1->actionGeometry(form.N1->menuAction());
        QTest::mouseClick(form.MainMenu1, Qt::LeftButton, {}, help.center());
        QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {}, form.ClientArea()->mapTo(&form, QPoint(225, 172)));
    });

    DialogCatcher dialogs;
    if (onScreen)
        QVERIFY(Press(form.next3));
    else
        QVERIFY(PressAnswerButtons(form, {4}));

    QVERIFY(stillReading);
    QVERIFY2(paintsBeforeTheInput > 0, "the results box was not painted while the file was read");
    if (onScreen)
        QCOMPARE(buttonsTried, 8);  // next3 and the seven options were there to press
    QCOMPARE(dialogs.Seen().size(), std::size_t(0));
    QCOMPARE(ResultCaptions(form), CaptionsWithScores({"80", "24", "24", "20", "16", "24"}, false));
    QCOMPARE(QApplication::activePopupWidget(), nullptr);  // the menu did not open
    QVERIFY(windows.About().isHidden());
    QCOMPARE(CurrentItem, 20);
    for (int item = 1; item <= 20; ++item)
        QCOMPARE(Answers[item], 4);
    QVERIFY(form.Box3->isVisible());
    QCOMPARE(form.next->isVisible(), onScreen);
    QCOMPARE(form.next1->isVisible(), !onScreen);
    QCOMPARE(ProgressWindow(), nullptr);
}

void tst_SlowStep::progressWindowNamesTheFileAndCountsTheBytes()
{
    Windows windows;
    ui::TtulForm& form = windows.Main();
    QVERIFY(Choose(form.blank));
    QVERIFY(PressAnswerButtons(form, Sheet(Zeros).first(19)));
    const int reads = 20, chunk = 128;
    QVERIFY(MakeSlowReport(reads, chunk, 100));  // about 2.1 s

    QElapsedTimer clock;
    qint64 appearedAfter = -1;
    QString title, text;
    QList<qulonglong> counts;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* progress = ProgressWindow();
        if (!progress)
            return;
        if (appearedAfter < 0) {
            appearedAfter = clock.elapsed();
            title = progress->windowTitle();
            text = progress->findChild<QLabel*>("progressText")->text();
        }
        static const QRegularExpression number("^Прочитано байт: ([0-9\\x{a0} ]+)$");
        const auto match = number.match(progress->findChild<QLabel*>("progressCount")->text());
        if (!match.hasMatch()) {
            counts << ~0ull;  // a text of another form
            return;
        }
        const qulonglong count = match.captured(1).remove(QChar(0xa0)).remove(u' ').toULongLong();
        if (counts.isEmpty() || counts.back() != count)
            counts << count;
    });
    watch.start(20);
    clock.start();
    QVERIFY(PressAnswerButtons(form, {4}));
    const qint64 stepTook = clock.elapsed();
    watch.stop();

    qInfo("the progress window appeared %lld ms into a %lld ms report step; bytes seen: %s", appearedAfter, stepTook,
          qPrintable([&] {
              QStringList all;
              for (qulonglong count : counts)
                  all << QString::number(count);
              return all.join(' ');
          }()));
    QVERIFY2(appearedAfter >= 500 && appearedAfter < 900, qPrintable(QString::number(appearedAfter)));
    QCOMPARE(title, QString("Тест тулографии"));
    QVERIFY2(text.contains("«report.txt»"), qPrintable(text));
    QVERIFY2(counts.size() >= 5, qPrintable(QString::number(counts.size())));
    for (qsizetype i = 1; i < counts.size(); ++i)
        QVERIFY(counts[i] > counts[i - 1]);
    QVERIFY(counts.front() >= 4 * qulonglong(chunk));  // half a second at one chunk each 100 ms
    QVERIFY(counts.back() <= qulonglong(reads) * qulonglong(chunk));
    QCOMPARE(ProgressWindow(), nullptr);
    QCOMPARE(ResultCaptions(form), CaptionsWithScores({"80", "24", "24", "20", "16", "24"}, false));
}

// A read that blocks for seconds, as on a stalled share, is stopped with «Прервать»: the sheet
// comes back at once, while the read still holds its descriptor on its own thread; the next try
// (the share well again) scores the sheet meanwhile; and once the blocked read returns, its
// thread sees the stop, reads no more, and closes the file.
void tst_SlowStep::stopLeavesABlockedReadThatClosesItsFileWhenItReturns()
{
    Windows windows;
    ui::TtulForm& form = windows.Main();
    QVERIFY(Choose(form.blank));
    QVERIFY(PressAnswerButtons(form, Sheet(Zeros).first(19)));
    FillTheToolkitsThreadPool();  // before threads and descriptors are counted
    KeepStepThread();             // the step below runs on it, and takes it with it when stopped
    const int fdsBefore = OpenFdCount();
    const int threadsBefore = ThreadCount() - 1;
    const int unnamedBefore = UnnamedThreadCount() - 1;
    constexpr int kBlockMs = 2500;
    QVERIFY(MakeSlowReport(8, 64, kBlockMs));  // 20 s if read through

    DialogCatcher dialogs;
    QElapsedTimer clock;
    qint64 stoppedAt = -1;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* progress = ProgressWindow();
        if (!progress || stoppedAt >= 0)
            return;
        stoppedAt = clock.elapsed();
        auto* stop = progress->findChild<QPushButton*>("progressStop");
        QTest::mouseClick(stop, Qt::LeftButton, {}, stop->rect().center());
    });
    watch.start(10);
    clock.start();
    QVERIFY(PressAnswerButtons(form, {4}));
    const qint64 backAfterTheStop = clock.elapsed() - stoppedAt;
    watch.stop();
    QVERIFY2(stoppedAt >= 0, "the progress window never came up");
    QVERIFY2(backAfterTheStop < 300,
             qPrintable(QString("the sheet came back %1 ms after the stop").arg(backAfterTheStop)));
    QVERIFY(form.Box2->isVisible());
    QCOMPARE(form.blankLabel->Caption(), QString("Утверждение № 20"));
    QCOMPARE(ProgressWindow(), nullptr);
    // The read is still blocked (it began with the step): its thread and descriptor live.
    QCOMPARE(OpenFdCount(), fdsBefore + 1);
    QCOMPARE(ThreadCount(), threadsBefore + 1);
    QCOMPARE(UnnamedThreadCount(), unnamedBefore + 1);  // the worker is one the toolkit did not name

    // The file the blocked read holds is moved aside and stays slow; a new report.txt is fast.
    QVERIFY(QFile::rename("report.txt", "blocked.txt"));
    qputenv("TUL_READSHIM_FILE", "blocked.txt");
    QVERIFY(WriteBytes("report.txt", "line\n"));
    QVERIFY(PressAnswerButtons(form, {4}));
    QVERIFY(clock.elapsed() < stoppedAt + kBlockMs);  // before the blocked read returned
    QCOMPARE(ResultCaptions(form), CaptionsWithScores({"80", "24", "24", "20", "16", "24"}, false));
    QVERIFY(form.next1->isVisible());
    // That step ran on a new thread, kept now, beside the blocked one.
    QCOMPARE(ThreadCount(), threadsBefore + 2);

    // Its next read would block as long again: only the stop ends it in time.
    QTRY_COMPARE_WITH_TIMEOUT(OpenFdCount(), fdsBefore, kBlockMs + 1000);
    QTRY_COMPARE_WITH_TIMEOUT(ThreadCount(), threadsBefore + 1, 1000);
    QCOMPARE(dialogs.Seen().size(), std::size_t(0));
}

// Closing the main window while a read blocks ends the event loop at once (the program's end),
// with no error box and nothing of the results; the blocked worker is left behind.
void tst_SlowStep::closingTheMainWindowDuringTheStepEndsTheLoop()
{
    Windows windows;
    ui::TtulForm& form = windows.Main();
    QVERIFY(Choose(form.blank));
    QVERIFY(PressAnswerButtons(form, Sheet(Zeros).first(19)));
    QVERIFY(MakeSlowReport(4, 64, 4000));  // twenty seconds

    DialogCatcher dialogs;
    QElapsedTimer clock;
    qint64 closedAt = -1;
    bool progressShown = false, pressReturned = false;
    QObject timers;  // the timers below die with this test, whatever its outcome
    QTimer::singleShot(0, &timers, [&] {
        PressAnswerButtons(form, {4});
        pressReturned = true;
    });
    QTimer::singleShot(800, &timers, [&] {
        progressShown = ProgressWindow() != nullptr;
        closedAt = clock.elapsed();
        form.close();  // as the close box does, also with the progress window up
    });
    QTimer::singleShot(10000, &timers, [] { QCoreApplication::exit(99); });  // a guard
    clock.start();
    QCOMPARE(QCoreApplication::exec(), 0);
    const qint64 endedAfterClose = clock.elapsed() - closedAt;
    qInfo("the loop ended %lld ms after the close", endedAfterClose);
    QVERIFY(progressShown);
    QVERIFY(pressReturned);
    QVERIFY2(endedAfterClose < 500, qPrintable(QString::number(endedAfterClose)));
    QCOMPARE(dialogs.Seen().size(), std::size_t(0));
    QCOMPARE(ResultCaptions(form), DesignCaptions());
    QVERIFY(form.next1->isHidden());
    QCOMPARE(ProgressWindow(), nullptr);
}

QTEST_MAIN(tst_SlowStep)
#include "tst_slowstep.moc"
