// What a screen reader speaks at each screen, on the real windows: it follows the focus (the
// control the focus comes to, by its name and description) and the announcements (a
// notification that comes up, by its name). The instruction and the six scores must be heard
// once as their screen comes up, whether the focus moves or stays; the scores can be read again
// by Tab. The scores are worked out here, from the questionnaire's keys written again.

#include "osfixtures.h"
#include "platform/speech.h"
#include "questionnaire/answers.h"
#include "ui/failure.h"
#include "ui/session.h"
#include "ui/texts.h"
#include "uifixtures.h"

#include <QAccessible>
#include <QApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QWindow>

#include <array>
#include <set>

using namespace tul;
using namespace tul::testsupport;

namespace {

// Records what a screen reader is told: a control that takes the focus, and a notification
// that comes up. What each says is read once the handler has run, as a screen reader asks for
// it only then.
class Listener : public QObject {
    enum class Heard { Focus, Announcement };

public:
    Listener()
    {
        qApp->installEventFilter(this);
        platform::ListenToAnnouncements([this](QWidget* notification) {
            QVERIFY(QAccessible::queryAccessibleInterface(notification)->role() == QAccessible::Notification);
            heard_.emplace_back(Heard::Announcement, notification);
        });
    }
    ~Listener() override
    {
        platform::ListenToAnnouncements({});
        qApp->removeEventFilter(this);
    }

    // What was spoken since the last call: "name, role. description" for a focus, the name for
    // an announcement.
    QStringList Spoken()
    {
        QStringList spoken;
        for (const auto& [kind, control] : std::exchange(heard_, {})) {
            if (!control)
                continue;
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(control);
            const QString name = iface->text(QAccessible::Name);
            spoken << (kind == Heard::Focus
                           ? name + ", " + RoleName(iface->role()) + ". " + iface->text(QAccessible::Description)
                           : name);
        }
        return spoken;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* control = qobject_cast<QWidget*>(watched);
        if (!control || control->isWindow())
            return false;
        if (event->type() == QEvent::FocusIn)
            heard_.emplace_back(Heard::Focus, control);
        return false;
    }

private:
    static QString RoleName(QAccessible::Role role)
    {
        switch (role) {
        case QAccessible::Button: return "push button";
        case QAccessible::StaticText: return "label";
        default: return QString::number(role);
        }
    }

    std::vector<std::pair<Heard, QPointer<QWidget>>> heard_;
};

// The six scores of a sheet of codes: the reversed items count 8 - code, each scale sums its items.
QStringList ScoresOf(const QString& sheet)
{
    const std::set<int> reversed{2, 5, 6, 7, 10, 13, 14, 15, 18, 19, 20};
    const std::array<std::set<int>, 6> scales{{
        {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20},
        {3, 4, 10, 16, 17, 18},
        {1, 2, 4, 5, 7, 9},
        {8, 9, 10, 12, 20},
        {1, 15, 16, 19},
        {7, 10, 11, 14, 18, 19},
    }};
    QStringList scores;
    for (const std::set<int>& scale : scales) {
        int sum = 0;
        for (int item : scale) {
            const int code = sheet[item - 1].digitValue();
            sum += reversed.count(item) ? 8 - code : code;
        }
        scores << QString::number(sum);
    }
    return scores;
}

// Each score as it must be read: the title the screen shows, a colon, the score; the titles
// are the same for the first respondent of a run as for every later one.
QStringList ScoresRead(const QStringList& scores)
{
    const QStringList titles{"Осмысленность жизни",   "Цели", "Процесс", "Результат", "Локус-контроль - Я",
                             "Локус-контроль - жизнь"};
    QStringList read;
    for (qsizetype i = 0; i < titles.size(); ++i)
        read << titles[i] + ": " + scores[i];
    return read;
}

// The results screen as heard: the panel, the respondent's number in the run above the scores,
// the scores.
QString ResultsHeard(const QStringList& scores, qsizetype number)
{
    return "Результаты теста. Испытуемый № " + QString::number(number) + ". " + ScoresRead(scores).join(". ") + ".";
}

// The instruction as the screen shows it: the heading, then its lines run together.
QString InstructionHeard()
{
    const QStringList lines = QString::fromUtf8(ui::InstructionText).split(u'\n');
    return lines.first() + ". " + lines.mid(1).join(u' ').simplified();
}

const QString GoOnFromInstruction = " «Продолжить» — к первому утверждению.";
const QString GoOnFromResults = " «Продолжить» — к следующему испытуемому.";
const QString KeysHeard =
    "Клавиши 1–7 вводят ответ по порядку кнопок слева направо, 0 или Delete — нет ответа, Backspace — вернуться назад.";
const QString GoOnToNextSheet = " «Следующий испытуемый» — ввод следующего бланка с первого утверждения.";

// Types a key as the window system delivers it, to the window that has the keyboard.
void Key(Qt::Key key, int times = 1, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    for (int i = 0; i < times; ++i)
        QTest::keyClick(QGuiApplication::focusWindow(), key, modifiers);
}

// Answers one item on screen by keys: the focus on the first option, Space or the arrows to the
// option of the code, Tab to "Продолжить", Return.
void AnswerByKeys(int code)
{
    if (code == 1)
        Key(Qt::Key_Space);
    else
        Key(Qt::Key_Right, code - 1);
    Key(Qt::Key_Tab);
    Key(Qt::Key_Return);
}

// Keys two sheets, each left with «Следующий испытуемый», so that the run holds two rows.
bool KeyTwoSheets(ui::TtulForm& form)
{
    if (!Choose(form.blank))
        return false;
    for (const char* sheet : {"11111111111111111111", "44444444444444444444"}) {
        for (const char digit : std::string_view(sheet))
            Key(static_cast<Qt::Key>(Qt::Key_0 + (digit - '0')));
        if (!Press(form.next1))
            return false;
    }
    return form.Record.Rows().size() == 2;
}

// Gives the main window the keyboard back from the table of the run. The main window counts as
// active while the table is, so only the window that has the keyboard tells that it has come.
bool BackToTheMainWindow(ui::TtulForm& form)
{
    form.activateWindow();
    return QTest::qWaitFor([&form] { return QApplication::activeWindow() == &form; });
}

}  // namespace

class tst_ScreenReader : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void eachScreenIsHeardOnce_data();
    void eachScreenIsHeardOnce();
    void scoresAreReadAgainByTab_data();
    void scoresAreReadAgainByTab();
    void aClickedScoreTakesNoFocus();
    void missingAnswersAreHeardWithTheScores();
    void eachItemOfASheetIsAnnounced();
    void doubleEntryIsHeard();
    void equalPassesAreHeardChecked();
    void sessionWindowIsHeard();
    void runFileOutcomeIsHeard_data();
    void runFileOutcomeIsHeard();
    void refusedRunFileIsHeardInTheBox_data();
    void refusedRunFileIsHeardInTheBox();
    void spokenContent_data();
    void spokenContent();

private:
    std::unique_ptr<ScopedWorkingDirectory> directory_;
};

void tst_ScreenReader::init()
{
    // A description whose format and captions do not fit says so only as a warning.
    QTest::failOnWarning(QRegularExpression("^QString::arg"));
    directory_ = std::make_unique<ScopedWorkingDirectory>();
    QVERIFY(directory_->IsValid());
}

void tst_ScreenReader::cleanup() { directory_.reset(); }

void tst_ScreenReader::eachScreenIsHeardOnce_data()
{
    QTest::addColumn<bool>("onScreen");
    QTest::addColumn<QStringList>("sheets");
    QTest::addRow("a respondent on screen, then a second one")
        << true << QStringList{"13572461357246135724", "77123456712345671234"};
    QTest::addRow("an operator keying two sheets")
        << false << QStringList{"52637415263741526374", "11111117777777444444"};
}

// Each screen that comes up is spoken once: the instruction with the focus landing on
// "Продолжить", and again, announced, for the next respondent, where the focus stays on it; the
// results with the go-on button the focus lands on.
void tst_ScreenReader::eachScreenIsHeardOnce()
{
    QFETCH(bool, onScreen);
    QFETCH(QStringList, sheets);
    Windows windows;
    ui::TtulForm& form = windows.Main();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    Listener listener;
    QVERIFY(Choose(onScreen ? form.bgntest : form.blank));
    if (onScreen)
        QCOMPARE(listener.Spoken(),
                 QStringList{"Продолжить, push button. " + InstructionHeard() + GoOnFromInstruction});
    for (qsizetype round = 0; round < sheets.size(); ++round) {
        const QString& sheet = sheets[round];
        // Return on the instruction; the mouse for a later respondent, as "Продолжить" takes
        // no key for a moment after the results come up.
        if (onScreen && round == 0)
            Key(Qt::Key_Return);
        else if (onScreen)
            QVERIFY(Press(form.next));
        for (const QChar digit : sheet) {
            if (onScreen)
                AnswerByKeys(digit.digitValue());
            else
                Key(static_cast<Qt::Key>(Qt::Key_0 + digit.digitValue()));
        }
        QVERIFY(form.Box3->isVisible());
        const QString results = ResultsHeard(ScoresOf(sheet), round + 1);
        const QStringList heard = listener.Spoken();
        QCOMPARE(heard.filter("Результаты теста").size(), 1);
        QCOMPARE(heard.last(), onScreen ? "Продолжить, push button. " + results + GoOnFromResults
                                        : "Следующий испытуемый, push button. " + results + GoOnToNextSheet);
        QVERIFY(Press(onScreen ? form.next : form.next1));
        if (onScreen) {
            // The focus stays on "Продолжить": the instruction is announced, once, and nothing else is said.
            QCOMPARE(QApplication::focusWidget(), form.next);
            QCOMPARE(listener.Spoken(), QStringList{InstructionHeard() + GoOnFromInstruction});
        } else {
            QVERIFY(listener.Spoken().filter("Результаты теста").isEmpty());
        }
    }
}

void tst_ScreenReader::scoresAreReadAgainByTab_data()
{
    QTest::addColumn<bool>("onScreen");
    QTest::addRow("on screen") << true;
    QTest::addRow("blank entry") << false;
}

// From the go-on button, Tab walks the six scores, each read by its title and score, and comes
// back to the button; Shift+Tab walks them backwards. Each shows a focus frame to the keyboard.
void tst_ScreenReader::scoresAreReadAgainByTab()
{
    QFETCH(bool, onScreen);
    const QString sheet = "26374152637415263741";
    Windows windows;
    ui::TtulForm& form = windows.Main();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QVERIFY(Choose(onScreen ? form.bgntest : form.blank));
    if (onScreen) {
        Key(Qt::Key_Return);
        for (const QChar digit : sheet)
            AnswerByKeys(digit.digitValue());
    } else {
        for (const QChar digit : sheet)
            Key(static_cast<Qt::Key>(Qt::Key_0 + digit.digitValue()));
    }
    QAbstractButton* goOn = onScreen ? form.next : form.next1;
    QCOMPARE(QApplication::focusWidget(), goOn);
    const QString goOnName = goOn->text();
    Listener listener;
    QStringList expected;
    for (const QString& score : ScoresRead(ScoresOf(sheet)))
        expected << score + ", label. " + (expected.isEmpty() ? "Общий балл" : "Балл по субшкале");
    Key(Qt::Key_Tab, 7);
    const QStringList heard = listener.Spoken();
    QCOMPARE(heard.mid(0, 6), expected);
    QVERIFY2(heard.value(6).startsWith(goOnName + ", push button. Результаты теста."), qPrintable(heard.value(6)));
    QCOMPARE(heard.size(), 7);
    Key(Qt::Key_Tab, 1, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), form.s5lab);
    QVERIFY(form.s5lab->window()->testAttribute(Qt::WA_KeyboardFocusChange));
}

// A mouse user never puts the focus on a score, so the results screen looks the same to them.
void tst_ScreenReader::aClickedScoreTakesNoFocus()
{
    Windows windows;
    ui::TtulForm& form = windows.Main();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QVERIFY(Choose(form.blank));
    QVERIFY(PressAnswerButtons(form, Sheet("44444444444444444444")));
    QCOMPARE(QApplication::focusWidget(), form.next1);
    QTest::mouseClick(form.s2Lab, Qt::LeftButton, {}, form.s2Lab->rect().center());
    QCOMPARE(QApplication::focusWidget(), form.next1);
}

// A sheet with items keyed as «нет ответа»: the scores that cannot be given are heard as such,
// and which items have no answer, with the rest, in the order of the screen.
void tst_ScreenReader::missingAnswersAreHeardWithTheScores()
{
    Windows windows;
    ui::TtulForm& form = windows.Main();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QVERIFY(Choose(form.blank));
    Listener listener;
    for (const QChar digit : QString("44440444444444404444"))
        Key(static_cast<Qt::Key>(Qt::Key_0 + digit.digitValue()));
    QVERIFY(form.Box3->isVisible());
    // Item 5 is in the process scale, 16 in the goals and the self-control scales; the result
    // and life-control scales have neither.
    const QString heard = listener.Spoken().join(u'\n');
    for (const QString part : {"Осмысленность жизни: не подсчитан, нет ответа.", "Цели: не подсчитан, нет ответа.",
                               "Процесс: не подсчитан, нет ответа.", "Результат: 20.", "Нет ответа: 2 (№ 5, 16).",
                               "Локус-контроль - Я: не подсчитан, нет ответа.", "Локус-контроль - жизнь: 24.",
                               "«Следующий испытуемый» — ввод следующего бланка"})
        QVERIFY2(heard.count(part) == 1, qPrintable(part + " in " + heard));
    QVERIFY(heard.indexOf("Локус-контроль - жизнь") < heard.indexOf("Нет ответа: 2"));
}

// The focus stays on the answer box as a sheet is keyed: each item that comes up, by a digit or
// by Backspace, is announced once, by its number first.
void tst_ScreenReader::eachItemOfASheetIsAnnounced()
{
    Windows windows;
    ui::TtulForm& form = windows.Main();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    Listener listener;
    QVERIFY(Choose(form.blank));
    QWidget* keyed = QApplication::focusWidget();
    const QStringList opening = listener.Spoken();
    QCOMPARE(opening.size(), 1);
    QVERIFY2(opening.first().contains("Утверждение № 1."), qPrintable(opening.first()));
    for (int item = 2; item <= 20; ++item) {
        Key(static_cast<Qt::Key>(Qt::Key_1 + item % 7));
        const QStringList heard = listener.Spoken();
        QVERIFY2(heard.size() == 1, qPrintable(heard.join(" | ")));
        QVERIFY2(heard.first().startsWith(QString("Утверждение № %1.").arg(item)), qPrintable(heard.first()));
    }
    Key(Qt::Key_Backspace);
    const QStringList back = listener.Spoken();
    QCOMPARE(back.size(), 1);
    QVERIFY2(back.first().startsWith("Утверждение № 19."), qPrintable(back.first()));
    QCOMPARE(QApplication::focusWidget(), keyed);
}

// A sheet keyed twice, with a slip in each pass: the reader hears the second pass begin, each
// difference with its item and both answers as the paper shows them, Backspace back to the one
// before, and at the end the paper's scores with the check.
void tst_ScreenReader::doubleEntryIsHeard()
{
    const QString paper = "13572461357246135724";
    QString first = paper, second = paper;
    first[19] = u'3';  // item 20 slipped to the left «1»
    second[8] = u'0';  // item 9 keyed as no answer
    // An answer as the sheet shows it, codes 0 to 7, written again here.
    const QStringList onPaper{"нет ответа", "«3» слева",  "«2» слева",  "«1» слева",
                              "«0»",        "«1» справа", "«2» справа", "«3» справа"};
    auto difference = [&](int number, int item) {
        return QString("Утверждение № %1. Расхождение %2 из 2: первый ввод %3, второй %4. Введите ответ по бланку.")
            .arg(item)
            .arg(number)
            .arg(onPaper[first[item - 1].digitValue()], onPaper[second[item - 1].digitValue()]);
    };
    auto heardOnce = [](const QStringList& heard, const QString& start) {
        return heard.size() == 1 && heard.first().startsWith(start);
    };
    Windows windows;
    ui::TtulForm& form = windows.Main();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QVERIFY(Choose(form.doubleEntry));
    QVERIFY(Choose(form.blank));
    Listener listener;
    for (const QChar digit : first.first(19))
        Key(static_cast<Qt::Key>(Qt::Key_0 + digit.digitValue()));
    listener.Spoken();
    Key(static_cast<Qt::Key>(Qt::Key_0 + first[19].digitValue()));
    QStringList heard = listener.Spoken();
    QVERIFY2(heardOnce(heard, "Утверждение № 1. Второй ввод: введите этот же бланк ещё раз. " + KeysHeard),
             qPrintable(heard.join(" | ")));
    for (const QChar digit : second.first(19))
        Key(static_cast<Qt::Key>(Qt::Key_0 + digit.digitValue()));
    QVERIFY(listener.Spoken().constLast().startsWith("Утверждение № 20. Второй ввод"));
    Key(static_cast<Qt::Key>(Qt::Key_0 + second[19].digitValue()));
    heard = listener.Spoken();
    QVERIFY2(heardOnce(heard, difference(1, 9) + " " + KeysHeard), qPrintable(heard.join(" | ")));
    Key(Qt::Key_3);  // the paper's answer of item 9
    heard = listener.Spoken();
    QVERIFY2(heardOnce(heard, difference(2, 20)), qPrintable(heard.join(" | ")));
    Key(Qt::Key_Backspace);
    heard = listener.Spoken();
    QVERIFY2(heardOnce(heard, difference(1, 9)), qPrintable(heard.join(" | ")));
    Key(Qt::Key_3);
    QVERIFY(heardOnce(listener.Spoken(), difference(2, 20)));
    Key(Qt::Key_4);  // the paper's answer of item 20
    heard = listener.Spoken();
    QVERIFY2(heardOnce(heard, "Следующий испытуемый, push button. " + ResultsHeard(ScoresOf(paper), 1).chopped(1) +
                                  ". Проверен двойным вводом, исправлено: 2." + GoOnToNextSheet),
             qPrintable(heard.join(" | ")));
    // Backspace on the results: the last difference again, the focus back on the answer box.
    Key(Qt::Key_Backspace);
    heard = listener.Spoken();
    QVERIFY2(heardOnce(heard, "Нажмите кнопку, соответствующую ответу в бланке, 20. " + difference(2, 20)),
             qPrintable(heard.join(" | ")));
}

// Both passes the same: the scores at once, with the check.
void tst_ScreenReader::equalPassesAreHeardChecked()
{
    const QString sheet = "77123456712345671234";
    Windows windows;
    ui::TtulForm& form = windows.Main();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QVERIFY(Choose(form.doubleEntry));
    QVERIFY(Choose(form.blank));
    Listener listener;
    for (const QChar digit : sheet + sheet.first(19))
        Key(static_cast<Qt::Key>(Qt::Key_0 + digit.digitValue()));
    listener.Spoken();
    Key(static_cast<Qt::Key>(Qt::Key_0 + sheet[19].digitValue()));
    QCOMPARE(listener.Spoken(), QStringList{"Следующий испытуемый, push button. " + ResultsHeard(ScoresOf(sheet), 1) +
                                            " Проверен двойным вводом: расхождений нет." + GoOnToNextSheet});
}

// The table of the run: the focus comes to it with the line below it, how many and where; a
// save through «Сохранить…» is heard where the focus stays, on the button, as the line shows it.
void tst_ScreenReader::sessionWindowIsHeard()
{
    Windows windows;
    ui::TtulForm& form = windows.Main();
    QVERIFY(Choose(form.blank));
    for (const char* sheet : {"11111111111111111111", "44444444444444444444"}) {
        for (const char digit : std::string_view(sheet))
            Key(static_cast<Qt::Key>(Qt::Key_0 + (digit - '0')));
        QVERIFY(Press(form.next1));
    }
    Listener listener;
    QVERIFY(Choose(form.session));
    auto* window = form.findChild<ui::TSessionWindow*>();
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    const QString line = window->fileLabel->text().simplified();
    QVERIFY2(line.startsWith("Испытуемых: 2. Файл для записи не выбран."), qPrintable(line));
    QTRY_COMPARE(QApplication::focusWidget(), window->grid);
    QStringList opening = listener.Spoken();
    QVERIFY2(opening.filter(QRegularExpression("^Таблица результатов, .*\\. " + QRegularExpression::escape(line) +
                                               " Стрелки — по строкам и столбцам"))
                     .size() == 1,
             qPrintable(opening.join(" | ")));
    // Tab leaves the table for its buttons, each read with the line.
    Key(Qt::Key_Tab, 2);
    QCOMPARE(QApplication::focusWidget(), window->saveAs);
    QStringList heard = listener.Spoken();
    QCOMPARE(heard.size(), 2);
    QVERIFY2(heard.constFirst().startsWith("Копировать, push button. " + line + " «Копировать»"),
             qPrintable(heard.join(" | ")));
    QVERIFY2(heard.constLast().startsWith("Сохранить…, push button. " + line + " «Сохранить…»"),
             qPrintable(heard.join(" | ")));

    ScopedWorkingDirectory directory;
    const QString path = directory.Path() + "/сеанс.csv";
    AnswerFileDialog(path);
    QTest::keyClick(window->saveAs, Qt::Key_Space);
    QVERIFY(QFile::exists(path));
    // Back from the file dialog the window is active again (at once, or once the window manager
    // gives it back): the new line is heard with the button, by an announcement or as the focus
    // comes back to it.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QTRY_COMPARE(QApplication::focusWidget(), window->saveAs);
    heard = listener.Spoken();
    const QString shown = window->fileLabel->text().simplified();
    QVERIFY2(shown.contains(QString(": в файл %1 записано испытуемых: 2.").arg(QDir::toNativeSeparators(path))),
             qPrintable(shown));
    const QString told = shown + " «Сохранить…» — записать выбранные строки или все в файл CSV.";
    QVERIFY2(heard.filter(told).size() == 1, qPrintable(heard.join(" | ")));
}

void tst_ScreenReader::runFileOutcomeIsHeard_data()
{
    QTest::addColumn<QString>("table");  // how the table of the run stands as the file is chosen
    QTest::addRow("from the menu, the table never opened") << "never opened";
    QTest::addRow("from the menu, the table closed with «Закрыть»") << "closed";
    QTest::addRow("from the menu, the table open behind the main window") << "behind";
    QTest::addRow("with the table's own button") << "own button";
}

// «Сохранять в файл…»: what it wrote, and where every respondent goes from now on, shows below
// the table of the run and is heard once: chosen from the menu, the table comes up with it, and
// the control the focus comes to there reads it; chosen with the table's button, the button
// that keeps the focus reads it anew.
void tst_ScreenReader::runFileOutcomeIsHeard()
{
    QFETCH(QString, table);
    Windows windows;
    ui::TtulForm& form = windows.Main();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QVERIFY(KeyTwoSheets(form));
    ui::TSessionWindow* window = nullptr;
    QWidget* focused = nullptr;
    QAbstractButton* ownButton = nullptr;  // the table's «Сохранять в файл…», when the file is chosen with it
    if (table != "never opened") {
        QVERIFY(Choose(form.session));
        window = form.findChild<ui::TSessionWindow*>();
        QVERIFY(window);
        QTRY_COMPARE(QApplication::activeWindow(), window);
        if (table == "closed") {
            QVERIFY(Press(window->closeButton));
            QVERIFY(!window->isVisible());
            QVERIFY(BackToTheMainWindow(form));
            focused = window->closeButton;
        } else if (table == "behind") {
            QVERIFY(BackToTheMainWindow(form));
            QVERIFY(window->isVisible());
            focused = window->grid;
        } else {
            window->runFile->setFocus();
            focused = ownButton = window->runFile;
        }
    }
    ScopedWorkingDirectory directory;
    const QString path = QDir::toNativeSeparators(directory.Path() + "/&lt;b&gt;сеанс &amp; итог.csv");
    Listener listener;
    AnswerFileDialog(path);
    if (ownButton)
        QTest::keyClick(ownButton, Qt::Key_Space);
    else
        QVERIFY(Choose(form.saveTo));
    QCOMPARE(QString::fromStdString(form.Record.RunFile()), path);
    window = form.findChild<ui::TSessionWindow*>();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    // Back from the file dialog to the table's own button, the window manager gives the table
    // the keyboard again (offscreen, the test does); from the menu, the program brings it up.
    if (ownButton)
        window->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), window);
    QTRY_COMPARE(QApplication::focusWidget(), focused ? focused : window->grid);
    const QString line = window->fileLabel->text().simplified();
    QVERIFY2(line.startsWith(QString("Испытуемых: 2. Каждый испытуемый записывается в файл %1. ").arg(path)) &&
                 line.endsWith(": файл для записи выбран, в него записано испытуемых: 2."),
             qPrintable(line));
    const QStringList heard = listener.Spoken().filter(line);
    QVERIFY2(heard.size() == 1, qPrintable(listener.Spoken().join(" | ")));
    const QString& told = heard.first();
    if (!focused || focused == window->grid)
        QVERIFY2(told.startsWith("Таблица результатов, ") && told.contains(". " + line + " Стрелки — по строкам"),
                 qPrintable(told));
    else if (focused == window->closeButton)
        QCOMPARE(told,
                 "Закрыть, push button. " + line + " «Закрыть» — закрыть окно; испытуемые сеанса остаются в нём.");
    else
        QVERIFY2(told.endsWith(line + " «Сохранять в файл…» — выбрать файл CSV, в который записывается каждый "
                                      "испытуемый сеанса."),
                 qPrintable(told));
}

void tst_ScreenReader::refusedRunFileIsHeardInTheBox_data()
{
    QTest::addColumn<bool>("fromTable");
    QTest::addRow("from the menu, on the results of a sheet") << false;
    QTest::addRow("with the table's own button") << true;
}

// A file with other columns is refused: the error box says so and a screen reader is given the
// line with it; nothing else comes up, the line below the table tells of no choice, and the
// focus is where it was.
void tst_ScreenReader::refusedRunFileIsHeardInTheBox()
{
    QFETCH(bool, fromTable);
    ScopedWorkingDirectory directory;
    const QString path = QDir::toNativeSeparators(directory.Path() + "/другая таблица.csv");
    QFile other(path);
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write("Фамилия;Балл\r\nИванов;80\r\n");
    other.close();
    Windows windows;
    ui::TtulForm& form = windows.Main();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QVERIFY(KeyTwoSheets(form));
    for (const char digit : std::string_view("77777777777777777777"))
        Key(static_cast<Qt::Key>(Qt::Key_0 + (digit - '0')));
    QWidget* focused = form.next1;
    if (fromTable) {
        QVERIFY(Choose(form.session));
        auto* window = form.findChild<ui::TSessionWindow*>();
        QTRY_COMPARE(QApplication::activeWindow(), window);
        window->runFile->setFocus();
        focused = window->runFile;
    }
    QTRY_COMPARE(QApplication::focusWidget(), focused);
    const QString lineBefore = fromTable ? form.findChild<ui::TSessionWindow*>()->fileLabel->text() : QString();
    const DialogCatcher catcher;
    AnswerFileDialog(path);
    if (fromTable)
        QTest::keyClick(focused, Qt::Key_Space);
    else
        QVERIFY(Choose(form.saveTo));
    QTRY_COMPARE(catcher.Seen().size(), std::size_t{1});
    const SeenDialog& box = catcher.Seen().front();
    const QString line = ui::ForeignFileLine(path);
    QCOMPARE(box.text, QString("В файле другие столбцы."));
    QCOMPARE(box.informativeText, line);
    QCOMPARE(box.accessibleDescription, line);
    QVERIFY2(box.spokenTexts.count(line) >= 1, qPrintable(box.spokenTexts.join(" | ")));
    QVERIFY(form.Record.RunFile().empty());
    auto* window = form.findChild<ui::TSessionWindow*>();
    QCOMPARE(window != nullptr, fromTable);  // nothing comes up of a refused file
    if (window)
        QCOMPARE(window->fileLabel->text(), lineBefore);
    QCOMPARE(focused->window()->focusWidget(), focused);
    QCOMPARE(QFile(path).size(), static_cast<qint64>(std::string_view("Фамилия;Балл\r\nИванов;80\r\n").size()));
}

void tst_ScreenReader::spokenContent_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("spoken");
    QTest::addRow("a memo's heading and paragraph, the lines run together")
        << "memo"
        << "Заголовок\n\n  Первая строка \nвторая строка."
        << "Заголовок. Первая строка вторая строка.";
    QTest::addRow("a memo's paragraphs parted by a line of spaces") << "memo"
                                                                    << "Один\n   \nДва!"
                                                                    << "Один. Два!";
    QTest::addRow("a memo's paragraphs parted by two empty lines, one ending the memo") << "memo"
                                                                                        << "Один\nещё\n\n\nДва\n"
                                                                                        << "Один ещё. Два.";
    QTest::addRow("a memo with nothing in it") << "memo"
                                               << ""
                                               << "";
    QTest::addRow("a box's title and its shown labels in the order made, the hidden left out")
        << "box"
        << "Итог|b: 2|hidden|a: 1"
        << "Итог. b: 2. a: 1.";
    QTest::addRow("a box without a title") << "box"
                                           << "|a: 1"
                                           << "a: 1.";
}

// What a control says when read out as part of a screen.
void tst_ScreenReader::spokenContent()
{
    QFETCH(QString, kind);
    QFETCH(QString, content);
    QFETCH(QString, spoken);
    QWidget window;
    if (kind == "memo") {
        auto* memo = new platform::Memo(&window);
        memo->SetLines(content);
        QCOMPARE(platform::SpokenContent(memo), spoken);
        return;
    }
    auto* box = new platform::GroupBox(&window);
    const QStringList parts = content.split(u'|');
    box->setTitle(parts.first());
    int top = 40;
    for (const QString& caption : parts.mid(1)) {
        auto* label = new platform::Label(box);
        label->SetCaption(caption);
        label->move(10, top);
        top -= 10;  // each label above the one before: the order read is the design's, not the screen's
        label->setVisible(caption != "hidden");
        label->lower();  // as the design draws labels, beneath their windowed siblings
    }
    QCOMPARE(platform::SpokenContent(box), spoken);
}

QTEST_MAIN(tst_ScreenReader)
#include "tst_screenreader.moc"
