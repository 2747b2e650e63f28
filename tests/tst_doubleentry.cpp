// Double entry through the real windows: each paper sheet keyed twice, the differences shown and
// settled against the paper, item by item; random sheets with random slips in either pass always
// end as the paper has them.

#include "questionnaire/answers.h"
#include "questionnaire/scoring.h"
#include "uifixtures.h"
#include "workdir.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <array>
#include <memory>
#include <random>
#include <set>

using namespace tul;
using namespace tul::testsupport;

namespace {

// The six scores of a sheet of codes 0 to 7, worked out here from the questionnaire's keys,
// written again: reversed items count 8 - code; a scale with an item without an answer is not
// scored ("—").
QStringList ScoresOf(const QList<int>& sheet)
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
        bool complete = true;
        for (int item : scale) {
            const int code = sheet[item - 1];
            complete = complete && code != 0;
            sum += reversed.count(item) ? 8 - code : code;
        }
        scores << (complete ? QString::number(sum) : QString("—"));
    }
    return scores;
}

void Key(ui::TtulForm& form, int code) { QTest::keyClick(form.windowHandle(), static_cast<Qt::Key>(Qt::Key_0 + code)); }

void Backspace(ui::TtulForm& form) { QTest::keyClick(form.windowHandle(), Qt::Key_Backspace); }

bool SecondPassShown(const ui::TtulForm& form)
{
    return form.Box2->isVisible() && form.passLab->isVisible() && form.passLab->Caption().startsWith("Второй ввод");
}

bool DifferenceShown(const ui::TtulForm& form)
{
    return form.Box2->isVisible() && form.passLab->isVisible() && form.passLab->Caption().startsWith("Расхождение");
}

int ItemShown(const ui::TtulForm& form) { return form.blankLabel->Caption().section(u' ', -1).toInt(); }

// Answers the question that closing in the middle of a sheet asks, once it comes up, with the
// button of that name; keeps what it said. Nothing is pressed while no such question shows. The
// question that follows for results of the run in no file is answered «Не сохранять».
class CloseQuestion {
public:
    explicit CloseQuestion(const char* button) : button_(button)
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box && box->objectName() == "closeQuery") {
                box->findChild<QAbstractButton*>("discard")->click();
                return;
            }
            if (!box || box->objectName() != "closeMidSheet")
                return;
            said_ = box->text() + u'\n' + box->informativeText();
            defaultButton_ = box->defaultButton() ? box->defaultButton()->objectName() : QString();
            if (auto* press = box->findChild<QAbstractButton*>(button_))
                press->click();
            timer_.stop();
        });
        timer_.start(10);
    }
    QString Said() const { return said_; }
    QString DefaultButton() const { return defaultButton_; }

private:
    QString button_;
    QTimer timer_;
    QString said_, defaultButton_;
};

QString SheetScreen(const ui::TtulForm& form)
{
    return QString("%1 | %2 | %3").arg(form.blankLabel->Caption(), form.passLab->Caption()).arg(form.Box2->isVisible());
}

}  // namespace

class tst_DoubleEntry : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void offUntilChosen();
    void equalPassesShowTheScoresAtOnce();
    void differencesAreSettledToThePaper_data();
    void differencesAreSettledToThePaper();
    void backspaceGoesBackToTheDifferenceBefore();
    void backspaceFromTheSecondPassToTheFirst();
    void backspaceOnTheResultsOfASettledSheet();
    void leavingDoubleEntryInTheSecondPassKeepsTheFirst();
    void closingMidSheetAsks_data();
    void closingMidSheetAsks();
    void randomSlipsAlwaysSettleToThePaper_data();
    void randomSlipsAlwaysSettleToThePaper();

private:
    std::unique_ptr<ScopedWorkingDirectory> directory_;
};

void tst_DoubleEntry::init()
{
    directory_ = std::make_unique<ScopedWorkingDirectory>();
    QVERIFY(directory_->IsValid());
}

void tst_DoubleEntry::cleanup() { directory_.reset(); }

void tst_DoubleEntry::offUntilChosen()
{
    Windows windows;
    ui::TtulForm& form = windows.Main();
    QVERIFY(!form.doubleEntry->isChecked());
    QVERIFY(Choose(form.blank));
    QVERIFY(PressAnswerButtons(form, QList<int>(20, 4)));
    QVERIFY(form.Box3->isVisible());  // once only: straight to the scores
    QVERIFY(!form.SheetChecked());
    QCOMPARE(form.SettledItems(), 0);
    QVERIFY(Choose(form.doubleEntry));
    QVERIFY(form.doubleEntry->isChecked());
    QVERIFY(Press(form.next1));
    QVERIFY(PressAnswerButtons(form, QList<int>(20, 4)));
    QVERIFY(SecondPassShown(form));  // kept from then on
    QVERIFY(form.Box3->isHidden());
}

void tst_DoubleEntry::equalPassesShowTheScoresAtOnce()
{
    Windows windows;
    ui::TtulForm& form = windows.Main();
    QVERIFY(Choose(form.doubleEntry));
    QVERIFY(Choose(form.blank));
    const QList<int> sheet = Sheet("52634172536425173624");
    QVERIFY(PressAnswerButtons(form, sheet));
    // No scores yet: the same sheet again from item 1, marked as the second pass, with room.
    QVERIFY(SecondPassShown(form));
    QVERIFY(form.Box3->isHidden());
    QCOMPARE(ItemShown(form), 1);
    QCOMPARE(CurrentItem, 1);
    QVERIFY(form.Box2->rect().contains(form.passLab->geometry()));
    QVERIFY(form.passLab->heightForWidth(form.passLab->width()) <= form.passLab->height());
    QVERIFY(form.ClientArea()->rect().contains(form.Box2->geometry()));
    QVERIFY(PressAnswerButtons(form, sheet.first(19)));
    QVERIFY(SecondPassShown(form));
    QVERIFY(PressAnswerButtons(form, {sheet[19]}));
    QVERIFY(form.Box3->isVisible());
    QCOMPARE(ResultCaptions(form), CaptionsWithScores(ScoresOf(sheet), false));
    QVERIFY(form.checkLab->isVisible());
    QCOMPARE(form.checkLab->Caption(), QString("Проверен двойным вводом: расхождений нет"));
    QVERIFY(form.SheetChecked());  // what the row of the run takes
    QCOMPARE(form.SettledItems(), 0);
    // The next sheet starts at its first pass again.
    QVERIFY(Press(form.next1));
    QCOMPARE(ItemShown(form), 1);
    QVERIFY(form.passLab->isHidden());
    QCOMPARE(form.Box2->height(), 113);
}

void tst_DoubleEntry::differencesAreSettledToThePaper_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("paper");
    QTest::addColumn<QStringList>("lines");  // the differences as the screen gives them
    QTest::addRow("two items, one slip in each pass")
        << "52634172536425173624"
        << "12634172536425173124"
        << "52634172536425173624"
        << QStringList{"Расхождение 1 из 2: первый ввод «1» справа, второй «3» слева. Введите ответ по бланку.",
                       "Расхождение 2 из 2: первый ввод «2» справа, второй «3» слева. Введите ответ по бланку."};
    QTest::addRow("both passes wrong on an item: the paper's third answer")
        << "44444444444444444444"
        << "44444444447444444444"
        << "44444444441444444444"
        << QStringList{"Расхождение 1 из 1: первый ввод «0», второй «3» справа. Введите ответ по бланку."};
    QTest::addRow("no answer in one pass, and settled as no answer")
        << "44440444444444444444"
        << "44443444444444444444"
        << "44440444444444444444"
        << QStringList{"Расхождение 1 из 1: первый ввод нет ответа, второй «1» слева. Введите ответ по бланку."};
}

void tst_DoubleEntry::differencesAreSettledToThePaper()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, paper);
    QFETCH(QStringList, lines);
    Windows windows;
    ui::TtulForm& form = windows.Main();
    QVERIFY(Choose(form.doubleEntry));
    QVERIFY(Choose(form.blank));
    QVERIFY(PressAnswerButtons(form, Sheet(first)));
    QVERIFY(PressAnswerButtons(form, Sheet(second)));
    for (const QString& line : lines) {
        QVERIFY(DifferenceShown(form));
        QCOMPARE(form.passLab->Caption(), line);
        QVERIFY(form.passLab->heightForWidth(form.passLab->width()) <= form.passLab->height());
        const int item = ItemShown(form);
        QCOMPARE(CurrentItem, item);
        QCOMPARE(first[item - 1] == second[item - 1], false);
        QVERIFY(PressAnswerButtons(form, {paper[item - 1].digitValue()}));
    }
    QVERIFY(form.Box3->isVisible());
    QCOMPARE(ResultCaptions(form), CaptionsWithScores(ScoresOf(Sheet(paper)), false));
    QCOMPARE(form.missingLab->isVisible(), paper.contains(u'0'));
    QCOMPARE(form.checkLab->Caption(), QString("Проверен двойным вводом, исправлено: %1").arg(lines.size()));
    QVERIFY(form.SheetChecked());
    QCOMPARE(form.SettledItems(), lines.size());
    // Neither line covers the other, nor goes out of the box.
    QVERIFY(form.Box3->rect().contains(form.checkLab->geometry()));
    QVERIFY(form.checkLab->heightForWidth(form.checkLab->width()) <= form.checkLab->height());
    QVERIFY(!form.checkLab->geometry().intersects(form.missingLab->geometry()));
}

// Backspace on a difference goes back to the one before, its answer taken back; on the first, to
// item 20 of the second pass, as on item 1 of the second pass to item 20 of the first.
void tst_DoubleEntry::backspaceGoesBackToTheDifferenceBefore()
{
    Windows windows;
    ui::TtulForm& form = windows.Main();
    QVERIFY(Choose(form.doubleEntry));
    QVERIFY(Choose(form.blank));
    const QString paper = "11111222223333344444";
    QString slipped = paper;
    slipped[2] = u'7';
    slipped[9] = u'7';
    slipped[17] = u'7';
    QVERIFY(PressAnswerButtons(form, Sheet(paper)));
    QVERIFY(PressAnswerButtons(form, Sheet(slipped)));
    QCOMPARE(ItemShown(form), 3);
    Backspace(form);
    QVERIFY(SecondPassShown(form));
    QCOMPARE(ItemShown(form), 20);
    QCOMPARE(Answers[19], slipped[18].digitValue());
    QCOMPARE(Answers[20], 0);
    Key(form, slipped[19].digitValue());
    QVERIFY(DifferenceShown(form));
    QCOMPARE(ItemShown(form), 3);
    Key(form, 6);  // a slip while settling
    QCOMPARE(ItemShown(form), 10);
    Backspace(form);
    QCOMPARE(ItemShown(form), 3);
    QVERIFY(form.passLab->Caption().startsWith("Расхождение 1 из 3"));
    Key(form, 1);
    Key(form, 2);
    QCOMPARE(ItemShown(form), 18);
    Key(form, 4);
    QVERIFY(form.Box3->isVisible());
    QCOMPARE(ResultCaptions(form), CaptionsWithScores(ScoresOf(Sheet(paper)), false));
}

void tst_DoubleEntry::backspaceFromTheSecondPassToTheFirst()
{
    Windows windows;
    ui::TtulForm& form = windows.Main();
    QVERIFY(Choose(form.doubleEntry));
    QVERIFY(Choose(form.blank));
    QVERIFY(PressAnswerButtons(form, Sheet("44444444444444444447")));
    QVERIFY(SecondPassShown(form));
    Backspace(form);
    QCOMPARE(ItemShown(form), 20);
    QVERIFY(form.passLab->isHidden());
    QCOMPARE(Answers[19], 4);
    QCOMPARE(Answers[20], 0);
    Key(form, 4);
    QVERIFY(SecondPassShown(form));
    QCOMPARE(ItemShown(form), 1);
    QVERIFY(PressAnswerButtons(form, QList<int>(20, 4)));
    QCOMPARE(ResultCaptions(form), CaptionsWithScores(ScoresOf(QList<int>(20, 4)), false));
}

void tst_DoubleEntry::backspaceOnTheResultsOfASettledSheet()
{
    Windows windows;
    ui::TtulForm& form = windows.Main();
    QVERIFY(Choose(form.doubleEntry));
    QVERIFY(Choose(form.blank));
    const QString paper = "44444444444444444444";
    QVERIFY(PressAnswerButtons(form, Sheet(paper)));
    QVERIFY(PressAnswerButtons(form, Sheet("44444444444444474444")));
    Key(form, 7);  // item 16 settled wrong
    QVERIFY(form.Box3->isVisible());
    Backspace(form);
    QVERIFY(DifferenceShown(form));
    QCOMPARE(ItemShown(form), 16);
    QVERIFY(form.Box3->isHidden());
    Key(form, 4);
    QCOMPARE(ResultCaptions(form), CaptionsWithScores(ScoresOf(Sheet(paper)), false));
    // Equal passes: Backspace takes item 20 of the second pass back.
    QVERIFY(Press(form.next1));
    QVERIFY(PressAnswerButtons(form, Sheet(paper)));
    QVERIFY(PressAnswerButtons(form, Sheet(paper)));
    QVERIFY(form.Box3->isVisible());
    Backspace(form);
    QVERIFY(SecondPassShown(form));
    QCOMPARE(ItemShown(form), 20);
    Key(form, 1);  // now unequal: item 20 is a difference
    QVERIFY(DifferenceShown(form));
    QCOMPARE(ItemShown(form), 20);
    Key(form, 4);
    QCOMPARE(ResultCaptions(form), CaptionsWithScores(ScoresOf(Sheet(paper)), true));
}

// «Двойной ввод» taken off in the second pass: the first pass stands as a sheet keyed once,
// with its scores; nothing of the second pass counts.
void tst_DoubleEntry::leavingDoubleEntryInTheSecondPassKeepsTheFirst()
{
    Windows windows;
    ui::TtulForm& form = windows.Main();
    QVERIFY(Choose(form.doubleEntry));
    QVERIFY(Choose(form.blank));
    const QList<int> first = Sheet("52634172536425173624");
    QVERIFY(PressAnswerButtons(form, first));
    QVERIFY(PressAnswerButtons(form, QList<int>(7, 1)));
    QVERIFY(Choose(form.doubleEntry));
    QVERIFY(!form.doubleEntry->isChecked());
    QVERIFY(form.Box3->isVisible());
    QCOMPARE(ResultCaptions(form), CaptionsWithScores(ScoresOf(first), false));
    QVERIFY(form.checkLab->isHidden());  // not checked
    QVERIFY(!form.SheetChecked());
    QCOMPARE(form.SettledItems(), 0);
    Backspace(form);  // still open: item 20 of the one pass
    QCOMPARE(ItemShown(form), 20);
    QVERIFY(form.passLab->isHidden());
    QVERIFY(PressAnswerButtons(form, {first[19]}));
    QCOMPARE(ResultCaptions(form), CaptionsWithScores(ScoresOf(first), false));
    // And in the middle of settling.
    QVERIFY(Press(form.next1));
    QVERIFY(Choose(form.doubleEntry));
    QVERIFY(PressAnswerButtons(form, first));
    QVERIFY(PressAnswerButtons(form, QList<int>(20, 4)));
    QVERIFY(DifferenceShown(form));
    QVERIFY(PressAnswerButtons(form, {3, 3}));
    QVERIFY(Choose(form.doubleEntry));
    QCOMPARE(ResultCaptions(form), CaptionsWithScores(ScoresOf(first), true));
    QVERIFY(!form.SheetChecked());
    QCOMPARE(form.SettledItems(), 0);
}

void tst_DoubleEntry::closingMidSheetAsks_data()
{
    QTest::addColumn<bool>("twice");     // «Двойной ввод» on
    QTest::addColumn<QString>("keys");   // the digits keyed after «Ввод с бланков»
    QTest::addColumn<QString>("where");  // what the question says of the sheet; empty: no question
    const QString sheet(20, u'4');
    QTest::addRow("the first pass begun") << true << "4444"
                                          << "Идёт первый ввод бланка, утверждение № 5.";
    QTest::addRow("the second pass") << true << sheet + "44"
                                     << "Идёт второй ввод бланка, утверждение № 3.";
    QTest::addRow("settling a difference") << true << sheet + sheet.left(19) + "7"
                                           << "Идёт сверка бланка с первым вводом: расхождение 1 из 1.";
    QTest::addRow("a sheet not begun") << true << ""
                                       << "";
    QTest::addRow("the results of a checked sheet") << true << sheet + sheet << "";
    QTest::addRow("a sheet keyed once, begun") << false << "4444"
                                               << "";
}

// Closing in the middle of a sheet being keyed twice asks first; «Отмена», the default, keeps
// the window and the sheet where they were, «Закрыть» closes. Where nothing half-checked would be
// lost, the window closes without a question.
void tst_DoubleEntry::closingMidSheetAsks()
{
    QFETCH(bool, twice);
    QFETCH(QString, keys);
    QFETCH(QString, where);
    Windows windows;
    ui::TtulForm& form = windows.Main();
    if (twice)
        QVERIFY(Choose(form.doubleEntry));
    QVERIFY(Choose(form.blank));
    for (const QChar digit : keys)
        Key(form, digit.digitValue());
    const QString screen = SheetScreen(form);
    if (!where.isEmpty()) {
        CloseQuestion cancel("cancel");
        QVERIFY(!form.close());
        QCOMPARE(cancel.Said(), "Бланк не проверен до конца. Закрыть программу?\n" + where +
                                    " Ответы этого бланка не будут записаны; бланки, введённые раньше, это не "
                                    "затрагивает.");
        QCOMPARE(cancel.DefaultButton(), QString("cancel"));
        QVERIFY(form.isVisible());
        QCOMPARE(SheetScreen(form), screen);
        Key(form, 4);  // and the sheet goes on
        QVERIFY(SheetScreen(form) != screen);
        Backspace(form);
        QCOMPARE(SheetScreen(form), screen);
    }
    CloseQuestion close("closeAnyway");
    QVERIFY(form.close());
    QVERIFY(!form.isVisible());
    QCOMPARE(close.Said().isEmpty(), where.isEmpty());
}

void tst_DoubleEntry::randomSlipsAlwaysSettleToThePaper_data()
{
    QTest::addColumn<quint32>("seed");
    for (quint32 seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u})
        QTest::addRow("seed %u: 12 sheets", seed) << seed;
}

// Random sheets keyed twice with random slips in either pass (some put right at once with
// Backspace, most left), the differences settled by the paper's answers (with slips there too,
// put right with Backspace): the scores are always the paper's, and exactly the items where the
// passes differed were asked for.
void tst_DoubleEntry::randomSlipsAlwaysSettleToThePaper()
{
    QFETCH(quint32, seed);
    std::mt19937 random(seed);
    auto pick = [&random](int count) { return static_cast<int>(random() % static_cast<quint32>(count)); };
    Windows windows;
    ui::TtulForm& form = windows.Main();
    QVERIFY(Choose(form.doubleEntry));
    QVERIFY(Choose(form.blank));
    for (int sheet = 0; sheet < 12; ++sheet) {
        QList<int> paper;
        for (int item = 0; item < 20; ++item)
            paper << (pick(15) == 0 ? 0 : 1 + pick(7));
        std::array<QList<int>, 2> passes;
        for (QList<int>& pass : passes) {
            for (int item = 0; item < 20; ++item) {
                int keyed = paper[item];
                if (pick(8) == 0) {
                    const int slip = (keyed + 1 + pick(7)) % 8;
                    if (pick(2) == 0) {  // seen at once and taken back
                        Key(form, slip);
                        Backspace(form);
                    } else {
                        keyed = slip;
                    }
                }
                Key(form, keyed);
                pass << keyed;
            }
        }
        QList<int> asked;
        while (DifferenceShown(form)) {
            const int item = ItemShown(form);
            if (!asked.contains(item))
                asked << item;
            if (pick(6) == 0 && asked.size() > 1) {  // a slip while settling, taken back at once
                Key(form, (paper[item - 1] + 1) % 8);
                Backspace(form);
                QCOMPARE(ItemShown(form), item);
            }
            Key(form, paper[item - 1]);
        }
        QList<int> differing;
        for (int item = 1; item <= 20; ++item)
            if (passes[0][item - 1] != passes[1][item - 1])
                differing << item;
        QCOMPARE(asked, differing);
        QVERIFY(form.Box3->isVisible());
        QCOMPARE(ResultCaptions(form), CaptionsWithScores(ScoresOf(paper), sheet > 0));
        const AnswerSheet positions = KeyedCodes(Answers);  // the sheet as its row takes it: the paper's
        for (int item = 1; item <= 20; ++item)
            QCOMPARE(int{positions[item]}, paper[item - 1]);
        QVERIFY(form.SheetChecked());
        QCOMPARE(form.SettledItems(), differing.size());
        QVERIFY(Press(form.next1));
        QCOMPARE(ItemShown(form), 1);
    }
}

QTEST_MAIN(tst_DoubleEntry)
#include "tst_doubleentry.moc"
