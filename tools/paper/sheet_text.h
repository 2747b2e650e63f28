#pragma once

// The answer sheet's own words, apart from the statements and the instruction, which come from
// the program itself.

#include <QString>
#include <QStringList>

namespace tul::paper {

inline QString SheetName() { return QStringLiteral("Бланк ответов"); }
inline QString SheetTitle() { return QStringLiteral("Тест тулографии: бланк ответов"); }
inline QString ContinuationTitle() { return QStringLiteral("Тест тулографии: бланк ответов (продолжение)"); }
inline QString FooterText(int page, int pages)
{
    return QStringLiteral("Тест тулографии: бланк ответов, с. %1 из %2").arg(page).arg(pages);
}

inline QString NameLabel() { return QStringLiteral("Фамилия, инициалы (или код):"); }
inline QString DateLabel() { return QStringLiteral("Дата:"); }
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
    QString title, keying, circledCaption, keyCaption, correcting;
};

inline OperatorNoteText OperatorNoteContent()
{
    return {
        QStringLiteral("Для оператора: ввод бланка в программу"),
        QStringLiteral("Меню «Тест» → «Ввод с бланков». Строки вводятся по порядку, с 1 по 20: «Утверждение № n» "
                       "на экране — строка n бланка. Обведённой цифре отвечает кнопка на том же месте шкалы: семь "
                       "кнопок окна стоят в том же порядке, что и цифры строки, от левой «3» до правой «3». Вместо "
                       "кнопок можно нажимать клавиши 1–7 (в верхнем ряду или на цифровой клавиатуре):"),
        QStringLiteral("Обведено на бланке, кнопка в окне:"),
        QStringLiteral("Клавиша:"),
        QStringLiteral("Backspace возвращает на одно утверждение назад: следующее нажатие вводит его ответ заново. "
                       "После двадцатого ответа программа сразу показывает баллы; «Следующий испытуемый» начинает "
                       "новый бланк."),
    };
}

inline QString ScoresTitle() { return QStringLiteral("Баллы (записывает психолог)"); }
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

inline InstructionParts InstructionFromMemo(const QString& memo)
{
    const QStringList lines = memo.split(QLatin1Char('\n'));
    InstructionParts out;
    out.heading = lines.value(0).trimmed();
    out.body = lines.mid(1).join(QLatin1Char(' ')).simplified();
    return out;
}

}  // namespace tul::paper
