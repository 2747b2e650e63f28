// The whole main window against an independent model of what its user should see: random
// sequences of everything a user can do (either mode, every button and option by mouse, the
// options by the arrow keys, clicks that must do nothing, resizing, the about window, a report
// file that cannot be created and then can), compared with the model after every step.

#include "questionnaire/answers.h"
#include "questionnaire/content.h"
#include "screenmodel.h"
#include "uifixtures.h"
#include "workdir.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStringDecoder>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <random>

using namespace tul;
using namespace tul::testsupport;
using model::Arrow;
using model::MenuItem;
using model::Target;

namespace {

// The statements are the one thing the model cannot know from the design: they are read from
// the content table and decoded with the toolkit's own Windows-1251 codec.
std::array<model::Statement, 21> Statements()
{
    std::array<model::Statement, 21> statements;
    for (int item = 1; item <= 20; ++item) {
        auto decode = [](std::string_view bytes) {
            QStringDecoder decoder("windows-1251");
            return QString(decoder(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size()))));
        };
        statements[item] = {decode(Items[item].Left.view()), decode(Items[item].Right.view())};
    }
    return statements;
}

// The caption of the application's message boxes: the program file's name without its
// directory, cut before its first full stop, every letter after the first in lower case.
QString ErrorBoxTitle()
{
    QString name = QCoreApplication::applicationFilePath().section(u'/', -1);
    name = name.section(u'.', 0, 0);
    return name.left(1) + name.mid(1).toLower();
}

struct Action {
    enum class Kind { Click, Menu, Arrow, Resize, CloseAbout, BlockReport, UnblockReport };
    Kind kind = Kind::Click;
    Target target = Target::next;
    QPoint point;  // Click: the client-area point, the target's centre
    MenuItem item = MenuItem::about;
    Arrow arrow = Arrow::Left;
    QSize size;

    QString Describe() const
    {
        switch (kind) {
        case Kind::Click:
            return QString("click at %1,%2, the centre of %3").arg(point.x()).arg(point.y()).arg(NameOf(target));
        case Kind::Menu: return "choose " + NameOf(item) + " in its menu";
        case Kind::Arrow: return "arrow key " + NameOf(arrow);
        case Kind::Resize: return QString("drag the frame to %1 x %2").arg(size.width()).arg(size.height());
        case Kind::CloseAbout: return "close the about window";
        case Kind::BlockReport: return "put a directory named report.txt in the working directory";
        case Kind::UnblockReport: return "remove the directory report.txt";
        }
        return {};
    }
};

// The program's side of the comparison, in the model's terms and order.
model::View Observe(const ui::TtulForm& form, const ui::TAboutBox& about, const DialogCatcher& dialogs)
{
    model::View view;
    const QRect frame = form.frameGeometry();
    view.emplace_back("window",
                      QString("%1 x %2 at %3,%4").arg(frame.width()).arg(frame.height()).arg(frame.x()).arg(frame.y()));
    view.emplace_back("window title", form.windowTitle());
    const std::array<const QWidget*, model::TopCount> top{form.Box1, form.Memo1, form.next, form.next1,
                                                          form.Box2, form.Box3,  form.next3};
    for (int i = 0; i < model::TopCount; ++i)
        view.emplace_back(NameOf(static_cast<model::Top>(i)),
                          top[i]->isHidden() ? QString("hidden")
                                             : QString("shown at %1,%2").arg(top[i]->x()).arg(top[i]->y()));
    view.emplace_back("Box1 size", QString("%1 x %2").arg(form.Box1->width()).arg(form.Box1->height()));
    view.emplace_back("next3 enabled", form.next3->isEnabled() ? "yes" : "no");

    const std::array<const QAbstractButton*, model::TargetCount> targets{
        form.next, form.next1, form.next3, form.B1, form.B2, form.B3, form.B4, form.B5, form.B6,
        form.B7,   form.R1,    form.R2,    form.R3, form.R4, form.R5, form.R6, form.R7};
    QStringList usable;
    QStringList selected;
    QString focused = "none";
    for (int i = 0; i < model::TargetCount; ++i) {
        const QAbstractButton* button = targets[i];
        if (button->isVisible() && button->isEnabled())
            usable << NameOf(static_cast<Target>(i));
        if (static_cast<Target>(i) >= Target::R1) {
            if (button->isChecked())
                selected << NameOf(static_cast<Target>(i));
            if (form.focusWidget() == button && button->isVisible())
                focused = NameOf(static_cast<Target>(i));
        }
    }
    view.emplace_back("visible and enabled", usable.join(u' '));
    view.emplace_back("selected option", selected.isEmpty() ? QString("none") : selected.join(u' '));
    view.emplace_back("focused option", focused);

    view.emplace_back("Lableft", form.Lableft->text());
    view.emplace_back("Labright", form.Labright->text());
    const std::array<const QLabel*, 7> selfSizing{form.blankLabel, form.ojLab, form.s1Lab, form.s2Lab,
                                                  form.s3lab,      form.s4lab, form.s5lab};
    for (const QLabel* label : selfSizing)
        view.emplace_back(label->objectName(), label->text());
    QStringList places;
    QStringList clipped;
    for (const QLabel* label : selfSizing) {
        places << QString("%1 %2,%3").arg(label->objectName()).arg(label->x()).arg(label->y());
        // What the user sees: a hidden label takes its caption's size only when it is shown.
        const QFontMetrics metrics = label->fontMetrics();
        if (label->isVisible() &&
            (label->width() < metrics.horizontalAdvance(label->text()) || label->height() < metrics.height()))
            clipped << label->objectName();
    }
    view.emplace_back("label places", places.join("; "));
    view.emplace_back("clipped captions", clipped.isEmpty() ? QString("none") : clipped.join(u' '));

    auto menuText = [](const QMenu* menu) {
        QStringList shown;
        for (const QAction* action : menu->actions())
            if (action->isVisible())
                shown << action->text() + (action->isEnabled() ? "" : " (greyed)");
        return shown.join(", ");
    };
    view.emplace_back("menu " + form.test->title(), menuText(form.test));
    view.emplace_back("menu " + form.N1->title(), menuText(form.N1));
    view.emplace_back("about window", about.isVisible() ? "shown" : "hidden");

    view.emplace_back("CurrentItem", QString::number(CurrentItem));
    QStringList answers;
    for (int item = 1; item <= 20; ++item)
        answers << QString::number(Answers[item]);
    view.emplace_back("Answers", answers.join(u' '));

    QStringList boxes;
    for (const SeenDialog& seen : dialogs.Seen())
        boxes << seen.title + ": " + seen.text +
                     (seen.buttonCount == 1 && seen.okButton ? QString(" [OK]")
                                                             : QString(" [%1 buttons]").arg(seen.buttonCount));
    view.emplace_back("error boxes", boxes.join(" | "));

    const QFileInfo report("report.txt");
    if (!report.exists())
        view.emplace_back("report.txt", "absent");
    else if (report.isDir())
        view.emplace_back("report.txt", "a directory");
    else
        view.emplace_back("report.txt", QString("a file of %1 bytes").arg(report.size()));
    return view;
}

QStringList Differences(const model::View& expected, const model::View& observed)
{
    QStringList differences;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const QString seen = i < observed.size() ? observed[i].second : QString("<missing>");
        if (expected[i].second != seen)
            differences << QString("%1: model «%2», program «%3»").arg(expected[i].first, expected[i].second, seen);
    }
    return differences;
}

// A window is made active by the window manager when the user clicks into it; the offscreen
// platform has none, so the test does it before every action on the main window.
void Activate(QWidget& window)
{
    if (QApplication::activeWindow() == &window)
        return;
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window))
        qWarning("the main window did not become active");
}

// Everything a user does happens here; the handlers run to their end (error boxes included,
// which the catcher answers) before this returns.
class Session {
public:
    explicit Session(quint32 seed)
        : random_(seed), model_(Statements(), QGuiApplication::primaryScreen()->geometry(), ErrorBoxTitle())
    {
    }

    ui::TtulForm& Form() { return windows_.Main(); }

    // A random action that a user could take now; clicks land anywhere a target's centre
    // lies inside the client area, usable or not.
    Action Next()
    {
        for (;;) {
            const int roll = InstructionComesNext() && Pick(4) == 0 ? 94 : Pick(100);
            Action action;
            if (roll < 62) {
                // Mostly a control that can be used; the push buttons more often than the
                // options, so that respondents get through their items.
                std::vector<Target> usable;
                for (int i = 0; i < model::TargetCount; ++i) {
                    const auto target = static_cast<Target>(i);
                    if (model_.Usable(target))
                        for (int copies = target < Target::B1 ? 4 : 1; copies > 0; --copies)
                            usable.push_back(target);
                }
                if (usable.empty())
                    continue;
                action.target = usable[Pick(static_cast<int>(usable.size()))];
            } else if (roll < 74) {
                // Any control, hidden, disabled or covered alike; the push buttons more often,
                // as next3 is the one that is shown and disabled.
                const int pick = Pick(model::TargetCount + 6);
                action.target = static_cast<Target>(pick < model::TargetCount ? pick : pick % 3);
            } else if (roll < 82) {
                const std::array<MenuItem, 3> items{MenuItem::bgntest, MenuItem::blank, MenuItem::about};
                action.kind = Action::Kind::Menu;
                action.item = items[Pick(3)];
                if (!model_.Shown(action.item))
                    continue;  // a hidden item is not in its menu
                return action;
            } else if (roll < 92) {
                if (model_.FocusedOption() == 0)
                    continue;
                action.kind = Action::Kind::Arrow;
                action.arrow = static_cast<Arrow>(Pick(4));
                return action;
            } else if (roll < 95 || (roll < 98 && InstructionComesNext())) {
                action.kind = Action::Kind::Resize;
                action.size = Pick(4) == 0 ? QSize(300, 250) : QSize(260 + Pick(400), 180 + Pick(260));
                return action;
            } else if (roll < 98) {
                if (!model_.AboutShown())
                    continue;
                action.kind = Action::Kind::CloseAbout;
                return action;
            } else {
                action.kind = model_.Report() == model::ReportFile::Directory ? Action::Kind::UnblockReport
                                                                              : Action::Kind::BlockReport;
                return action;
            }
            action.point = model_.RectOf(action.target).center();
            if (!Form().ClientArea()->rect().contains(action.point))
                continue;  // outside the window: the user cannot click there
            return action;
        }
    }

    void Perform(const Action& action)
    {
        ui::TtulForm& form = Form();
        switch (action.kind) {
        case Action::Kind::Click:
            Activate(form);
            QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {}, form.ClientArea()->mapTo(&form, action.point));
            model_.Click(action.point);
            break;
        case Action::Kind::Menu:
            Activate(form);
            ChooseInMenu(action.item);
            model_.Choose(action.item);
            break;
        case Action::Kind::Arrow: {
            Activate(form);
            static const std::array<Qt::Key, 4> keys{Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down};
            if (QWidget* focused = QApplication::focusWidget())
                QTest::keyClick(focused, keys[static_cast<int>(action.arrow)]);
            model_.Press(action.arrow);
            break;
        }
        case Action::Kind::Resize: {
            const QMargins frame = form.windowHandle()->frameMargins();
            form.resize(action.size.width() - frame.left() - frame.right(),
                        action.size.height() - frame.top() - frame.bottom());
            model_.Resize(action.size.width(), action.size.height());
            break;
        }
        case Action::Kind::CloseAbout:
            windows_.About().close();
            model_.CloseAbout();
            break;
        case Action::Kind::BlockReport:
            QFile::remove("report.txt");
            if (!QDir().mkdir("report.txt"))
                qWarning("could not make the directory report.txt");
            model_.BlockReport();
            break;
        case Action::Kind::UnblockReport:
            if (!QDir().rmdir("report.txt"))
                qWarning("could not remove the directory report.txt");
            model_.UnblockReport();
            break;
        }
        Settle();
    }

    // Empty when the program shows what the model expects; waits a little for anything that
    // arrives through the event loop before it calls a difference a mismatch.
    QStringList Compare(int patienceMs)
    {
        QStringList differences = Differences(model_.Expected(), Observe(Form(), windows_.About(), dialogs_));
        for (int waited = 0; !differences.isEmpty() && waited < patienceMs; waited += 10) {
            QTest::qWait(10);
            differences = Differences(model_.Expected(), Observe(Form(), windows_.About(), dialogs_));
        }
        return differences;
    }

    // «Выход»: the main window closes and the event loop that runs it ends with 0.
    QStringList Exit()
    {
        ui::TtulForm& form = Form();
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        limit.start(5000);
        QTimer::singleShot(0, &form, [this, &form] {
            Activate(form);
            ChooseInMenu(MenuItem::exit);
        });
        // With results in no file, closing asks first: «Не сохранять» lets it close.
        bool asked = false;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&asked] {
            for (QWidget* window : QApplication::topLevelWidgets())
                if (window->objectName() == "closeQuery" && window->isVisible())
                    if (auto* discard = window->findChild<QAbstractButton*>("discard")) {
                        asked = true;
                        discard->click();
                    }
        });
        answer.start(10);
        const int code = QCoreApplication::exec();
        answer.stop();
        limit.stop();
        model_.Exit();
        QStringList differences;
        if (code != 0)
            differences << QString("event loop: model «ended with 0», program «%1»")
                               .arg(code == 99 ? QString("still running after 5 s")
                                               : QString("ended with %1").arg(code));
        if (!form.isHidden())
            differences << "main window: model «closed», program «open»";
        if (asked != model_.HasResults())
            differences << QString("«Сохранить результаты сеанса?» on closing: model «%1», program «%2»")
                               .arg(model_.HasResults() ? "asked" : "not asked", asked ? "asked" : "not asked");
        return differences;
    }

    // Whether a recorded action can be taken again in the state reached now (for replays).
    bool CanTake(const Action& action)
    {
        switch (action.kind) {
        case Action::Kind::Click: return Form().ClientArea()->rect().contains(action.point);
        case Action::Kind::Menu: return model_.Shown(action.item);
        case Action::Kind::Arrow: return model_.FocusedOption() != 0;
        case Action::Kind::Resize: return true;
        case Action::Kind::CloseAbout: return model_.AboutShown();
        case Action::Kind::BlockReport: return model_.Report() != model::ReportFile::Directory;
        case Action::Kind::UnblockReport: return model_.Report() == model::ReportFile::Directory;
        }
        return false;
    }

    bool WorkingDirectoryIsValid() const { return directory_.IsValid(); }
    const model::Counts& Seen() const { return model_.Seen(); }

private:
    int Pick(int count) { return static_cast<int>(random_() % static_cast<quint32>(count)); }

    // On the start screen and on the screens whose "Продолжить" leads to the instruction, which
    // is placed by the window's width: there a resize is made more often.
    bool InstructionComesNext() const
    {
        const bool startScreen = model_.Enabled(MenuItem::bgntest) && model_.Enabled(MenuItem::blank);
        return startScreen || (!model_.Shown(MenuItem::blank) && model_.Usable(Target::next));
    }

    // As a user does it: open the menu from the menu bar, click the item (a greyed one does
    // nothing and leaves the menu open), close the menu with Escape if it is still open.
    void ChooseInMenu(MenuItem item)
    {
        ui::TtulForm& form = Form();
        QMenu* menu = item == MenuItem::about ? form.N1 : form.test;
        QAction* action = item == MenuItem::bgntest ? form.bgntest
                          : item == MenuItem::blank ? form.blank
                          : item == MenuItem::exit  ? form.exit
                                                    : form.about;
        QTest::mouseClick(form.MainMenu1, Qt::LeftButton, {},
                          form.MainMenu1->actionGeometry(menu->menuAction()).center());
        if (!QTest::qWaitForWindowExposed(menu)) {
            qWarning("the menu did not open");
            return;
        }
        const QRect place = menu->actionGeometry(action);
        if (place.isEmpty()) {
            qWarning("the item is not in its menu");
        } else {
            QTest::mouseClick(menu, Qt::LeftButton, {}, place.center());
        }
        // Escape closes the menu and leaves the menu bar in keyboard mode, holding the focus;
        // a second Escape gives the focus back to the control that had it.
        if (menu->isVisible())
            QTest::keyClick(menu, Qt::Key_Escape);
        if (form.MainMenu1->hasFocus())
            QTest::keyClick(form.MainMenu1, Qt::Key_Escape);
    }

    // Until no error box is open: the catcher answers each one.
    void Settle()
    {
        QCoreApplication::processEvents();
        for (int waited = 0; QApplication::activeModalWidget() && waited < 5000; waited += 5)
            QTest::qWait(5);
    }

    std::mt19937 random_;
    ScopedWorkingDirectory directory_;  // before the windows: the report file lives here
    DialogCatcher dialogs_;
    Windows windows_;
    model::ScreenModel model_;
};

// The actions that a replay from start-up took before the first mismatch, and the mismatch;
// actions that cannot be taken in the state the replay reached are left out.
struct Replayed {
    std::vector<Action> taken;
    QStringList differences;
};

Replayed Replay(const std::vector<Action>& actions)
{
    Replayed replayed;
    Session session(0);
    replayed.differences = session.Compare(200);
    for (const Action& action : actions) {
        if (!replayed.differences.isEmpty())
            break;
        if (!session.CanTake(action))
            continue;
        replayed.taken.push_back(action);
        session.Perform(action);
        replayed.differences = session.Compare(200);
    }
    return replayed;
}

QStringList FieldsOf(const QStringList& differences)
{
    QStringList fields;
    for (const QString& difference : differences)
        fields << difference.section(u':', 0, 0);
    return fields;
}

// A shorter list of steps that shows a mismatch in the same fields, found by leaving out ever
// smaller runs of steps and replaying from start-up; limited in time, as it only serves the reader.
QString Shrunk(std::vector<Action> actions, const QStringList& differences)
{
    const QStringList fields = FieldsOf(differences);
    QElapsedTimer clock;
    clock.start();
    const auto budgetLeft = [&clock] { return clock.elapsed() < 30000; };
    Replayed best = Replay(actions);
    if (FieldsOf(best.differences) != fields)
        return "  (a replay of these steps did not show the same mismatch)\n";
    actions = best.taken;
    for (std::size_t chunk = std::max<std::size_t>(1, actions.size() / 2); budgetLeft();
         chunk = std::max<std::size_t>(1, chunk / 2)) {
        bool removedAny = false;
        for (std::size_t start = 0; start < actions.size() && budgetLeft();) {
            std::vector<Action> candidate(actions.begin(), actions.begin() + static_cast<std::ptrdiff_t>(start));
            candidate.insert(candidate.end(),
                             actions.begin() + static_cast<std::ptrdiff_t>(std::min(actions.size(), start + chunk)),
                             actions.end());
            Replayed tried = Replay(candidate);
            if (FieldsOf(tried.differences) == fields && tried.taken.size() < actions.size()) {
                best = tried;
                actions = tried.taken;
                removedAny = true;
            } else {
                start += chunk;
            }
        }
        if (chunk == 1 && !removedAny)
            break;
    }
    QString text = QString("  a shorter replay from start-up that shows it%1:\n    %2\n")
                       .arg(budgetLeft() ? "" : " (shrinking stopped after 30 s)")
                       .arg(best.differences.join("\n    "));
    for (std::size_t i = 0; i < actions.size(); ++i)
        text += QString("    %1. %2\n").arg(i + 1).arg(actions[i].Describe());
    return text;
}

}  // namespace

const std::array<quint32, 16> Seeds{1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 144, 233, 377, 610, 987, 1597};

class tst_Model : public QObject {
    Q_OBJECT
private slots:
    void randomSessionsMatchTheModel_data();
    void randomSessionsMatchTheModel();
    void theSeedsReachEveryKindOfEvent();

private:
    model::Counts seen_;
    int sessionsPassed_ = 0;
    bool shrunkOnce_ = false;
};

void tst_Model::randomSessionsMatchTheModel_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("steps");
    for (quint32 seed : Seeds)
        QTest::addRow("seed %u: 400 steps from start-up to «Выход»", seed) << seed << 400;
}

void tst_Model::randomSessionsMatchTheModel()
{
    QFETCH(quint32, seed);
    QFETCH(int, steps);
    std::vector<Action> done;
    QStringList differences;
    bool atExit = false;
    {
        Session session(seed);
        QVERIFY(session.WorkingDirectoryIsValid());
        differences = session.Compare(1000);
        for (int step = 0; differences.isEmpty() && step < steps; ++step) {
            done.push_back(session.Next());
            session.Perform(done.back());
            differences = session.Compare(1000);
        }
        if (differences.isEmpty()) {
            atExit = true;
            differences = session.Exit();
        }
        if (differences.isEmpty()) {
            qInfo("%s", qPrintable(session.Seen().Describe()));
            seen_ += session.Seen();
            ++sessionsPassed_;
            return;
        }
    }
    // The session's windows are gone before any replay makes new ones.
    QString message = QString("seed %1, after step %2:\n    %3\n  the steps:\n")
                          .arg(seed)
                          .arg(done.size() + (atExit ? 1 : 0))
                          .arg(differences.join("\n    "));
    for (std::size_t i = 0; i < done.size(); ++i)
        message += QString("    %1. %2\n").arg(i + 1).arg(done[i].Describe());
    if (atExit)
        message += QString("    %1. choose «Выход» in its menu\n").arg(done.size() + 1);
    else if (!shrunkOnce_) {
        shrunkOnce_ = true;  // once a run: shrinking takes up to half a minute
        message += Shrunk(done, differences);
    }
    QFAIL(qPrintable(message));
}

// The seeds are chosen once; this says that together they still reach every kind of event
// the sessions are meant to exercise, so that a change of the odds cannot quietly stop
// testing one of them.
void tst_Model::theSeedsReachEveryKindOfEvent()
{
    if (sessionsPassed_ != static_cast<int>(Seeds.size()))
        QSKIP("every random session must have run to its end: run them together, and all passing");
    qInfo("all seeds: %s", qPrintable(seen_.Describe()));
    QVERIFY(seen_.onScreenRespondents >= 4);
    QVERIFY(seen_.blankSheets >= 4);
    QVERIFY(seen_.onScreenFailures >= 2);
    QVERIFY(seen_.blankFailures >= 2);
    QVERIFY(seen_.scoredAfterFailure >= 2);
    QVERIFY(seen_.selectedByArrow >= 5);
    QVERIFY(seen_.arrowsWithoutEffect >= 5);
    QVERIFY(seen_.clicksOnNothing >= 20);
    QVERIFY(seen_.clicksOnDisabled >= 5);
    QVERIFY(seen_.clicksCovered >= 2);
    QVERIFY(seen_.clicksOnSelectedOption >= 5);
    QVERIFY(seen_.greyedMenuChoices >= 5);
    QVERIFY(seen_.instructionsAtOtherWidths >= 4);
    QVERIFY(seen_.instructionsPastTheLeftEdge >= 1);
    QVERIFY(seen_.aboutShowings >= 5);
    QVERIFY(seen_.aboutAlreadyShown >= 2);
}

QTEST_MAIN(tst_Model)
#include "tst_model.moc"
