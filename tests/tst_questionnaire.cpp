// The questionnaire core: answer store, keys, keying and sums, and the content table, read with
// the system's own Windows-1251 conversion (the program's decoder is tst_ansi's) and held word for
// word to a reference of the test's own.

#include "printable1251.h"
#include "questionnaire/answers.h"
#include "questionnaire/content.h"
#include "questionnaire/doubleentry.h"
#include "questionnaire/keys.h"
#include "questionnaire/scoring.h"
#include "system.h"
#include "textcompare.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTest>

#include <cstdint>
#include <random>
#include <stdexcept>
#include <string_view>
#include <vector>

Q_DECLARE_METATYPE(tul::AnswerSheet)
Q_DECLARE_METATYPE(tul::Scores)

namespace tul {

// Found by QCOMPARE through argument-dependent lookup, so a mismatch prints both values.
char* toString(const AnswerSheet& sheet)
{
    QByteArray text;
    for (int item = 1; item <= ItemCount; ++item) {
        text += QByteArray::number(sheet[item]);
        text += item % 5 == 0 ? (item == ItemCount ? "" : " | ") : " ";
    }
    return qstrdup(text.constData());
}

char* toString(const Scores& s)
{
    return qstrdup(QByteArray("total %1, goals %2, process %3, result %4, self-control %5, life-control %6")
                       .replace("%1", QByteArray::number(s.Total))
                       .replace("%2", QByteArray::number(s.Goals))
                       .replace("%3", QByteArray::number(s.Process))
                       .replace("%4", QByteArray::number(s.Result))
                       .replace("%5", QByteArray::number(s.SelfControl))
                       .replace("%6", QByteArray::number(s.LifeControl))
                       .constData());
}

}  // namespace tul

namespace {

using tul::AnswerCode;
using tul::AnswerSheet;
using tul::Scores;

// "53627 14632 56163 42571": the codes of items 1 to 20, grouped by five for reading.
AnswerSheet Sheet(const char* codes)
{
    AnswerSheet sheet;
    int item = 0;
    for (const char* c = codes; *c != '\0'; ++c) {
        if (*c == ' ')
            continue;
        if (*c < '0' || *c > '9' || ++item > tul::ItemCount)
            qFatal("bad answer sheet in the test data: \"%s\"", codes);
        sheet[item] = static_cast<AnswerCode>(*c - '0');
    }
    if (item != tul::ItemCount)
        qFatal("answer sheet in the test data has %d codes, not 20: \"%s\"", item, codes);
    return sheet;
}

AnswerSheet Filled(AnswerCode code)
{
    AnswerSheet sheet;
    for (int item = 1; item <= tul::ItemCount; ++item)
        sheet[item] = code;
    return sheet;
}

// The forty statements word for word, kept apart from the program's content table: the wording is
// the instrument (the printed sheet and every comparison with earlier results depend on it), so a
// change to it is made here too, on purpose, and a change by accident fails the item it is in.
constexpr const char* ReferenceWording[tul::ItemCount][2] = {
    {"Чаще всего я чувствую скуку и вялость.", "Чаще всего я чувствую бодрость и прилив сил."},
    {"Я живу увлечённо, жизнь меня захватывает и волнует.",
     "Я живу по привычке, жизнь идёт своим заведённым порядком."},
    {"Я плохо представляю, к чему стремлюсь и что собираюсь делать в жизни.",
     "Я ясно представляю, к чему стремлюсь и что собираюсь делать в жизни."},
    {"Я не вижу в своей жизни ни смысла, ни цели.", "Я вижу в своей жизни и смысл, и цель."},
    {"Мои дни не похожи друг на друга, в каждом есть что-то новое.",
     "Мои дни похожи друг на друга как две капли воды."},
    {"Выйдя на пенсию, я займусь делами, о которых давно мечтаю.",
     "Выйдя на пенсию, я буду жить, ни о чём не заботясь."},
    {"То, как сложилась моя жизнь, отвечает моим мечтам.",
     "То, как сложилась моя жизнь, далеко не отвечает моим мечтам."},
    {"Из задуманного в жизни мне мало что удаётся осуществить.",
     "Из задуманного в жизни мне многое удаётся осуществить."},
    {"В моей жизни царит пустота, в ней нет ничего интересного.",
     "В моей жизни много интересного, она насыщена делами и событиями."},
    {"Оглядываясь сегодня на прожитое, я вижу, что оно наполнено смыслом.",
     "Оглядываясь сегодня на прожитое, я вижу, что оно лишено смысла."},
    {"Начни я жизнь заново, мне хотелось бы, чтобы она была совсем другой.",
     "Начни я жизнь заново, мне хотелось бы, чтобы она была такой же, как сейчас."},
    {"Окружающий мир сбивает меня с толку и тревожит.", "Окружающий мир мне вполне понятен и не вызывает тревоги."},
    {"Взятые на себя обязательства я всегда выполняю.",
     "Взятые на себя обязательства я часто оставляю невыполненными."},
    {"Свой жизненный путь человек волен выбирать сам.",
     "Свой жизненный путь человек выбирает не сам: всё решают природные задатки и обстоятельства."},
    {"Целеустремлённость — черта, которая мне присуща.", "Целеустремлённость — черта, которой мне недостаёт."},
    {"Своё призвание и ясные цели в жизни мне пока найти не удалось.",
     "Своё призвание и ясные цели в жизни мне уже удалось найти."},
    {"Взгляды на жизнь у меня пока не устоялись.", "Взгляды на жизнь у меня уже устоялись."},
    {"Мне кажется, что в жизни у меня уже есть и призвание, и интересные цели.",
     "Мне кажется, что в жизни у меня пока нет ни призвания, ни интересных целей."},
    {"Ход моей жизни определяю прежде всего я.", "Ход моей жизни определяют прежде всего внешние события."},
    {"Повседневные дела доставляют мне радость и чувство удовлетворения.",
     "Повседневные дела доставляют мне одни хлопоты и огорчения."},
};

// The system's own conversion, so that the table the statements were encoded with is checked
// against a second one.
QString FromWindows1251(std::string_view bytes, bool* error)
{
    return tul::testsupport::SystemWindows1251(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())),
                                               error);
}

}  // namespace

class tst_Questionnaire : public QObject {
    Q_OBJECT

private slots:
    // Runs first, before any test touches the process-wide store.
    void storeIsEmptyAtStart();

    void eachItemNumberHasItsOwnEntry();
    void clearResetsEveryEntry();
    void itemNumbersOutsideTheQuestionnaireThrow_data();
    void itemNumbersOutsideTheQuestionnaireThrow();
    void byteItemNumbersAreCheckedToo();

    void scores_data();
    void scores();
    void sheetScoredAsFarAsAnswered_data();
    void sheetScoredAsFarAsAnswered();
    void keyedCodes_data();
    void keyedCodes();
    void keyingLeavesTheStoredSheetAlone();

    void eachItemCountsTowardsItsScales_data();
    void eachItemCountsTowardsItsScales();

    void sheetCheckSettlesRandomSlipsToThePaper_data();
    void sheetCheckSettlesRandomSlipsToThePaper();
    void sheetCheckRefusesWhatIsNotItsTurn();

    void statement_data();
    void statement();
    void polesOfAPairDiffer();
    void statementsDecodeToTheirText();
    void windows1251TableMatchesTheSystemCodec();
};

void tst_Questionnaire::storeIsEmptyAtStart()
{
    QCOMPARE(tul::CurrentItem, std::uint8_t{0});
    QCOMPARE(tul::Answers, AnswerSheet{});
    for (int item = 1; item <= tul::ItemCount; ++item)
        QCOMPARE(tul::Answers[item], AnswerCode{0});
}

void tst_Questionnaire::eachItemNumberHasItsOwnEntry()
{
    AnswerSheet sheet;
    for (int item = 1; item <= tul::ItemCount; ++item)
        sheet[item] = static_cast<AnswerCode>(100 + item);
    const AnswerSheet& readOnly = sheet;
    for (int item = 1; item <= tul::ItemCount; ++item) {
        QCOMPARE(sheet[item], AnswerCode(100 + item));
        QCOMPARE(readOnly[item], AnswerCode(100 + item));
    }

    // The global store as the main window uses it, at both ends of the range.
    tul::Answers[1] = 3;
    tul::Answers[20] = 5;
    QCOMPARE(tul::Answers[1], AnswerCode{3});
    QCOMPARE(tul::Answers[20], AnswerCode{5});
    QCOMPARE(tul::Answers, Sheet("30000 00000 00000 00005"));
    tul::Answers.Clear();
}

void tst_Questionnaire::clearResetsEveryEntry()
{
    AnswerSheet sheet = Sheet("53627 14632 56163 42571");
    sheet.Clear();
    QCOMPARE(sheet, Sheet("00000 00000 00000 00000"));
}

void tst_Questionnaire::itemNumbersOutsideTheQuestionnaireThrow_data()
{
    QTest::addColumn<int>("number");
    QTest::addRow("item 0") << 0;
    QTest::addRow("item 21") << 21;
    QTest::addRow("item -1") << -1;
    QTest::addRow("item 256, which a byte would read as 0") << 256;
    QTest::addRow("item 257, which a byte would read as 1") << 257;
}

void tst_Questionnaire::itemNumbersOutsideTheQuestionnaireThrow()
{
    QFETCH(int, number);
    const AnswerSheet before = tul::Answers;
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, tul::Answers[number] = 7);
    QCOMPARE(tul::Answers, before);
    const AnswerSheet& readOnly = tul::Answers;
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, (void)readOnly[number]);
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, (void)tul::Items[number]);
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, (void)tul::Items[number]);
}

void tst_Questionnaire::byteItemNumbersAreCheckedToo()
{
    // CurrentItem is a byte; this is how the main window indexes.
    const std::uint8_t saved = tul::CurrentItem;
    for (const std::uint8_t number : {std::uint8_t{0}, std::uint8_t{21}, std::uint8_t{255}}) {
        tul::CurrentItem = number;
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, tul::Answers[tul::CurrentItem] = 1);
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, (void)tul::Items[tul::CurrentItem]);
    }
    for (const std::uint8_t number : {std::uint8_t{1}, std::uint8_t{20}}) {
        tul::CurrentItem = number;
        tul::Answers[tul::CurrentItem] = 6;
        QCOMPARE(tul::Answers[number], AnswerCode{6});
        QVERIFY(tul::Items[tul::CurrentItem].Left.length > 0);
    }
    tul::CurrentItem = saved;
    tul::Answers.Clear();
}

void tst_Questionnaire::scores_data()
{
    QTest::addColumn<AnswerSheet>("stored");
    QTest::addColumn<Scores>("expected");

    // Expected sums worked out by hand: total, goals, process, result, self-control, life-control.
    QTest::addRow("all answers 4") << Sheet("44444 44444 44444 44444") << Scores{80, 24, 24, 20, 16, 24};
    QTest::addRow("all answers 7") << Sheet("77777 77777 77777 77777") << Scores{74, 30, 24, 23, 16, 12};
    QTest::addRow("all answers 1") << Sheet("11111 11111 11111 11111") << Scores{86, 18, 24, 17, 16, 36};
    QTest::addRow("highest: 7 on plain items, 1 on reversed ones")
        << Sheet("71771 11771 77111 77111") << Scores{140, 42, 42, 35, 28, 42};
    QTest::addRow("lowest: 1 on plain items, 7 on reversed ones")
        << Sheet("17117 77117 11777 11777") << Scores{20, 6, 6, 5, 4, 6};
    QTest::addRow("no item answered") << Sheet("00000 00000 00000 00000") << Scores{88, 16, 24, 16, 16, 40};
    QTest::addRow("reversed item 2 unanswered counts 8")
        << Sheet("40444 44444 44444 44444") << Scores{84, 24, 28, 20, 16, 24};
    QTest::addRow("plain item 16 unanswered counts 0")
        << Sheet("44444 44444 44444 04444") << Scores{76, 20, 24, 20, 12, 24};
    // Keyed: 5 5 6 2 1 | 7 4 6 3 6 | 5 6 7 2 5 | 4 2 3 1 7.
    // Goals 6+2+6+4+2+3, process 5+5+2+1+4+3, result 6+3+6+6+7, self 5+5+4+1, life 4+6+5+2+3+1.
    QTest::addRow("a mixed sheet") << Sheet("53627 14632 56163 42571") << Scores{87, 23, 20, 28, 15, 21};
    // Plain items 255 each, reversed ones 8 - 255 = 9 (mod 256); total 9*255 + 11*9 = 2394 = 90 (mod 256).
    QTest::addRow("codes beyond the scale wrap modulo 256") << Filled(255) << Scores{90, 14, 24, 15, 16, 44};
}

void tst_Questionnaire::scores()
{
    QFETCH(AnswerSheet, stored);
    QFETCH(Scores, expected);
    QCOMPARE(tul::SumScores(tul::KeyedCodes(stored)), expected);
}

// A sheet with items keyed as "no answer" (code 0): each score is given only where all of its
// items are answered. "-" marks a score not given; the rest equal the sums of a full sheet.
void tst_Questionnaire::sheetScoredAsFarAsAnswered_data()
{
    QTest::addColumn<AnswerSheet>("stored");
    QTest::addColumn<QString>("expected");  // total, goals, process, result, self, life
    QTest::addColumn<QString>("missing");
    QTest::addRow("complete: every score, as the plain sums") << Sheet("53627 14632 56163 42571") << "87 23 20 28 15 21"
                                                              << "";
    QTest::addRow("all answers 4, complete") << Filled(4) << "80 24 24 20 16 24"
                                             << "";
    QTest::addRow("item 5 missing: total and process not given")
        << Sheet("44440 44444 44444 44444") << "- 24 - 20 16 24"
        << "5";
    QTest::addRow("items 6 and 13 belong to no subscale: only the total goes")
        << Sheet("44444 04444 44044 44444") << "- 24 24 20 16 24"
        << "6 13";
    QTest::addRow("item 10 missing: goals, result and life-control not given")
        << Sheet("44444 44440 44444 44444") << "- - 24 - 16 -"
        << "10";
    QTest::addRow("item 19 missing, a reversed item") << Sheet("44444 44444 44444 44404") << "- 24 24 20 - -"
                                                      << "19";
    QTest::addRow("no item answered: nothing given") << Filled(0) << "- - - - - -"
                                                     << "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20";
}

void tst_Questionnaire::sheetScoredAsFarAsAnswered()
{
    QFETCH(AnswerSheet, stored);
    QFETCH(QString, expected);
    QFETCH(QString, missing);
    const tul::SheetResult result = tul::ScoreSheet(stored);
    QStringList scores;
    for (const auto& score : result.Scores)
        scores << (score ? QString::number(*score) : QStringLiteral("-"));
    QCOMPARE(scores.join(u' '), expected);
    QStringList items;
    for (const std::uint8_t item : result.Missing)
        items << QString::number(item);
    QCOMPARE(items.join(u' '), missing);
    QCOMPARE(result.Complete(), missing.isEmpty());
}

void tst_Questionnaire::keyedCodes_data()
{
    QTest::addColumn<AnswerSheet>("stored");
    QTest::addColumn<AnswerSheet>("keyed");
    QTest::addRow("all answers 1: reversed items become 7")
        << Sheet("11111 11111 11111 11111") << Sheet("17117 77117 11777 11777");
    QTest::addRow("no item answered: reversed items become 8")
        << Sheet("00000 00000 00000 00000") << Sheet("08008 88008 00888 00888");
    QTest::addRow("a mixed sheet") << Sheet("53627 14632 56163 42571") << Sheet("55621 74636 56725 42317");
}

void tst_Questionnaire::keyedCodes()
{
    QFETCH(AnswerSheet, stored);
    QFETCH(AnswerSheet, keyed);
    QCOMPARE(tul::KeyedCodes(stored), keyed);
    // A renewed scoring after a failed report step keys the keyed store again.
    QCOMPARE(tul::KeyedCodes(tul::KeyedCodes(stored)), stored);
}

void tst_Questionnaire::keyingLeavesTheStoredSheetAlone()
{
    AnswerSheet stored = Sheet("11111 11111 11111 11111");
    const AnswerSheet copy = stored;
    const AnswerSheet keyed = tul::KeyedCodes(stored);
    QCOMPARE(keyed[2], AnswerCode{7});
    QCOMPARE(keyed[1], AnswerCode{1});
    QCOMPARE(stored, copy);
    QCOMPARE(stored[2], AnswerCode{1});
}

// What one item does to the six scores, item by item: on a sheet of 4s (which key to 4 either
// way) one item answered 1 instead moves the total and each of its subscales by +3 if it is
// reversed (keyed 7) and by -3 if not (keyed 1), and leaves the other subscales alone.
void tst_Questionnaire::eachItemCountsTowardsItsScales_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<bool>("reversed");
    QTest::addColumn<QString>("scales");  // G goals, P process, R result, S self-control, L life-control
    const struct {
        int item;
        bool reversed;
        const char* scales;
    } rows[] = {
        {1, false, "PS"},  {2, true, "P"},   {3, false, "G"},  {4, false, "GP"}, {5, true, "P"},
        {6, true, ""},     {7, true, "PL"},  {8, false, "R"},  {9, false, "PR"}, {10, true, "GRL"},
        {11, false, "L"},  {12, false, "R"}, {13, true, ""},   {14, true, "L"},  {15, true, "S"},
        {16, false, "GS"}, {17, false, "G"}, {18, true, "GL"}, {19, true, "SL"}, {20, true, "R"},
    };
    for (const auto& row : rows)
        QTest::addRow("item %d, %s, in \"%s\"", row.item, row.reversed ? "reversed" : "plain", row.scales)
            << row.item << row.reversed << QString(row.scales);
}

void tst_Questionnaire::eachItemCountsTowardsItsScales()
{
    QFETCH(int, item);
    QFETCH(bool, reversed);
    QFETCH(QString, scales);
    AnswerSheet stored = Filled(4);
    stored[item] = 1;
    const int step = reversed ? 3 : -3;
    const auto moved = [&](int base, char scale) { return std::uint8_t(base + (scales.contains(scale) ? step : 0)); };
    const Scores expected{std::uint8_t(80 + step), moved(24, 'G'), moved(24, 'P'),
                          moved(20, 'R'),          moved(16, 'S'), moved(24, 'L')};
    QCOMPARE(tul::SumScores(tul::KeyedCodes(stored)), expected);
}

void tst_Questionnaire::statement_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<bool>("left");
    QTest::addColumn<QString>("wording");
    for (int item = 1; item <= tul::ItemCount; ++item) {
        QTest::addRow("item %d left", item) << item << true << QString::fromUtf8(ReferenceWording[item - 1][0]);
        QTest::addRow("item %d right", item) << item << false << QString::fromUtf8(ReferenceWording[item - 1][1]);
    }
}

void tst_Questionnaire::statement()
{
    QFETCH(int, item);
    QFETCH(bool, left);
    QFETCH(QString, wording);
    const auto& statement = left ? tul::Items[item].Left : tul::Items[item].Right;
    const std::string_view bytes = statement.view();

    QVERIFY(statement.length >= 1);
    QVERIFY(statement.length <= tul::StatementCapacity);
    QCOMPARE(bytes.size(), std::size_t{statement.length});

    bool error = true;
    const QString text = FromWindows1251(bytes, &error);
    QVERIFY2(!error, qPrintable(text));
    TUL_COMPARE_TEXT(text, wording);
    QCOMPARE(text.size(), qsizetype{statement.length});  // one character per byte
    for (const QChar c : text) {
        QVERIFY2(c != QChar::ReplacementCharacter && c.category() != QChar::Other_Control,
                 qPrintable(QStringLiteral("U+%1 in \"%2\"").arg(c.unicode(), 4, 16, QLatin1Char('0')).arg(text)));
    }
    // Trimmed, single spaces, a capital at the start and a full stop at the end: a statement
    // cut short or pasted with stray spaces shows here.
    QCOMPARE(text, text.simplified());
    QVERIFY2(text.front().isUpper(), qPrintable(text));
    QVERIFY2(text.endsWith(QLatin1Char('.')), qPrintable(text));
    bool cyrillic = false;
    for (const QChar c : text)
        cyrillic = cyrillic || (c.unicode() >= 0x0410 && c.unicode() <= 0x044F);
    QVERIFY2(cyrillic, qPrintable(text));
}

void tst_Questionnaire::polesOfAPairDiffer()
{
    for (int item = 1; item <= tul::ItemCount; ++item) {
        QVERIFY2(tul::Items[item].Left.view() != tul::Items[item].Right.view(),
                 qPrintable(QStringLiteral("item %1").arg(item)));
        for (int other = 1; other < item; ++other)
            QVERIFY2(tul::Items[item].Left.view() != tul::Items[other].Left.view(),
                     qPrintable(QStringLiteral("items %1 and %2 share their left statement").arg(other).arg(item)));
    }
}

void tst_Questionnaire::statementsDecodeToTheirText()
{
    // Outside the Cyrillic block: "ё" is 0xB8 and the dash 0x97.
    QCOMPARE(tul::Items[15].Right.view(),
             std::string_view("\xD6\xE5\xEB\xE5\xF3\xF1\xF2\xF0\xE5\xEC\xEB\xB8\xED\xED\xEE\xF1\xF2\xFC \x97 "
                              "\xF7\xE5\xF0\xF2\xE0, \xEA\xEE\xF2\xEE\xF0\xEE\xE9 \xEC\xED\xE5 "
                              "\xED\xE5\xE4\xEE\xF1\xF2\xE0\xB8\xF2."));
    const struct {
        std::string_view bytes;
        const char8_t* text;
    } known[] = {
        {tul::Items[1].Left.view(), u8"Чаще всего я чувствую скуку и вялость."},
        {tul::Items[20].Right.view(), u8"Повседневные дела доставляют мне одни хлопоты и огорчения."},
        {tul::Items[15].Right.view(), u8"Целеустремлённость — черта, которой мне недостаёт."},
    };
    for (const auto& [bytes, text] : known) {
        bool error = true;
        QCOMPARE(FromWindows1251(bytes, &error), QString::fromUtf8(text));
        QVERIFY(!error);
    }
}

void tst_Questionnaire::windows1251TableMatchesTheSystemCodec()
{
    constexpr tul::ShortString<255> all{TUL_ALL_PRINTABLE_1251};

    QByteArray expectedBytes;
    for (int byte = 0x20; byte <= 0xFF; ++byte)
        if (byte != 0x7F && byte != 0x98)
            expectedBytes.append(static_cast<char>(byte));
    QCOMPARE(QByteArray(all.view().data(), all.length), expectedBytes);

    bool error = true;
    QCOMPARE(FromWindows1251(all.view(), &error), QString::fromUtf8(TUL_ALL_PRINTABLE_1251));
    QVERIFY(!error);
}

void tst_Questionnaire::sheetCheckSettlesRandomSlipsToThePaper_data()
{
    QTest::addColumn<quint32>("seed");
    for (quint32 seed = 1; seed <= 10; ++seed)
        QTest::addRow("seed %u: 500 sheets", seed) << seed;
}

// The paper, and two passes keyed from it with random slips (a wrong code 0 to 7, in either pass
// or in both at the same item): the differences are exactly the items where the passes disagree,
// and settling each by the paper's answer, with slips there too taken back by Back, always gives
// the paper.
void tst_Questionnaire::sheetCheckSettlesRandomSlipsToThePaper()
{
    QFETCH(quint32, seed);
    std::mt19937 random(seed);
    auto pick = [&random](unsigned count) { return static_cast<tul::AnswerCode>(random() % count); };
    int alikeSlips = 0, sheetsAsOnPaper = 0;
    for (int sheet = 0; sheet < 500; ++sheet) {
        tul::AnswerSheet paper, first, second;
        for (int item = 1; item <= tul::ItemCount; ++item) {
            paper[item] = pick(8);
            first[item] = pick(6) == 0 ? pick(8) : paper[item];
            second[item] = pick(6) == 0 ? pick(8) : paper[item];
        }
        tul::SheetCheck check(first, second);
        std::vector<std::uint8_t> differing;
        for (int item = 1; item <= tul::ItemCount; ++item)
            if (first[item] != second[item])
                differing.push_back(static_cast<std::uint8_t>(item));
        QCOMPARE(check.Differences(), differing);
        QCOMPARE(check.PassesEqual(), differing.empty());
        std::size_t steps = 0;
        while (!check.Settled()) {
            QCOMPARE(check.Position(), steps);
            const std::uint8_t item = check.ItemToSettle();
            QCOMPARE(item, differing[steps]);
            if (pick(4) == 0) {  // a slip while settling, and Backspace: the same difference again
                check.Settle(pick(8));
                QVERIFY(check.Back());
                QCOMPARE(check.ItemToSettle(), item);
            }
            if (steps > 0 && pick(5) == 0) {  // back to the difference before, settled again
                QVERIFY(check.Back());
                QCOMPARE(check.ItemToSettle(), differing[steps - 1]);
                check.Settle(paper[differing[steps - 1]]);
            }
            check.Settle(paper[item]);
            ++steps;
        }
        QCOMPARE(steps, differing.size());
        const tul::AnswerSheet result = check.Result();
        // The paper's answers, but where both passes slipped alike: nothing asks for those.
        int alike = 0;
        for (int item = 1; item <= tul::ItemCount; ++item) {
            const bool slippedAlike = first[item] == second[item] && first[item] != paper[item];
            alike += slippedAlike ? 1 : 0;
            QCOMPARE(result[item], slippedAlike ? first[item] : paper[item]);
        }
        alikeSlips += alike;
        if (alike == 0)
            ++sheetsAsOnPaper;
    }
    qInfo("%d of 500 sheets settled to the paper; %d items slipped alike in both passes", sheetsAsOnPaper, alikeSlips);
    QVERIFY(sheetsAsOnPaper > 450);
}

void tst_Questionnaire::sheetCheckRefusesWhatIsNotItsTurn()
{
    tul::AnswerSheet first, second;
    first[3] = 1;
    second[3] = 7;
    tul::SheetCheck check(first, second);
    QVERIFY_THROWS_EXCEPTION(std::logic_error, check.Result());  // not settled yet
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, check.Settle(8));
    QVERIFY(!check.Back());  // nothing settled to go back to
    check.Settle(4);
    QVERIFY(check.Settled());
    QVERIFY_THROWS_EXCEPTION(std::logic_error, check.ItemToSettle());
    QVERIFY_THROWS_EXCEPTION(std::logic_error, check.Settle(4));
    QCOMPARE(check.Result()[3], 4);
    QVERIFY(check.Back());
    QCOMPARE(check.ItemToSettle(), 3);
}

QTEST_APPLESS_MAIN(tst_Questionnaire)
#include "tst_questionnaire.moc"
