#pragma once

// Fixtures for tests that drive the real windows: both windows created as at start-up,
// menu items and buttons used the way a person uses them, and error boxes caught.

#include "ui/about.h"
#include "ui/tul.h"

#include <QMessageBox>
#include <QString>
#include <QTimer>

#include <memory>
#include <vector>

namespace tul::testsupport {

// Creates the main window and the about window as start-up does (the input watch installed,
// the store cleared, CurrentItem 0), shows the main window and waits until it is exposed.
class Windows {
public:
    Windows();
    ~Windows();
    ui::TtulForm& Main() const { return *main_; }
    ui::TAboutBox& About() const { return *about_; }

private:
    std::unique_ptr<ui::TtulForm> main_;
    std::unique_ptr<ui::TAboutBox> about_;
};

// Chooses a menu item as a person can: only if it is shown in its menu and enabled.
// Returns false (and chooses nothing) otherwise.
// Runs an empty step, so that the thread the steps run on, kept from one to the next, is there
// before the threads are counted.
void KeepStepThread();

bool Choose(QAction* item);

// Presses a button or an option with the mouse at its centre; only if it can be seen
// and is enabled. Returns false (and presses nothing) otherwise.
bool Press(QAbstractButton* button);

// The control of the design that has the keyboard focus: a memo, while its text box has it.
QWidget* FocusedControl();

// An answer sheet written as twenty digits, one code per item ("44444444444444444444").
QList<int> Sheet(const QString& codes);

// Blank-entry mode: presses the answer button of each code in turn (B1 for 1 … B7 for 7, and
// «Нет ответа» for 0).
// Stops and returns false at the first button that cannot be pressed.
bool PressAnswerButtons(ui::TtulForm& form, const QList<int>& codes);

// On-screen mode, from the item screen: for each code selects its option with the mouse
// and presses "Продолжить" (next3). Stops and returns false at the first control that
// cannot be used.
bool AnswerOnScreen(ui::TtulForm& form, const QList<int>& codes);

// The six result captions, in label order.
QStringList ResultCaptions(const ui::TtulForm& form);

// The result captions as created (with their padding) and as put back before every later respondent.
const QStringList& DesignCaptions();
const QStringList& PlaceholderCaptions();

// What the six result captions must read with these scores (total first, then the subscales
// in label order): after the design captions for the first respondent of a run, after the
// placeholders for every later one; one space before each score.
QStringList CaptionsWithScores(const QStringList& scores, bool afterPlaceholders);

// Answers the next file dialog for a results file with `path`, as a user who types the name
// and presses Save; an empty path cancels it.
void AnswerFileDialog(const QString& path);

// A message box that came up, as the user saw it.
struct SeenDialog {
    QString title;
    QString text;
    Qt::TextFormat textFormat = Qt::AutoText;  // how the box reads its text: markup or plain
    QString informativeText;                   // as it reads: without the marks that keep words whole
    QString accessibleDescription;             // what a screen reader is given besides the labels
    QStringList spokenTexts;                   // the box's accessible description and its children's names
    bool informativeTextFits = true;           // the informative text's label holds all of its lines
    QStringList informativeLines;              // the lines its label breaks it into, as they read
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttonCount = 0;
    bool okButton = false;
    QStringList buttonTexts;
};

// While it lives, records and closes (with OK) every modal message box that opens, but for the
// question on closing with results in no file («Сохранить результаты сеанса?»).
class DialogCatcher {
public:
    DialogCatcher();
    const std::vector<SeenDialog>& Seen() const { return seen_; }

private:
    void Poll();
    QTimer timer_;
    std::vector<SeenDialog> seen_;
};

// The toolkit paints and converts images on the threads of its global pool, which it starts one
// by one as the work asks for them (each with a descriptor of its own) and ends after half a
// minute of idleness. For tests that count threads and descriptors: starts every thread the pool
// may have and keeps them for good, so that the toolkit's own work moves neither count.
void FillTheToolkitsThreadPool();

}  // namespace tul::testsupport
