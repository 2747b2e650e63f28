// The stand-in layer: the error box and its two text rules, radio buttons that report only
// becoming selected, self-sizing labels, and windows measured by their outer size.

#include "platform/application.h"
#include "platform/binding.h"
#include "platform/controls.h"
#include "platform/form.h"
#include "platform/keyrepeat.h"
#include "platform/reserve.h"
#include "system.h"
#include "uifixtures.h"

#include <QEvent>
#include <QFile>
#include <QKeyEvent>
#include <QMessageBox>
#include <QScreen>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTextDocument>
#include <QWindow>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <utility>

using namespace tul::platform;
using tul::testsupport::DialogCatcher;

namespace {

// Three radio buttons of one parent, shown, each counting its reports.
struct OptionGroup {
    // The buttons are children of parent, which deletes them, so options holds plain pointers. The
    // handlers capture this and count into counted, so a group has to stay where it was built; its
    // QWidget member already rules out copying.
    OptionGroup()
    {
        for (int i = 0; i < 3; ++i) {
            auto* option = new RadioButton(&parent);
            // Left edges come to 10, 40 and 70 with a width of 17, so 13 pixels lie between
            // neighbours and a click on the centre of one option cannot land on another.
            option->setGeometry(10 + 30 * i, 10, 17, 17);
            OnClick(option, [this, i] { ++counted[i]; });
            options.push_back(option);
        }
        parent.show();
    }
    QWidget parent;
    QList<RadioButton*> options;
    // Parentheses matter here: they make three zeros, one per option, while braces would make the
    // two-element list 3, 0.
    QList<int> counted = QList<int>(3, 0);
};

// Calls a function whenever an object gets an event of one type, before the object handles it.
class EventWatch : public QObject {
public:
    // Watches one event type on one object for as long as the watch lives. The watched object does
    // not own it, and Qt drops an event filter when the filter object is destroyed, so a local
    // variable is enough.
    EventWatch(QObject* watched, QEvent::Type type, std::function<void()> seen) : type_(type), seen_(std::move(seen))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override
    {
        if (event->type() == type_)
            seen_();
        // False passes the event on to the watched object. Returning true would swallow it, and a
        // watched label would then not paint at all.
        return false;
    }

private:
    QEvent::Type type_;
    std::function<void()> seen_;
};

#ifndef _WIN32
// The address space this process has mapped, in bytes (POSIX: VmSize); -1 where it cannot be told.
long long AddressSpaceInUse()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').front().toLongLong() * 1024;
    return -1;
}
#endif

// A self-sizing label that counts how often it is measured.
class CountedLabel : public Label {
public:
    using Label::Label;
    QSize sizeHint() const override
    {
        ++measured;
        return Label::sizeHint();
    }
    mutable int measured = 0;
};

}  // namespace

class tst_Platform : public QObject {
    Q_OBJECT
private slots:
    void applicationTitle_data();
    void applicationTitle();
    void exceptionDialogText_data();
    void exceptionDialogText();
    void escapedExceptionIsReportedAndTheLoopGoesOn_data();
    void escapedExceptionIsReportedAndTheLoopGoesOn();
    void theReserveIsLentToEachBoxAndTakenBack();

    void radioButtonReportsOnlyBecomingSelected_data();
    void radioButtonReportsOnlyBecomingSelected();
    void radioButtonClearedByCodeCanBeSelectedAgain();
    void optionsByKeys_data();
    void optionsByKeys();
    void aKeyboardFocusFramesTheOption();

    void tabFollowsTheDesignOrderNotTheCreationOrder();
    void takeFindsOnlyWhatTheDesignMade_data();
    void takeFindsOnlyWhatTheDesignMade();

    void autoSizeLabelFollowsItsCaption();
    void hiddenLabelIsMeasuredWhenShown_data();
    void hiddenLabelIsMeasuredWhenShown();
    void labelIsMeasuredOncePerCaption();
    void focusableLabelDrawsAsTheToolkitDoes_data();
    void focusableLabelDrawsAsTheToolkitDoes();
    void fixedLabelKeepsItsSize();
    void groupBoxTitleFollowsItsChanges_data();
    void groupBoxTitleFollowsItsChanges();
    void memoShowsItsLinesHoweverItIsShown_data();
    void memoShowsItsLinesHoweverItIsShown();

    void heldKeyCountsOnceTwoPressesTwice_data();
    void heldKeyCountsOnceTwoPressesTwice();

    void formOuterSizeIncludesTheFrame();
    void formCentresOnceOnFirstShow();
    void formRefusesTheStatesItHasNoBoxFor();
    void formLearnsItsFrameOnce();
};

// The rows pin down the steps together: drop the directory, cut the name at its first full stop,
// keep the first letter and lower the rest. "/opt/tul/TUL.EXE" becomes "TUL.EXE", then "TUL", then
// "Tul".
void tst_Platform::applicationTitle_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    QTest::addRow("a plain name stays") << "/usr/bin/tul"
                                        << "tul";
    QTest::addRow("cut before the extension, rest lowered") << "/opt/tul/TUL.EXE"
                                                            << "Tul";
    QTest::addRow("cut before the first full stop") << "/x/my.prog.v2"
                                                    << "my";
    QTest::addRow("a full stop in the directory does not count") << "/home/a.b/tul"
                                                                 << "tul";
    QTest::addRow("Cyrillic letters are lowered too") << "./ТЕСТ.exe"
                                                      << "Тест";
    QTest::addRow("the first letter keeps its case") << "tUL"
                                                     << "tul";
    QTest::addRow("one letter") << "T"
                                << "T";
    // The cut leaves no letters here, so the step that treats the first letter apart from the rest
    // has to cope with an empty name.
    QTest::addRow("nothing before the full stop") << "/x/.hidden"
                                                  << "";
}

void tst_Platform::applicationTitle()
{
    QFETCH(QString, path);
    QFETCH(QString, title);
    QCOMPARE(ApplicationTitle(path), title);
}

// The rule compares character codes, not kinds of punctuation: a full stop is added when the last
// character sorts after the full stop, U+002E. So "!" (U+0021) and "-" (U+002D) stay bare, while
// "/" (U+002F), digits (from U+0030) and Cyrillic letters get one.
void tst_Platform::exceptionDialogText_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::addRow("a letter gets a full stop") << "File access denied"
                                               << "File access denied.";
    QTest::addRow("a digit gets a full stop") << "I/O error 40"
                                              << "I/O error 40.";
    QTest::addRow("an exclamation mark sorts before it") << "x!"
                                                         << "x!";
    QTest::addRow("a hyphen sorts before it") << "x-"
                                              << "x-";
    QTest::addRow("a full stop does not sort after itself") << "Done."
                                                            << "Done.";
    QTest::addRow("a slash sorts after it") << "a/"
                                            << "a/.";
    QTest::addRow("a Cyrillic letter gets one") << "Ошибка"
                                                << "Ошибка.";
    // There is no last character to compare, so the text must come back unchanged rather than as a
    // lone full stop.
    QTest::addRow("an empty message stays empty") << ""
                                                  << "";
}

void tst_Platform::exceptionDialogText()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(ExceptionDialogText(message), shown);
}

namespace {
// Has no base class, so a handler for std::exception does not match it and a catch-all is needed
// to report it.
struct NotAStandardException {};
}  // namespace

void tst_Platform::escapedExceptionIsReportedAndTheLoopGoesOn_data()
{
    QTest::addColumn<bool>("standard");
    QTest::addColumn<QString>("shown");
    QTest::addRow("a standard exception shows its message") << true << "File access denied.";
    QTest::addRow("anything else thrown is reported too, not fatal") << false << "Unknown error.";
}

// The handler throws from inside click(), and the checks follow with no wait, so the exception
// must have been caught and shown before click() returns. If it got through to the test function,
// the test would end there with an error.
void tst_Platform::escapedExceptionIsReportedAndTheLoopGoesOn()
{
    QFETCH(bool, standard);
    QFETCH(QString, shown);
    Button button;
    bool restOfHandlerRan = false;
    int laterEvents = 0;
    OnClick(&button, [&] {
        if (standard)
            throw std::runtime_error("File access denied");
        throw NotAStandardException{};
        restOfHandlerRan = true;
    });
    QTimer later;
    QObject::connect(&later, &QTimer::timeout, [&] { ++laterEvents; });

    DialogCatcher dialogs;
    button.click();
    QCOMPARE(restOfHandlerRan, false);
    QCOMPARE(dialogs.Seen().size(), std::size_t(1));
    const auto& seen = dialogs.Seen().front();
    QCOMPARE(seen.text, shown);
    QCOMPARE(seen.title, ApplicationTitle(QCoreApplication::applicationFilePath()));
    // Spelled out as well, because the comparison above uses ApplicationTitle on the expected side
    // and would agree with a wrong result. The name is lower case already, so it comes out the
    // same with or without an .exe extension.
    QCOMPARE(seen.title, QString("tst_platform"));
    QCOMPARE(seen.icon, QMessageBox::Critical);
    QCOMPARE(seen.buttonCount, 1);
    QVERIFY(seen.okButton);

    // Started after the report, so its timeouts can arrive only through an event loop that still
    // runs once the exception has been dealt with.
    later.start(1);
    QTRY_VERIFY(laterEvents > 0);  // events are still dispatched after the report
    button.click();                // and the handler runs again
    QCOMPARE(dialogs.Seen().size(), std::size_t(2));
}

// What is kept back from start-up is given back to the system while an error box is up, and taken
// again once it has closed: for every box, not only the first, and once for boxes inside boxes.
void tst_Platform::theReserveIsLentToEachBoxAndTakenBack()
{
#ifdef _WIN32
    QSKIP("Windows keeps nothing back: a window there needs no descriptor of its own");
#else
    tul::testsupport::FillTheToolkitsThreadPool();
    QVERIFY(TakeReserve());
    const int before = tul::testsupport::OpenFdCount();
    const long long spaceBefore = AddressSpaceInUse();
    QVERIFY(before > 0 && spaceBefore > 0);
    {
        const ReserveLent lent;
        QCOMPARE(tul::testsupport::OpenFdCount(), before - 1);
        QCOMPARE(AddressSpaceInUse(), spaceBefore - (16LL << 20));
        {
            const ReserveLent inside;
            QCOMPARE(tul::testsupport::OpenFdCount(), before - 1);
        }
        QCOMPARE(tul::testsupport::OpenFdCount(), before - 1);
    }
    QCOMPARE(tul::testsupport::OpenFdCount(), before);
    QCOMPARE(AddressSpaceInUse(), spaceBefore);

    // Through the box itself, three times over: the descriptors counted while each box is up.
    Button button;
    OnClick(&button, [] { throw std::runtime_error("Too many open files"); });
    QList<int> inside;
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); box && box->isVisible()) {
            inside << tul::testsupport::OpenFdCount();
            box->button(QMessageBox::Ok)->click();
        }
    });
    poll.start();
    QList<int> after;
    for (int box = 0; box < 3; ++box) {
        button.click();
        after << tul::testsupport::OpenFdCount();
    }
    QCOMPARE(inside, QList<int>(3, before - 1));
    QCOMPARE(after, QList<int>(3, before));
#endif
}

// One group of three options; each row does something to it and counts the reports.
void tst_Platform::radioButtonReportsOnlyBecomingSelected_data()
{
    // The second column holds one count per option and the third the option left selected. In
    // both, a change made by code and a change made by the mouse follow the same rule: becoming
    // selected counts, being cleared does not.
    QTest::addColumn<QString>("actions");  // c<i>: click option i; s<i>: select i by code; x<i>: clear i by code
    QTest::addColumn<QList<int>>("reports");
    QTest::addColumn<int>("selected");  // -1: none
    QTest::addRow("a click on an unselected option") << "c0" << QList<int>{1, 0, 0} << 0;
    QTest::addRow("a click on the option already selected") << "c0 c0 c0" << QList<int>{1, 0, 0} << 0;
    QTest::addRow("another option clears the first silently") << "c0 c2" << QList<int>{1, 0, 1} << 2;
    QTest::addRow("selection by code is reported") << "s1" << QList<int>{0, 1, 0} << 1;
    QTest::addRow("clearing by code is not") << "c1 x1" << QList<int>{0, 1, 0} << -1;
    QTest::addRow("clearing an unselected option changes nothing") << "c1 x0" << QList<int>{0, 1, 0} << 1;
    // Each of the four clicks moves the selection, so options 0 and 1 report twice each. An option
    // cleared by its neighbour must be able to report again.
    QTest::addRow("back and forth") << "c0 c1 c0 c1" << QList<int>{2, 2, 0} << 1;
}

void tst_Platform::radioButtonReportsOnlyBecomingSelected()
{
    QFETCH(QString, actions);
    QFETCH(QList<int>, reports);
    QFETCH(int, selected);

    OptionGroup group;
    QVERIFY(QTest::qWaitForWindowExposed(&group.parent));
    const QList<RadioButton*>& options = group.options;
    const QList<int>& counted = group.counted;

    for (const QString& action : actions.split(u' ')) {
        // The digit after the letter is the option's index, so "c2" acts on options[2].
        RadioButton* option = options[action.mid(1).toInt()];
        if (action[0] == u'c')
            QTest::mouseClick(option, Qt::LeftButton, {}, option->rect().center());
        else if (action[0] == u's')
            option->setChecked(true);
        else
            option->Clear();
    }
    QCOMPARE(counted, reports);
    // With selected at -1 no index matches, so the loop then demands that all three options are
    // clear.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(options[i]->isChecked(), i == selected);
}

void tst_Platform::radioButtonClearedByCodeCanBeSelectedAgain()
{
    QWidget parent;
    auto* option = new RadioButton(&parent);
    int reports = 0;
    OnClick(option, [&] { ++reports; });
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    QTest::mouseClick(option, Qt::LeftButton, {}, option->rect().center());
    option->Clear();
    QVERIFY(!option->isChecked());
    // Qt will not uncheck the checked button of an auto-exclusive group through setChecked(false),
    // so clearing has to get past exclusivity. Were it left switched off afterwards, two options
    // of a group could be selected at the same time.
    QVERIFY(option->autoExclusive());
    QTest::mouseClick(option, Qt::LeftButton, {}, option->rect().center());
    QVERIFY(option->isChecked());
    // One report for each click and none for the clearing between them: 1 + 0 + 1.
    QCOMPARE(reports, 2);
}

void tst_Platform::optionsByKeys_data()
{
    // Keys typed to the focused control, from the button before the options; "s<i>" selects
    // option i by code and "c<i>" clears it, as the program does.
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("selected");  // -1: none
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QList<int>>("reports");
    QTest::addRow("Tab reaches the first option while none is selected") << "Tab" << -1 << "o0" << QList<int>{0, 0, 0};
    QTest::addRow("a second Tab leaves the options for the next control")
        << "Tab Tab" << -1 << "after" << QList<int>{0, 0, 0};
    QTest::addRow("Space selects the focused option and reports it once")
        << "Tab Space" << 0 << "o0" << QList<int>{1, 0, 0};
    QTest::addRow("a held Space reports once") << "Tab Space+repeat" << 0 << "o0" << QList<int>{1, 0, 0};
    QTest::addRow("Right from an option not selected moves and selects")
        << "Tab Right" << 1 << "o1" << QList<int>{0, 1, 0};
    QTest::addRow("Down moves right as Right does") << "Tab Down Down" << 2 << "o2" << QList<int>{0, 1, 1};
    // Step by step: Tab focuses o0 without selecting, Right selects o1, Right selects o2, Left
    // selects o1 again and Up selects o0. That gives one report for o0, two for o1 and one for o2.
    QTest::addRow("Left and Up move left and select") << "Tab Right Right Left Up" << 0 << "o0" << QList<int>{1, 2, 1};
    QTest::addRow("nothing past the last option") << "Tab Right Right Right" << 2 << "o2" << QList<int>{0, 1, 1};
    // At the first option the arrows have nowhere to go, and they must not select the option they
    // stay on, hence no reports and -1.
    QTest::addRow("nothing before the first option") << "Tab Left Up" << -1 << "o0" << QList<int>{0, 0, 0};
    QTest::addRow("Space on the selected option reports nothing")
        << "Tab Right Space" << 1 << "o1" << QList<int>{0, 1, 0};
    QTest::addRow("Tab lands on the selected option, not the first") << "s2 Tab" << 2 << "o2" << QList<int>{0, 0, 1};
    QTest::addRow("Shift+Tab comes back to the selected option")
        << "s1 Tab Tab Shift+Tab" << 1 << "o1" << QList<int>{0, 1, 0};
    QTest::addRow("Tab leaves a selected option for the next control")
        << "Tab Right Tab" << 1 << "after" << QList<int>{0, 1, 0};
    // Selecting o2 by code makes it the tab stop and counts one report. Clearing it has to hand
    // the stop back to o0, or Tab would land on o2.
    QTest::addRow("once the selection is cleared, the first option is the stop again")
        << "s2 c2 Tab" << -1 << "o0" << QList<int>{0, 0, 1};
    // The first report comes from the selection by code and the second from Space; clearing and
    // focusing add none, which leaves the count at 2.
    QTest::addRow("a cleared first option, focused, is not selected until Space")
        << "s0 c0 Tab Space" << 0 << "o0" << QList<int>{2, 0, 0};
}

// A group of options is one tab stop, the selected option or the first while none is; the
// arrows move within it and select, Space selects the focused option. Each selection reports
// once, whatever key made it.
void tst_Platform::optionsByKeys()
{
    QFETCH(QString, keys);
    QFETCH(int, selected);
    QFETCH(QString, focus);
    QFETCH(QList<int>, reports);
    QWidget window;
    window.resize(200, 80);
    auto* before = new Button(&window);
    before->setObjectName("before");
    before->setGeometry(10, 40, 50, 25);
    auto* box = new QWidget(&window);
    box->setGeometry(0, 0, 200, 35);
    QList<RadioButton*> options;
    QList<int> counted(3, 0);
    for (int i = 0; i < 3; ++i) {
        auto* option = new RadioButton(box);
        option->setObjectName(QString("o%1").arg(i));
        option->setGeometry(10 + 30 * i, 10, 17, 17);
        OnClick(option, [&counted, i] { ++counted[i]; });
        options << option;
    }
    auto* after = new Button(&window);
    after->setObjectName("after");
    after->setGeometry(80, 40, 50, 25);
    // Each call places its second widget directly after its first, so the pairs are linked from
    // front to back: before, o0, o1, o2, after. The chain names all the options; that Tab stops at
    // just one of them is up to their focus policy.
    QWidget::setTabOrder(before, options[0]);
    for (int i = 1; i < 3; ++i)
        QWidget::setTabOrder(options[i - 1], options[i]);
    QWidget::setTabOrder(options[2], after);
    window.show();
    window.activateWindow();
    // QApplication has a focus widget only while one of its windows is active, so the focus change
    // and the keys below need this wait.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    before->setFocus(Qt::OtherFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), before);

    for (const QString& key : keys.split(u' ')) {
        // Looked up again for each step, because the key before may have moved the focus to
        // another option or out of the group.
        QWidget* focused = QApplication::focusWidget();
        // Commands by code start with a small s or c, while key names start with a capital, so
        // "s2" cannot be mistaken for "Space" or "Shift+Tab".
        if (key[0] == u's') {
            options[key.mid(1).toInt()]->setChecked(true);
        } else if (key[0] == u'c') {
            options[key.mid(1).toInt()]->Clear();
        } else if (key == "Space+repeat") {
            QTest::keyPress(focused, Qt::Key_Space);
            for (int i = 0; i < 3; ++i) {
                // The last argument marks the event as an auto-repeat, as a key held down
                // produces. One press, three repeats and one release must add up to a single
                // report. sendEvent delivers at once and takes no ownership, so the event may live
                // on the stack.
                QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QString(" "), true);
                QApplication::sendEvent(focused, &repeat);
            }
            QTest::keyRelease(focused, Qt::Key_Space);
        } else {
            // QKeySequence turns the text into a key and its modifiers: "Shift+Tab" gives Key_Tab
            // with ShiftModifier. A step is a single chord, hence element 0.
            const QKeySequence sequence(key);
            QTest::keyClick(focused, sequence[0].key(), sequence[0].keyboardModifiers());
        }
    }
    QCOMPARE(counted, reports);
    int checked = -1;
    for (int i = 0; i < 3; ++i)
        if (options[i]->isChecked())
            checked = i;
    QCOMPARE(checked, selected);
    // The focus widget is null when nothing has the focus; the word "none" then shows up in the
    // failure message instead of a crash.
    QCOMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString("none"), focus);
    // One stop for the group, whatever happened: the selected option, or the first.
    QStringList stops;
    for (const RadioButton* option : options)
        if (option->focusPolicy() & Qt::TabFocus)
            stops << option->objectName();
    // The whole list is compared, so a second stop fails the test just as a wrong one does. The
    // maximum turns -1, none selected, into 0: after "s2 Tab" the list is o2, and after "s2 c2
    // Tab" it is o0.
    QCOMPARE(stops, QStringList{QString("o%1").arg(std::max(selected, 0))});
}

// An option without text gets a focus frame around its circle when the keyboard brought the
// focus, and none when the mouse did, as the style frames a focused control's text.
void tst_Platform::aKeyboardFocusFramesTheOption()
{
    QWidget window;
    window.resize(120, 60);
    auto* before = new Button(&window);
    before->setGeometry(60, 10, 50, 25);
    auto* option = new RadioButton(&window);
    option->setGeometry(20, 20, 17, 17);
    QWidget::setTabOrder(before, option);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Focus has to rest on another control first, so that the reference picture taken below shows
    // the option without it.
    before->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(before->hasFocus());
    QStyleOptionButton look;
    look.initFrom(option);
    // The circle's rectangle comes from the style, in the option's own coordinates, so the test
    // holds for styles that draw the circle at another size or place.
    const QRect circle = option->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &look, option);
    // The pixels of the option outside its circle: where a frame around the circle is drawn.
    auto aroundTheCircle = [&] {
        const QImage image = option->grab().toImage();
        QList<QRgb> pixels;
        // The image is counted in device pixels and the circle in logical ones, so points are
        // divided by the ratio before the test. At a ratio of 2, pixel (30, 10) is looked up as
        // (15, 5). Leaving the circle out keeps changes inside it from passing for a frame.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (!circle.contains(QPoint(x, y) / image.devicePixelRatio()))
                    pixels << image.pixel(x, y);
        return pixels;
    };
    const QList<QRgb> unfocused = aroundTheCircle();

    option->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(option->hasFocus());
    QCOMPARE(aroundTheCircle(), unfocused);  // the mouse: no frame

    // Focus goes back to the button so that a real Tab key can bring it to the option; it is the
    // reason for the focus change that decides about the frame.
    before->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(before, Qt::Key_Tab);
    QTRY_VERIFY(option->hasFocus());
    QVERIFY2(aroundTheCircle() != unfocused, "the keyboard: a frame around the circle");
}

// The Tab key follows each row's tab order within its parent, and a container's children take
// the container's place in the chain; rows are created in another order, so a chain that
// merely followed creation would visit them differently.
void tst_Platform::tabFollowsTheDesignOrderNotTheCreationOrder()
{
    using Kind = ControlKind;
    // clang-format off
    const ControlDesign design[] = {
        // name     kind           parent  left top width height caption  font  tab order
        {"third",   Kind::Button,   nullptr, 10,  10, 60, 25, "third",  nullptr, 2},
        {"box",     Kind::GroupBox, nullptr, 10,  40, 200, 60, "box",   nullptr, 0},
        {"inBoxB",  Kind::Button,   "box",   10,  20, 60, 25, "inBoxB", nullptr, 1},
        {"inBoxA",  Kind::Button,   "box",   80,  20, 60, 25, "inBoxA", nullptr, 0},
        {"caption", Kind::Label,    nullptr, 10, 105, 60, 13, "label",  nullptr, NoTabStop},
        {"second",  Kind::Button,   nullptr, 10, 120, 60, 25, "second", nullptr, 1},
    };
    // clang-format on
    QWidget window;
    window.resize(220, 160);
    // Tab order numbers count within one parent, so box and inBoxA can both have 0. Box comes
    // first in the window and contributes inBoxA (0) and inBoxB (1) in its place; second (1) and
    // third (2) follow.
    BuildControls(design, &window);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    // The search goes down into the group box and matches object names, so it relies on
    // BuildControls having named the controls after the first column of the design.
    auto* start = window.findChild<QWidget*>("inBoxA");
    start->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), start);
    QStringList visited{start->objectName()};
    // Four presses pass the three other buttons and come back to the start. A stop on the group
    // box or on the label, which has NoTabStop, would shift the list and fail the comparison.
    for (int press = 0; press < 4; ++press) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(visited, (QStringList{"inBoxA", "inBoxB", "second", "third", "inBoxA"}));
}

void tst_Platform::takeFindsOnlyWhatTheDesignMade_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("asButton");
    QTest::addColumn<QString>("refusal");  // empty where the control is found
    QTest::addRow("a button by its name, inside a group box") << "inBox" << true << "";
    QTest::addRow("a label by its name") << "caption" << false << "";
    QTest::addRow("a name the design does not have")
        << "missing" << true << "the window designed has no tul::platform::Button named missing";
    QTest::addRow("a label taken as a button")
        << "caption" << true << "the window designed has no tul::platform::Button named caption";
}

// Take picks the type to look for from the pointer it is given, so the same name can be found as a
// Label and refused as a Button. A refusal is a std::logic_error whose text names the window, the
// type and the name.
void tst_Platform::takeFindsOnlyWhatTheDesignMade()
{
    QFETCH(QString, name);
    QFETCH(bool, asButton);
    QFETCH(QString, refusal);
    using Kind = ControlKind;
    // clang-format off
    const ControlDesign design[] = {
        // name     kind           parent  left top width height caption  font  tab order
        {"box",     Kind::GroupBox, nullptr, 10, 10, 200, 60, "box",   nullptr, 0},
        {"inBox",   Kind::Button,   "box",   10, 20, 60,  25, "inBox", nullptr, 0},
        {"caption", Kind::Label,    nullptr, 10, 80, 60,  13, "label", nullptr, NoTabStop},
    };
    // clang-format on
    QWidget window;
    // The refusals quote this name, so the expected texts in the table depend on it.
    window.setObjectName("designed");
    BuildControls(design, &window);
    const QByteArray wanted = name.toUtf8();
    try {
        QWidget* found = nullptr;
        if (asButton) {
            Button* button = nullptr;
            Take(button, &window, wanted.constData());
            found = button;
        } else {
            Label* label = nullptr;
            Take(label, &window, wanted.constData());
            found = label;
        }
        // A null pointer is turned into words, so that a Take which neither finds nor throws fails
        // with a readable message.
        QCOMPARE(found ? found->objectName() : QStringLiteral("no control, and no refusal"), name);
        // Reached when nothing was thrown. It fails a row that expected a refusal, just as the
        // comparison in the catch block fails a row that expected a control.
        QCOMPARE(QString(), refusal);
    } catch (const std::logic_error& error) {
        QCOMPARE(QString::fromUtf8(error.what()), refusal);
    }
}

void tst_Platform::autoSizeLabelFollowsItsCaption()
{
    QWidget parent;
    auto* label = new Label(&parent);
    // Starts at 3 pixels wide, narrower than the caption, so that the check for more than 3 shows
    // the label has really grown.
    label->setGeometry(80, 24, 3, 13);
    label->SetAutoSize(true);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    label->SetCaption("Утверждение № 1");
    const int oneDigit = label->width();
    QVERIFY(oneDigit > 3);
    // The width is exactly the advance of the text, with no margin or indent added; height is
    // compared with the size hint further down.
    QCOMPARE(label->width(), label->fontMetrics().horizontalAdvance(label->text()));
    label->SetCaption("Утверждение № 20");
    QVERIFY(label->width() > oneDigit);
    QCOMPARE(label->pos(), QPoint(80, 24));
    QCOMPARE(label->height(), label->sizeHint().height());
}

// A self-sizing label that cannot be seen is measured when it is shown, and is painted at its
// caption's size from its first paint on; asked through Bounds, it is measured at once.
void tst_Platform::hiddenLabelIsMeasuredWhenShown_data()
{
    QTest::addColumn<bool>("wordWrap");
    QTest::addRow("a label of one line takes its caption's width and height") << false;
    QTest::addRow("a word-wrapped label keeps its width and takes its lines' height") << true;
}

void tst_Platform::hiddenLabelIsMeasuredWhenShown()
{
    QFETCH(bool, wordWrap);
    QWidget window;
    window.resize(300, 200);
    auto* box = new QWidget(&window);
    box->setGeometry(0, 0, 300, 200);
    auto* label = new Label(box);
    label->setGeometry(80, 24, 40, 13);
    label->setWordWrap(wordWrap);
    label->SetAutoSize(true);
    // Hidden before the window is first shown, so the label has not been visible when its caption
    // is set and no earlier measurement can help it.
    box->hide();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QString caption("Утверждение № 1, оно длиннее строки");
    label->SetCaption(caption);
    QCOMPARE(label->Caption(), caption);
    // A wrapped label keeps its 40 pixels and asks what height its lines need at that width; a
    // label of one line takes both dimensions from its size hint.
    const QSize fitted = wordWrap ? QSize(40, label->heightForWidth(40)) : label->sizeHint();
    // Guards the test itself: if the fitted size equalled the starting 40 by 13, the later checks
    // would pass without the label being measured.
    QVERIFY(fitted != QSize(40, 13));

    // A default QSize is invalid, which serves as the mark for "not painted yet". The watch runs
    // before the label handles the paint, so it records the size used for the first one, and later
    // paints leave it alone.
    QSize atFirstPaint;
    EventWatch paints(label, QEvent::Paint, [&] {
        if (!atFirstPaint.isValid())
            atFirstPaint = label->size();
    });
    box->show();
    QTRY_VERIFY(atFirstPaint.isValid());
    QCOMPARE(atFirstPaint, fitted);
    QCOMPARE(label->pos(), QPoint(80, 24));

    box->hide();
    // The caption is changed while hidden again, so the size must differ from the one shown
    // before. Bounds has to return the new size with no show event in between.
    label->SetCaption(caption + caption);
    const QSize longer = wordWrap ? QSize(40, label->heightForWidth(40)) : label->sizeHint();
    QVERIFY(longer != fitted);
    QCOMPARE(Bounds(label), QRect(QPoint(80, 24), longer));
}

// Measuring shapes the caption as painting does; a caption shown before takes the size it had.
void tst_Platform::labelIsMeasuredOncePerCaption()
{
    QWidget window;
    window.resize(300, 100);
    auto* label = new CountedLabel(&window);
    label->move(10, 10);
    label->SetAutoSize(true);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QStringList captions{"Утверждение № 1", "Утверждение № 2", "Утверждение № 20", "Цели: 24"};
    QList<QSize> sizes;
    const int before = label->measured;
    for (const QString& caption : captions) {
        label->SetCaption(caption);
        sizes << label->size();
    }
    QCOMPARE(label->measured - before, captions.size());
    for (int round = 0; round < 3; ++round)
        for (qsizetype i = 0; i < captions.size(); ++i) {
            label->SetCaption(captions[i]);
            QCOMPARE(label->size(), sizes[i]);
        }
    QCOMPARE(label->measured - before, captions.size());  // none measured again

    // In another font every caption is measured anew, and takes that font's size.
    QFont larger = label->font();
    larger.setPixelSize(30);
    label->setFont(larger);
    label->SetCaption(captions[0]);
    QCOMPARE(label->measured - before, captions.size() + 1);
    QCOMPARE(label->size(), QSize(label->fontMetrics().horizontalAdvance(captions[0]), label->sizeHint().height()));
    QVERIFY(label->height() > sizes[0].height());
}

// A label that takes the focus draws and measures its caption, in the window font the results
// use, as the toolkit's own label that takes the focus does through its text document: to the
// pixel and at the same size. But it never lays the caption out in a document.
void tst_Platform::focusableLabelDrawsAsTheToolkitDoes_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("wordWrap");
    QTest::addRow("a score") << "Осмысленность жизни ______ 91" << false;
    QTest::addRow("a caption ending in a space") << "Осмысленность жизни ______ " << false;
    QTest::addRow("a dash for no score") << "Локус-контроль - жизнь __ —" << false;
    QTest::addRow("an ampersand stays") << "Цели & процесс: 24" << false;
    QTest::addRow("wrapped over lines") << "Нет ответа: 20 (№ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, "
                                           "17, 18, 19, 20)"
                                        << true;
    QTest::addRow("wrapped, one line") << "Проверен двойным вводом, исправлено: 3" << true;
}

void tst_Platform::focusableLabelDrawsAsTheToolkitDoes()
{
    QFETCH(QString, caption);
    QFETCH(bool, wordWrap);
    QWidget window;
    window.resize(600, 200);
    window.setFont(ToQFont({"MS Sans Serif", 11, false, false, Colour::WindowText}));
    auto* label = new Label(&window);
    auto* toolkits = new QLabel(&window);
    for (QLabel* each : {static_cast<QLabel*>(label), toolkits}) {
        each->setTextFormat(Qt::PlainText);
        each->setTextInteractionFlags(Qt::NoTextInteraction);
        each->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        each->setWordWrap(wordWrap);
        each->setAutoFillBackground(true);
        each->setFocusPolicy(Qt::TabFocus);
        each->setGeometry(10, each == label ? 10 : 100, 145, wordWrap ? 58 : 13);
    }
    label->SetAutoSize(!wordWrap);
    label->SetCaption(caption);
    toolkits->setText(caption);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(label->heightForWidth(145), toolkits->heightForWidth(145));
    if (!wordWrap) {
        QCOMPARE(label->sizeHint(), toolkits->sizeHint());
        QCOMPARE(label->size(), toolkits->sizeHint());  // as it sized itself
        toolkits->resize(label->size());
    }
    const QImage drawn = label->grab().toImage();
    QCOMPARE(drawn, toolkits->grab().toImage());
    QImage ground(drawn.size(), drawn.format());
    ground.fill(drawn.pixel(drawn.width() - 1, drawn.height() - 1));
    QVERIFY(drawn != ground);  // the caption was drawn

    // The toolkit's label laid its caption out in a document; this one left its own empty.
    const auto documents = [](const QWidget* of) {
        QStringList texts;
        for (const QTextDocument* document : of->findChildren<QTextDocument*>())
            texts << document->toPlainText();
        return texts;
    };
    QCOMPARE(documents(toolkits), QStringList{caption});
    for (const QString& text : documents(label))
        QCOMPARE(text, QString());
}

// A memo makes its text box only as it is first shown: shown by itself, or along with its parent
// when it was never hidden, it shows its lines all the same, over the whole of its place.
void tst_Platform::memoShowsItsLinesHoweverItIsShown_data()
{
    QTest::addColumn<bool>("withItsParent");
    QTest::newRow("shown itself") << false;
    QTest::newRow("shown with its parent") << true;
}

void tst_Platform::memoShowsItsLinesHoweverItIsShown()
{
    QFETCH(bool, withItsParent);
    QWidget window;
    window.resize(300, 200);
    auto* memo = new Memo(&window);
    memo->setGeometry(10, 10, 200, 80);
    memo->SetLines("Первая строка\n\nТретья строка");
    if (!withItsParent)
        memo->hide();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(memo->findChildren<QTextEdit*>().isEmpty() == !withItsParent);
    if (!withItsParent)
        memo->show();
    const QList<QTextEdit*> boxes = memo->findChildren<QTextEdit*>();
    QCOMPARE(boxes.size(), 1);
    QVERIFY(boxes.first()->isVisible());
    QCOMPARE(boxes.first()->geometry(), memo->rect());
    QCOMPARE(boxes.first()->toPlainText(), QString("Первая строка\n\nТретья строка"));
}

void tst_Platform::fixedLabelKeepsItsSize()
{
    QWidget parent;
    auto* label = new Label(&parent);
    label->setGeometry(16, 16, 169, 65);
    label->setWordWrap(true);
    // Two hundred letters without a space cannot fit into 169 by 65. Self-sizing was not switched
    // on, so the label must keep its geometry and let the text overflow.
    label->SetCaption(QString(200, u'ж'));
    QCOMPARE(label->geometry(), QRect(16, 16, 169, 65));
}

// A group box whose title or font changes draws as one made with them: the gap in its frame
// is the new title's.
void tst_Platform::groupBoxTitleFollowsItsChanges_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("pixelHeight");  // 0: the font kept
    QTest::addRow("a longer title") << "Нажмите кнопку, соответствующую ответу в бланке" << 0;
    QTest::addRow("a shorter title") << "Итог" << 0;
    QTest::addRow("a larger font") << "Результаты теста" << 15;
}

void tst_Platform::groupBoxTitleFollowsItsChanges()
{
    QFETCH(QString, title);
    QFETCH(int, pixelHeight);
    QWidget window;
    window.resize(400, 200);
    auto* changed = new GroupBox(&window);
    auto* made = new GroupBox(&window);
    changed->setGeometry(0, 0, 400, 90);
    made->setGeometry(0, 100, 400, 90);
    changed->setTitle("Результаты теста");
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QImage before = changed->grab().toImage();  // painted with the first title and font
    if (pixelHeight > 0) {
        const QFont font = ToQFont({"MS Sans Serif", pixelHeight, false, false, Colour::WindowText});
        changed->setFont(font);
        made->setFont(font);
    }
    changed->setTitle(title);
    made->setTitle(title);
    const QImage after = changed->grab().toImage();
    QCOMPARE(after, made->grab().toImage());
    QVERIFY(after != before);
}

void tst_Platform::formOuterSizeIncludesTheFrame()
{
    Form form(Form::Frame::Sizeable);
    form.SetOuterWidth(450);
    form.SetOuterHeight(250);
    // Before the window is shown its real frame is not known, yet the outer width asked for must
    // already read back as 450.
    QCOMPARE(form.OuterWidth(), 450);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QMargins frame = form.windowHandle()->frameMargins();
    // Without a frame the outer and the client size would be equal, and the checks below could not
    // tell one from the other.
    QVERIFY2(!frame.isNull(), "the offscreen platform draws a frame");
    // The window system may apply sizes some time after the call, so the frame geometry is polled
    // rather than read once.
    QTRY_COMPARE(form.frameGeometry().size(), QSize(450, 250));
    QCOMPARE(form.size(), QSize(450 - frame.left() - frame.right(), 250 - frame.top() - frame.bottom()));
    QCOMPARE(form.OuterWidth(), 450);
    QCOMPARE(form.OuterHeight(), 250);

    const QPoint corner = form.frameGeometry().topLeft();
    form.SetOuterHeight(300);  // a later size change keeps the top-left corner
    QTRY_COMPARE(form.frameGeometry().size(), QSize(450, 300));
    QCOMPARE(form.frameGeometry().topLeft(), corner);
}

void tst_Platform::formCentresOnceOnFirstShow()
{
    Form form(Form::Frame::Sizeable);
    // A position given before the first show must lose to the centring, so this one is unlikely to
    // be the centre by chance.
    form.move(62, 11);
    form.SetOuterWidth(450);
    form.SetOuterHeight(250);
    form.SetScreenCenterPlacement();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QRect screen = form.screen()->geometry();
    // Half of what the outer size leaves free, measured on the whole screen and not on the area a
    // task bar leaves over. On a screen of 800 by 800 this would be (175, 275).
    const QPoint centred((screen.width() - 450) / 2, (screen.height() - 250) / 2);
    QTRY_COMPARE(form.frameGeometry().topLeft(), centred);

    form.hide();
    // Centring applies to the first show; a form hidden, moved and shown again has to stay where
    // it was put.
    form.move(5, 7);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.frameGeometry().topLeft(), QPoint(5, 7));
}

void tst_Platform::formRefusesTheStatesItHasNoBoxFor()
{
    Form form(Form::Frame::Sizeable);
    form.SetOuterWidth(450);
    form.SetOuterHeight(250);
    QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(form.windowFlags() & Qt::WindowCloseButtonHint);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.setWindowState(Qt::WindowMaximized);  // as a window manager that offers it anyway
    QTRY_VERIFY(!(form.windowState() & Qt::WindowMaximized));
    QTRY_COMPARE(form.frameGeometry().size(), QSize(450, 250));
    form.setWindowState(Qt::WindowMinimized);  // a sizeable form has a minimise box
    // A fixed wait, because the state is expected to stay: a polled check would pass at once and
    // miss a refusal that arrives a moment later.
    QTest::qWait(20);
    QVERIFY(form.windowState() & Qt::WindowMinimized);

    Form fixed(Form::Frame::Single);
    // This form is sized by its client area, so size() is compared at the end instead of the frame
    // geometry. Both refused states must leave those 259 by 158 pixels as they were.
    fixed.SetClientSize(259, 158);
    fixed.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fixed));
    fixed.setWindowState(Qt::WindowMinimized);  // a single frame has a close box only
    QTRY_COMPARE(fixed.windowState(), Qt::WindowNoState);
    fixed.setWindowState(Qt::WindowMaximized);
    QTRY_COMPARE(fixed.windowState(), Qt::WindowNoState);
    QCOMPARE(fixed.size(), QSize(259, 158));
}

// A window manager may change the frame after the first mapping: openbox drops the borders of
// a maximised window and gives them back when it restores the window's size. The form must
// not follow: counted with the frame of the moment, the outer size would drift by the
// difference with every such round. The offscreen platform does the same round, in a fixed
// order, for full screen, which a form with a maximise box keeps.
void tst_Platform::formLearnsItsFrameOnce()
{
    Form form(Form::Frame::Sizeable);
    // Done before the form is shown, since changing window flags hides a widget that is already
    // visible.
    form.setWindowFlag(Qt::WindowMaximizeButtonHint);
    form.SetOuterWidth(450);
    form.SetOuterHeight(250);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTRY_COMPARE(form.frameGeometry().size(), QSize(450, 250));
    const QMargins learnt = form.FrameMargins();
    QVERIFY(!learnt.isNull());
    // Kept for the end: if the form recounted with the full-screen frame, its client size would
    // come back different even where the outer size still looked right.
    const QSize client = form.size();

    form.setWindowState(Qt::WindowFullScreen);
    // Qt takes Windows 10's invisible borders off wine's frame, which has none: -4 at the sides.
    if (tul::testsupport::UnderWine())
        QEXPECT_FAIL("", "wine's full-screen frame is less than none", Continue);
    // Shows that the frame really went away. If the platform had kept it, the form would have
    // nothing to ignore and the checks below would prove little.
    QTRY_VERIFY(form.windowHandle()->frameMargins().isNull());
    QTRY_COMPARE(form.size(), form.screen()->geometry().size());
    form.setWindowState(Qt::WindowNoState);
    QTRY_COMPARE(form.windowHandle()->frameMargins(), learnt);
    QTest::qWait(50);  // the platform has posted all it will; let it arrive
    QCOMPARE(form.FrameMargins(), learnt);
    QCOMPARE(form.size(), client);
    QCOMPARE(form.frameGeometry().size(), QSize(450, 250));
    QCOMPARE(form.OuterWidth(), 450);
}

// Key events as X11 gives them: "p" a press, "r" a release, then the server time in
// milliseconds, "*" where the toolkit marked it as a repeat, "@" and the key's code (10 unless
// told). The readings: "=" as marked, "P" a press or release of its own, "R" a held key's repeat.
void tst_Platform::heldKeyCountsOnceTwoPressesTwice_data()
{
    QTest::addColumn<int>("delay");  // the keyboard's repeat delay, ms; -1: the key does not repeat
    QTest::addColumn<QString>("events");
    QTest::addColumn<QString>("readings");
    QTest::addColumn<int>("presses");  // as the controls count them: presses not read as repeats

    QTest::addRow("two presses within one millisecond, marked as a repeat") << 660 << "p1000 r1000* p1000* r1000"
                                                                            << "= P P =" << 2;
    QTest::addRow("two presses within one millisecond, unmarked") << 660 << "p1000 r1000 p1000 r1000"
                                                                  << "= = = =" << 2;
    QTest::addRow("five presses within one millisecond")
        << 660 << "p1000 r1000* p1000* r1000* p1000* r1000* p1000* r1000* p1000* r1000"
        << "= P P P P P P P P =" << 5;
    QTest::addRow("a key held past the delay, its repeats marked")
        << 660 << "p1000 r1660* p1660* r1700* p1700* r1740* p1740* r1900"
        << "= = = = = = = =" << 1;
    QTest::addRow("a key held past the delay, its repeats unmarked")
        << 660 << "p1000 r1660 p1660 r1700* p1700* r1740 p1740 r1900"
        << "= = R = = = R =" << 1;
    QTest::addRow("a repeat at half the delay is a repeat") << 500 << "p1000 r1250* p1250* r1300"
                                                            << "= = = =" << 1;
    QTest::addRow("just under half the delay it is a press") << 500 << "p1000 r1249* p1249* r1300"
                                                             << "= P P =" << 2;
    QTest::addRow("held and repeated, then two quick presses")
        << 250 << "p1000 r1250* p1250* r1400 p1500 r1500* p1500* r1500"
        << "= = = = = P P =" << 3;
    QTest::addRow("a key that does not repeat, pressed again at the instant of its release")
        << -1 << "p1000 r3000* p3000* r3100 p3100 r3100"
        << "= P P = = =" << 3;
    QTest::addRow("two keys at one instant") << 660 << "p1000@10 r1000@10 p1000@11 r1000@11 p1000@10"
                                             << "= = = = =" << 3;
    QTest::addRow("a repeat across the server clock's wrap") << 660 << "p4294967000 r364* p364* r400"
                                                             << "= = = =" << 1;
    QTest::addRow("events made by the program carry no time") << 660 << "p0 r0 p0 r0"
                                                              << "= = = =" << 2;
}

void tst_Platform::heldKeyCountsOnceTwoPressesTwice()
{
    QFETCH(int, delay);
    QFETCH(QString, events);
    QFETCH(QString, readings);
    QFETCH(int, presses);
    HeldKeys held([delay](quint32) -> std::optional<std::chrono::milliseconds> {
        if (delay < 0)
            return std::nullopt;
        return std::chrono::milliseconds(delay);
    });
    QStringList read;
    int counted = 0;
    for (const QString& token : events.split(u' ')) {
        const bool press = token.startsWith(u'p');
        const bool marked = token.contains(u'*');
        const qsizetype at = token.indexOf(u'@');
        const quint32 code = at < 0 ? 10 : token.mid(at + 1).toUInt();
        QString time = token.mid(1, at < 0 ? -1 : at - 1);
        time.remove(u'*');
        QKeyEvent event(press ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_1, Qt::NoModifier, code, 0, 0,
                        QStringLiteral("1"), marked);
        event.setTimestamp(time.toULongLong());
        const HeldKeys::Reading reading = held.Judge(event);
        read << (reading == HeldKeys::Reading::AsPress ? "P" : reading == HeldKeys::Reading::AsRepeat ? "R" : "=");
        const bool repeat = reading == HeldKeys::Reading::AsMarked ? marked : reading == HeldKeys::Reading::AsRepeat;
        if (press && !repeat)
            ++counted;
    }
    QCOMPARE(read.join(u' '), readings);
    QCOMPARE(counted, presses);
}

// Supplies a main that creates the QApplication these widgets need and runs the slots. The moc
// output is included after it because the class with Q_OBJECT is defined in a source file, not in
// a header.
QTEST_MAIN(tst_Platform)
#include "tst_platform.moc"
