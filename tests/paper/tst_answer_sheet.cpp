// The printed answer sheet as a reader and a search find it: the text that poppler extracts from
// answer-sheet.pdf, word by word with its place and size on the page. Each of the twenty items
// must sit on the row of its number, in the order the program keys them, with the statement the
// item screen shows on the left left of the scale 3 2 1 0 1 2 3 and the right one right of it,
// and under each digit of the scale the key that keys it, 1 to 7; the items and the score lines
// on the first page, the statements at 9 pt at least; every face embedded, with a map back to
// Unicode.

#include "questionnaire/content.h"
#include "ui/ansi.h"
#include "ui/texts.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTest>
#include <QXmlStreamReader>

#include <algorithm>
#include <optional>

namespace {

struct Word {
    int page;
    double xMin, yMin, xMax, yMax;
    QString text;
    // The face's size in points: poppler's box is the face's ascent and descent, which for
    // Liberation Sans are 1.117 of its size.
    double Points() const { return (yMax - yMin) / 1.117; }
    double Centre() const { return (xMin + xMax) / 2; }
};

constexpr double KeyPointsAtMost = 8;      // the small keys under the digits
constexpr double DigitPointsAtLeast = 10;  // the digits to circle

QString Run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        qFatal("%s failed: %s", qPrintable(program), process.readAllStandardError().constData());
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Words in reading order: line by line (words of a line share their top), left to right.
QString Join(std::vector<Word> words)
{
    std::sort(words.begin(), words.end(), [](const Word& a, const Word& b) {
        if (std::abs(a.yMin - b.yMin) > 1.0)
            return a.yMin < b.yMin;
        return a.xMin < b.xMin;
    });
    QStringList texts;
    for (const Word& word : words)
        texts << word.text;
    return texts.join(QLatin1Char(' '));
}

}  // namespace

class TestAnswerSheet : public QObject {
    Q_OBJECT

    std::vector<Word> words_;
    std::vector<double> leftEdge_;  // per page: where the text of the page starts

    // The item's number in the number column, at the left edge of its page.
    std::optional<Word> NumberOf(int item) const
    {
        std::optional<Word> found;
        for (const Word& word : words_)
            if (word.text == QStringLiteral("%1.").arg(item) && word.xMin < leftEdge_[word.page] + 10) {
                if (found)
                    return std::nullopt;  // twice: no row of its own
                found = word;
            }
        return found;
    }

    // The words of the item's row: from its number down to the next text that starts at the left
    // edge of the page (the next number, a heading, the note or the footer).
    std::vector<Word> RowOf(const Word& number) const
    {
        double end = 1e9;
        for (const Word& word : words_)
            if (word.page == number.page && word.yMin > number.yMax && word.xMin < leftEdge_[word.page] + 10)
                end = std::min(end, word.yMin);
        std::vector<Word> row;
        for (const Word& word : words_)
            if (word.page == number.page && word.yMin >= number.yMin - 3 && word.yMax <= end - 1 &&
                !(word.xMin == number.xMin && word.yMin == number.yMin))
                row.push_back(word);
        return row;
    }

    // The row's digits to circle and the keys under them, each left to right.
    static std::pair<std::vector<Word>, std::vector<Word>> ScaleOf(const std::vector<Word>& row)
    {
        std::vector<Word> digits, keys;
        for (const Word& w : row) {
            if (!QRegularExpression(QStringLiteral("^[0-7]$")).match(w.text).hasMatch())
                continue;
            if (w.Points() >= DigitPointsAtLeast)
                digits.push_back(w);
            else if (w.Points() <= KeyPointsAtMost)
                keys.push_back(w);
        }
        const auto byX = [](const Word& a, const Word& b) { return a.xMin < b.xMin; };
        std::sort(digits.begin(), digits.end(), byX);
        std::sort(keys.begin(), keys.end(), byX);
        return {digits, keys};
    }

private slots:
    void initTestCase()
    {
        const QString bbox = Run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), TUL_ANSWER_SHEET, "-"});
        QXmlStreamReader xml(bbox);
        int page = -1;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == QLatin1String("page")) {
                ++page;
                leftEdge_.push_back(1e9);
            } else if (xml.name() == QLatin1String("word")) {
                const auto at = [&](const char* name) {
                    return xml.attributes().value(QLatin1String(name)).toDouble();
                };
                Word word{page, at("xMin"), at("yMin"), at("xMax"), at("yMax"), xml.readElementText()};
                leftEdge_[page] = std::min(leftEdge_[page], word.xMin);
                words_.push_back(word);
            }
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QVERIFY2(words_.size() > 400, "pdftotext finds the sheet's text");
    }

    void isA4PortraitOnAtMostTwoPages()
    {
        const QString info = Run(QStringLiteral("pdfinfo"), {TUL_ANSWER_SHEET});
        const QRegularExpressionMatch pages =
            QRegularExpression(QStringLiteral("^Pages: +(\\d+)$"), QRegularExpression::MultilineOption).match(info);
        QVERIFY2(pages.hasMatch(), qPrintable(info));
        QVERIFY2(pages.captured(1).toInt() >= 1 && pages.captured(1).toInt() <= 2, qPrintable(info));
        QVERIFY2(
            info.contains(QRegularExpression(QStringLiteral("Page size: +595(\\.\\d+)? x 842(\\.\\d+)? pts \\(A4\\)"))),
            qPrintable(info));
    }

    void everyFaceIsEmbeddedWithUnicode()
    {
        const QStringList lines = Run(QStringLiteral("pdffonts"), {TUL_ANSWER_SHEET}).split('\n', Qt::SkipEmptyParts);
        QVERIFY2(lines.size() >= 3, "pdffonts lists at least one face");
        const qsizetype emb = lines[0].indexOf(QLatin1String("emb"));
        const qsizetype uni = lines[0].indexOf(QLatin1String("uni"));
        QVERIFY(emb > 0 && uni > emb);
        for (const QString& line : lines.mid(2)) {
            QCOMPARE(line.mid(emb, 3), QStringLiteral("yes"));
            QCOMPARE(line.mid(uni, 3), QStringLiteral("yes"));
        }
    }

    void headingFieldsAndInstruction()
    {
        std::vector<Word> first;
        std::copy_if(words_.begin(), words_.end(), std::back_inserter(first),
                     [](const Word& w) { return w.page == 0; });
        const QString text = Join(first);
        QVERIFY2(text.startsWith(QString::fromUtf8(tul::ui::WindowTitle)), qPrintable(text.left(80)));
        for (const char* field :
             {"Фамилия, инициалы (или код):", "Дата:", "Класс/группа:", "Возраст:", "Пол:", "Испытуемый №"})
            QVERIFY2(text.contains(QString::fromUtf8(field)), field);
        // The instruction memo's text, word for word, without the memo's line breaks.
        const QString memo = QString::fromUtf8(tul::ui::InstructionText).simplified();
        QVERIFY2(text.contains(memo), qPrintable(memo));
    }

    void itemOnItsRow_data()
    {
        QTest::addColumn<int>("item");
        for (int n = 1; n <= tul::ItemCount; ++n)
            QTest::addRow("item %d", n) << n;
    }

    void itemOnItsRow()
    {
        QFETCH(int, item);
        const std::optional<Word> number = NumberOf(item);
        QVERIFY2(number, "the item's number stands once at the left edge");
        if (item > 1) {
            const std::optional<Word> previous = NumberOf(item - 1);
            QVERIFY(previous);
            QVERIFY2(previous->page < number->page || (previous->page == number->page && previous->yMax < number->yMin),
                     "the row comes after the previous item's");
        }
        const std::vector<Word> row = RowOf(*number);
        const auto [scale, keys] = ScaleOf(row);
        QCOMPARE(Join(scale), QStringLiteral("3 2 1 0 1 2 3"));

        std::vector<Word> left, right;
        for (const Word& word : row) {
            if (word.xMax < scale.front().xMin)
                left.push_back(word);
            else if (word.xMin > scale.back().xMax)
                right.push_back(word);
        }
        // The respondent reads the statements at 9 pt at least.
        for (const Word& word : left)
            QVERIFY2(word.Points() > 8.99,
                     qPrintable(QStringLiteral("«%1» at %2 pt").arg(word.text).arg(word.Points())));
        for (const Word& word : right)
            QVERIFY2(word.Points() > 8.99,
                     qPrintable(QStringLiteral("«%1» at %2 pt").arg(word.text).arg(word.Points())));
        // Compared as text that the log shows in Cyrillic (QCOMPARE would print escapes).
        const tul::TItemPair& pair = tul::Items[item];
        const auto same = [](const QString& side, const QString& found, const QString& expected) {
            return found == expected
                       ? QByteArray()
                       : QStringLiteral("%1 of the scale: «%2», expected «%3»").arg(side, found, expected).toUtf8();
        };
        const QByteArray leftError =
            same(QStringLiteral("left"), Join(left), tul::ui::FromWindows1251(pair.Left.view()));
        QVERIFY2(leftError.isEmpty(), leftError.constData());
        const QByteArray rightError =
            same(QStringLiteral("right"), Join(right), tul::ui::FromWindows1251(pair.Right.view()));
        QVERIFY2(rightError.isEmpty(), rightError.constData());
    }

    // Under each digit of every row, small, the key that keys it: 1 under the left «3» to 7 under
    // the right «3», each centred under its digit, so that the operator keys what is printed.
    void keysUnderEachDigit_data() { itemOnItsRow_data(); }

    void keysUnderEachDigit()
    {
        QFETCH(int, item);
        const std::optional<Word> number = NumberOf(item);
        QVERIFY(number);
        const auto [digits, keys] = ScaleOf(RowOf(*number));
        QCOMPARE(Join(digits), QStringLiteral("3 2 1 0 1 2 3"));
        QCOMPARE(Join(keys), QStringLiteral("1 2 3 4 5 6 7"));
        for (std::size_t i = 0; i < 7; ++i) {
            const QByteArray where = QStringLiteral("key %1 of item %2").arg(i + 1).arg(item).toUtf8();
            QVERIFY2(std::abs(keys[i].Centre() - digits[i].Centre()) < 1.5, where + " is not centred under its digit");
            QVERIFY2(keys[i].yMin > digits[i].yMin + 0.5 * (digits[i].yMax - digits[i].yMin),
                     where + " is not below it");
            QVERIFY2(keys[i].yMin < digits[i].yMax + 3, where + " stands apart from its digit");
        }
        // Circles easy to hit: the digits stand at least 5 mm apart.
        for (std::size_t i = 1; i < 7; ++i)
            QVERIFY(digits[i].Centre() - digits[i - 1].Centre() > 5 * 72 / 25.4);
    }

    // A respondent's sheet is one page: all twenty items and the six score lines on the first.
    void itemsAndScoresOnTheFirstPage()
    {
        for (int item = 1; item <= tul::ItemCount; ++item) {
            const std::optional<Word> number = NumberOf(item);
            QVERIFY(number);
            QVERIFY2(number->page == 0,
                     qPrintable(QStringLiteral("item %1 is on page %2").arg(item).arg(number->page + 1)));
        }
        std::vector<Word> first;
        std::copy_if(words_.begin(), words_.end(), std::back_inserter(first),
                     [](const Word& w) { return w.page == 0; });
        const QString text = Join(first);
        const qsizetype scores = text.indexOf(QStringLiteral("Баллы (записывает психолог)"));
        QVERIFY2(scores >= 0, "the score lines are on the first page");
        for (const char* caption :
             {"Осмысленность жизни", "Цели", "Процесс", "Результат", "Локус-контроль - Я", "Локус-контроль - жизнь"})
            QVERIFY2(text.indexOf(QString::fromUtf8(caption), scores) > scores, caption);
    }

    // The operator's note: keys printed under the digits, the table of digits and keys, how to
    // key a missing or doubly circled answer, and double entry.
    void operatorNoteTellsTheKeys()
    {
        // The note stands on a page of its own where it does not fit below the scores.
        const auto title = std::find_if(words_.begin(), words_.end(),
                                        [](const Word& w) { return w.text == QStringLiteral("оператора:"); });
        QVERIFY(title != words_.end());
        std::vector<Word> page;
        std::copy_if(words_.begin(), words_.end(), std::back_inserter(page),
                     [&](const Word& w) { return w.page == title->page; });
        const QString text = Join(page);
        const qsizetype note = text.indexOf(QStringLiteral("Для оператора: ввод бланка в программу"));
        QVERIFY(note >= 0);
        const QString rest = text.mid(note);
        QVERIFY(rest.contains(QStringLiteral("Под каждой цифрой шкалы мелко напечатана её клавиша")));
        QVERIFY(rest.contains(QStringLiteral("Обведено на бланке: 3 2 1 0 1 2 3")));
        QVERIFY(rest.contains(QStringLiteral("Клавиша: 1 2 3 4 5 6 7")));
        QVERIFY(rest.contains(QStringLiteral("клавиша 0 или Delete вводит «нет ответа»")));
        QVERIFY(rest.contains(QStringLiteral("Двойной ввод («Тест» → «Двойной ввод»): каждый бланк вводится дважды")));
        QVERIFY(rest.contains(QStringLiteral("Баллы появляются после этого.")));
    }
};

QTEST_GUILESS_MAIN(TestAnswerSheet)
#include "tst_answer_sheet.moc"
