/*
 * Supplies the fixed Russian wording for the sheet as functions that build a fresh string on each
 * call, plus two small transformations: scale position to printed digit, and instruction memo to
 * heading and body. Nothing here holds state or measures text. The sheet writer asks for each
 * string as it draws, and wraps or sizes boxes around what it gets, so longer wording moves the
 * layout and can push the sheet past its two-page limit.
 */
#pragma once

// The answer sheet's own words, apart from the statements and the instruction, which come from
// the program itself.

#include <QString>
#include <QStringList>

namespace tul::paper {

inline QString SheetName() { return QStringLiteral("Бланк ответов"); }
inline QString SheetTitle() { return QStringLiteral("Тест тулографии: бланк ответов"); }
inline QString ContinuationTitle() { return QStringLiteral("Тест тулографии: бланк ответов (продолжение)"); }
// Heads a page that holds the note alone. With at most two pages allowed, that page can only be
// the second, so the advice to print just the first leaves no rows out.
inline QString OperatorPageTitle()
{
    return QStringLiteral("Тест тулографии: памятка оператора. Для испытуемых печатайте только первую страницу.");
}
// The counting pass gives pages as 0 and its output is discarded; the final pass has the real
// total, so page 1 of 2 ends in "1 из 2".
inline QString FooterText(int page, int pages)
{
    return QStringLiteral("Тест тулографии: бланк ответов, с. %1 из %2").arg(page).arg(pages);
}

inline QString NameLabel() { return QStringLiteral("Фамилия, инициалы (или код):"); }
inline QString DateLabel() { return QStringLiteral("Дата:"); }
inline QString GroupLabel() { return QStringLiteral("Класс/группа:"); }
inline QString AgeLabel() { return QStringLiteral("Возраст:"); }
inline QString SexLabel() { return QStringLiteral("Пол:"); }
inline QString NumberLabel() { return QStringLiteral("Испытуемый №"); }

inline QString PaperHint()
{
    return QStringLiteral("На бланке обведите в каждой из двадцати строк одну цифру: 3, 2 или 1 на стороне "
                          "утверждения, которое вы выбрали, или 0 посередине.");
}

inline QString LeftColumnTitle() { return QStringLiteral("Утверждение слева"); }
inline QString ScaleColumnTitle() { return QStringLiteral("Обведите цифру"); }
inline QString RightColumnTitle() { return QStringLiteral("Утверждение справа"); }

// The digit printed at a scale position, 0 (leftmost) to 6: 3 2 1 0 1 2 3, as on the item screen.
constexpr int ScaleDigit(int position) { return position < 3 ? 3 - position : position - 3; }

struct OperatorNoteText {
    QString title, keying, circledCaption, keyCaption, noAnswer, correcting, doubleEntry;
};

// The strings fill the struct by position, and all are of one type, so a swapped pair would still
// compile. The keying text ends in a colon because the two rows of digits and keys are drawn right
// after it.
inline OperatorNoteText OperatorNoteContent()
{
    return {
        QStringLiteral("Для оператора: ввод бланка в программу"),
        QStringLiteral("Меню «Тест» → «Ввод с бланков». Строки вводятся по порядку, с 1 по 20: «Утверждение № n» "
                       "на экране — строка n бланка. Под каждой цифрой шкалы мелко напечатана её клавиша: нажмите "
                       "клавишу, напечатанную под обведённой цифрой (в верхнем ряду или на цифровой клавиатуре), "
                       "или кнопку окна на том же месте шкалы:"),
        QStringLiteral("Обведено на бланке:"),
        QStringLiteral("Клавиша:"),
        QStringLiteral("Ответа нет или обведено больше одной цифры: клавиша 0 или Delete вводит «нет ответа»."),
        QStringLiteral("Backspace возвращает на одно утверждение назад, и следующее нажатие вводит его ответ заново; "
                       "на экране результатов Backspace возвращает к двадцатому утверждению. «Следующий испытуемый» "
                       "начинает новый бланк."),
        QStringLiteral(
            "Двойной ввод («Тест» → «Двойной ввод»): каждый бланк вводится дважды подряд, второй раз снова с "
            "первой строки. Где вводы разошлись, программа показывает строку и оба ответа: введите ответ, "
            "обведённый в бланке (Backspace — к предыдущему расхождению). Баллы появляются после этого."),
    };
}

inline QString ScoresTitle() { return QStringLiteral("Баллы (записывает психолог)"); }
// The box fills its three columns top to bottom: six captions make two rows, so the first two
// share the left column.
inline QStringList ScoreCaptions()
{
    return {QStringLiteral("Осмысленность жизни"),
            QStringLiteral("Цели"),
            QStringLiteral("Процесс"),
            QStringLiteral("Результат"),
            QStringLiteral("Локус-контроль - Я"),
            QStringLiteral("Локус-контроль - жизнь")};
}

// The memo's text as paragraphs: its first line is the heading; the lines after the blank one are
// one paragraph that the memo breaks where its width ends.
struct InstructionParts {
    QString heading, body;
};

// Joining with spaces and then simplifying drops the blank line and any indentation: "A\n\nb c\n
// d" gives heading "A" and body "b c d". A memo of one line gives an empty body.
inline InstructionParts InstructionFromMemo(const QString& memo)
{
    const QStringList lines = memo.split(QLatin1Char('\n'));
    InstructionParts out;
    out.heading = lines.value(0).trimmed();
    out.body = lines.mid(1).join(QLatin1Char(' ')).simplified();
    return out;
}

}  // namespace tul::paper
