/*
 * Drives the real windows for tests and deals with the modal dialogs that come up meanwhile. The
 * button helpers all go through Press, so a control that is hidden or disabled stops a sequence
 * with false. Dialogs are handled from timers, which go on firing inside a modal dialog's own
 * event loop while the test's call is still blocked; they must therefore be set up before the step
 * that opens the dialog. The caption helpers build the texts the result labels are compared with.
 */
#include "uifixtures.h"

#include "platform/focus.h"
#include "platform/offthread.h"
#include "questionnaire/answers.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QTextLayout>
#include <QThreadPool>

#include <array>
#include <condition_variable>
#include <mutex>

namespace tul::testsupport {

// The shared CurrentItem and Answers are reset before the forms are made, so nothing from an
// earlier test carries over. A window that is not exposed in time gives just a warning, and the
// test goes on.
Windows::Windows()
{
    platform::InstallInputWatch();  // as the program does at start-up
    CurrentItem = 0;
    Answers.Clear();
    main_ = std::make_unique<ui::TtulForm>();
    about_ = std::make_unique<ui::TAboutBox>();
    main_->show();
    if (!QTest::qWaitForWindowExposed(main_.get()))
        qWarning("the main window was not exposed");
}

Windows::~Windows()
{
    about_.reset();
    main_.reset();
}

void KeepStepThread()
{
    platform::RunOffThread([] {}, platform::ProgressNote{});
}

// An action can be visible and enabled without being in a menu, so one of the objects it is
// attached to must be a QMenu.
bool Choose(QAction* item)
{
    if (!item || !item->isVisible() || !item->isEnabled())
        return false;
    bool inAMenu = false;
    for (QObject* holder : item->associatedObjects())
        if (qobject_cast<QMenu*>(holder))
            inAMenu = true;
    if (!inAMenu)
        return false;
    item->trigger();
    return true;
}

// A compound control may hand its focus to an inner widget. The parent is returned only if its
// focus proxy is the focused widget; otherwise the focused widget itself is, or null when nothing
// has the focus.
QWidget* FocusedControl()
{
    QWidget* focused = QApplication::focusWidget();
    QWidget* owner = focused ? focused->parentWidget() : nullptr;
    return owner && owner->focusProxy() == focused ? owner : focused;
}

bool Press(QAbstractButton* button)
{
    if (!button || !button->isVisible() || !button->isEnabled())
        return false;
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    return true;
}

// A character that is no digit gives -1, which both answering helpers below refuse.
QList<int> Sheet(const QString& codes)
{
    QList<int> sheet;
    for (QChar digit : codes)
        sheet << digit.digitValue();
    return sheet;
}

bool PressAnswerButtons(ui::TtulForm& form, const QList<int>& codes)
{
    // The code is the index: 0 is noAnswer and 7 is B7. The range is checked before the array is
    // read, and buttons pressed before a refused code stay pressed.
    const std::array<QAbstractButton*, 8> buttons{form.noAnswer, form.B1, form.B2, form.B3,
                                                  form.B4,       form.B5, form.B6, form.B7};
    for (int code : codes)
        if (code < 0 || code > 7 || !Press(buttons[static_cast<std::size_t>(code)]))
            return false;
    return true;
}

bool AnswerOnScreen(ui::TtulForm& form, const QList<int>& codes)
{
    // There is no option for 0 here, so the index is the code less one: code 3 presses R3, then
    // next3.
    const std::array<QAbstractButton*, 7> options{form.R1, form.R2, form.R3, form.R4, form.R5, form.R6, form.R7};
    for (int code : codes)
        if (code < 1 || code > 7 || !Press(options[code - 1]) || !Press(form.next3))
            return false;
    return true;
}

QStringList ResultCaptions(const ui::TtulForm& form)
{
    return {form.ojLab->Caption(), form.s1Lab->Caption(), form.s2Lab->Caption(),
            form.s3lab->Caption(), form.s4lab->Caption(), form.s5lab->Caption()};
}

const QStringList& PlaceholderCaptions()
{
    static const QStringList captions{
        "Осмысленность жизни ______ ", "Цели ____________________", "Процесс __________________",
        "Результат ________________",  "Локус-контроль - Я ______", "Локус-контроль - жизнь __",
    };
    return captions;
}

// The first respondent's results stand after the same captions as every later one's.
const QStringList& DesignCaptions() { return PlaceholderCaptions(); }

// The first caption already ends in a space, so a score of 100 follows it after two. A missing
// score counts as empty and leaves the caption with its added space.
QStringList CaptionsWithScores(const QStringList& scores, bool afterPlaceholders)
{
    const QStringList& base = afterPlaceholders ? PlaceholderCaptions() : DesignCaptions();
    QStringList captions;
    for (qsizetype i = 0; i < base.size(); ++i)
        captions << base[i] + u' ' + scores.value(i);
    return captions;
}

DialogCatcher::DialogCatcher()
{
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start();
}

// Runs on each tick and does nothing unless a visible message box is the active modal widget.
// Everything is read before the box is closed, since closing it changes what can be read.
void DialogCatcher::Poll()
{
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible())
        return;
    // The question on closing with results in no file is the test's to answer.
    if (box->objectName() == "closeQuery")
        return;
    SeenDialog seen;
    seen.title = box->windowTitle();
    seen.text = box->text();
    seen.textFormat = box->textFormat();
    // Word joiners and zero-width spaces are dropped and no-break spaces made plain, so that tests
    // can write the expected text in the ordinary way.
    seen.informativeText =
        box->informativeText().remove(QChar(0x2060)).remove(QChar(0x200B)).replace(QChar(0x00A0), u' ');
    seen.accessibleDescription = box->accessibleDescription();
    if (QAccessibleInterface* speech = QAccessible::queryAccessibleInterface(box)) {
        seen.spokenTexts << speech->text(QAccessible::Description);
        for (int i = 0; i < speech->childCount(); ++i)
            if (QAccessibleInterface* child = speech->child(i))
                seen.spokenTexts << child->text(QAccessible::Name);
    }
    // This is the name Qt itself gives the label. If there is none, informativeTextFits stays true
    // and informativeLines stays empty.
    if (const auto* label = box->findChild<QLabel*>("qt_msgbox_informativelabel")) {
        // The height of 10000 leaves room for wrapping, so the result shows the height the text
        // really needs; a word too long to wrap shows up as excess width.
        const QRect needed =
            label->fontMetrics().boundingRect(QRect(0, 0, label->width(), 10000), Qt::TextWordWrap, label->text());
        seen.informativeTextFits = needed.width() <= label->width() && needed.height() <= label->height() &&
                                   box->frameGeometry().width() <= box->screen()->availableGeometry().width();
        // Laid out as the label draws plain text with word wrap.
        QTextLayout layout(label->text(), label->font());
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        // The line's width must be set before its start and length are read, as it decides where
        // the line breaks. An invalid line marks the end of the text.
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(label->contentsRect().width());
            seen.informativeLines << label->text()
                                         .mid(line.textStart(), line.textLength())
                                         .remove(QChar(0x2060))
                                         .remove(QChar(0x200B))
                                         .replace(QChar(0x00A0), u' ')
                                         .trimmed();
        }
        layout.endLayout();
    }
    seen.icon = box->icon();
    seen.buttonCount = static_cast<int>(box->buttons().size());
    seen.okButton = box->button(QMessageBox::Ok) != nullptr;
    for (const QAbstractButton* button : box->buttons())
        seen.buttonTexts << button->text();
    seen_.push_back(seen);
    // A box without an OK button is rejected, so that it does not stay open and block the test.
    if (QAbstractButton* ok = box->button(QMessageBox::Ok))
        ok->click();
    else
        box->reject();
}

void AnswerFileDialog(const QString& path)
{
    // Allocated on the heap because it must outlive this function. It keeps polling until a dialog
    // of the right name appears, then answers that one and goes.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, path] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != "resultsFileDialog")
            return;
        // Stopped before the dialog is answered, as accepting may run another event loop in which
        // the timer would fire again. Deletion is put off because this code runs from the timer's
        // own signal.
        timer->stop();
        timer->deleteLater();
        if (path.isEmpty()) {
            dialog->reject();
            return;
        }
        // Typed into the name field: selectFile leaves a field that has the focus as it is.
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        if (!name) {  // refused rather than left open, which would hang the test
            dialog->reject();
            QFAIL("the file dialog has no name field");
        }
        name->setText(path);
        // QFileDialog keeps accept protected, while QDialog has it public; the call is virtual, so
        // the file dialog's own version still runs.
        static_cast<QDialog*>(dialog)->accept();  // as the Save button does
    });
    timer->start(10);
}

// Must not be called from a thread of this pool: that thread would be taken, the last task could
// not start and the others would wait for ever.
void FillTheToolkitsThreadPool()
{
    QThreadPool& pool = *QThreadPool::globalInstance();
    // A negative timeout keeps idle threads from expiring.
    pool.setExpiryTimeout(-1);
    // Each task holds its thread until all have started, so that every one gets a thread of its
    // own. (QThreadPool::waitForDone would end the threads again.)
    std::mutex mutex;
    std::condition_variable changed;
    int started = 0, finished = 0;
    const int threads = pool.maxThreadCount();
    for (int i = 0; i < threads; ++i) {
        pool.start([&] {
            std::unique_lock lock(mutex);
            ++started;
            changed.notify_all();
            // With four threads, three tasks wait here until the fourth raises started to 4 and
            // wakes them. Waiting releases the mutex, which lets the others get in to count
            // themselves.
            changed.wait(lock, [&] { return started >= threads; });
            ++finished;
            changed.notify_all();
        });
    }
    std::unique_lock lock(mutex);
    // The tasks use this function's locals by reference, so it may not return before the last has
    // counted itself finished.
    changed.wait(lock, [&] { return finished >= threads; });
}

}  // namespace tul::testsupport
