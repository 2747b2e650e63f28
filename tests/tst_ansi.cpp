// Windows-1251 text as the windows show it: the program's own decoder against the system's own
// conversion, byte by byte and for every statement, on each system the program is built for.

#include "printable1251.h"
#include "questionnaire/content.h"
#include "questionnaire/short_string.h"
#include "system.h"
#include "ui/ansi.h"

#include <QTest>

#include <string_view>

using tul::testsupport::SystemWindows1251;
using tul::ui::FromWindows1251;

namespace {

// Lists the UTF-16 code units of a text, so that a failure message can tell apart characters that
// look alike or don't print. "А" followed by a NUL comes out as "U+0410 U+0000".
QString Hex(const QString& text)
{
    QStringList units;
    for (const QChar c : text)
        units << QStringLiteral("U+%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    return units.join(' ');
}

}  // namespace

// Qt Test runs the private slots in the order declared. A slot ending in _data isn't a test: it
// fills the rows for the slot of the same name without the suffix, which then runs once per row.
class tst_Ansi : public QObject {
    Q_OBJECT

private slots:
    void everyAssignedByteDecodesAsTheSystemDecodesIt();
    void theUnassignedByteShowsAsTheReplacementCharacter();
    void lengthIsKeptWithNulBytesAndAtTheEnds_data();
    void lengthIsKeptWithNulBytesAndAtTheEnds();
    void statementsDecodeAsTheSystemDecodesThem_data();
    void statementsDecodeAsTheSystemDecodesThem();
    void statementsReadAsWritten();
    void everyPrintableCharacterComesBack();
};

void tst_Ansi::everyAssignedByteDecodesAsTheSystemDecodesIt()
{
    int compared = 0;
    // The counter is an int because a char could never pass 0xFF, and the loop would not end.
    for (int value = 0; value <= 0xFF; ++value) {
        if (value == 0x98)
            continue;  // unassigned: the systems differ, and no statement can hold it
        const char byte = static_cast<char>(value);
        // Starts as true, so a conversion that never reports success fails the check below.
        bool error = true;
        const QString expected = SystemWindows1251(QByteArrayView(&byte, 1), &error);
        QVERIFY2(!error, qPrintable(QStringLiteral("the system cannot convert byte 0x%1").arg(value, 2, 16)));
        // The explicit length of 1 makes byte 0 a real input; read as a C string it would be
        // empty.
        const QString shown = FromWindows1251(std::string_view(&byte, 1));
        QVERIFY2(shown == expected, qPrintable(QStringLiteral("byte 0x%1: %2, the system says %3")
                                                   .arg(value, 2, 16, QLatin1Char('0'))
                                                   .arg(Hex(shown), Hex(expected))));
        ++compared;
    }
    // 256 byte values less the skipped 0x98. The count fails if the loop is ever made to skip
    // more.
    QCOMPARE(compared, 255);
}

void tst_Ansi::theUnassignedByteShowsAsTheReplacementCharacter()
{
    QCOMPARE(FromWindows1251("\x98"), QString(QChar::ReplacementCharacter));
}

void tst_Ansi::lengthIsKeptWithNulBytesAndAtTheEnds_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addRow("nothing is nothing") << QByteArray() << QString();
    // The length is given because QByteArray would otherwise stop at the NUL and hold nothing.
    QTest::addRow("a NUL byte is a NUL character") << QByteArray("\0", 1) << QString(QChar(0));
    // Four bytes, C0 00 FF 00, must give four characters, the trailing NUL included.
    QTest::addRow("NUL bytes inside the text are kept")
        << QByteArray("\xC0\0\xFF\0", 4) << QString::fromUtf8(u8"А") + QChar(0) + QString::fromUtf8(u8"я") + QChar(0);
    QTest::addRow("the first and last bytes of the page") << QByteArray("\x01\xFF") << QString::fromUtf8(u8"\x01я");
}

void tst_Ansi::lengthIsKeptWithNulBytesAndAtTheEnds()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    // The view takes its length from the array, so the NUL bytes of the rows above reach the
    // decoder.
    QCOMPARE(FromWindows1251(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))), text);
}

void tst_Ansi::statementsDecodeAsTheSystemDecodesThem_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<bool>("left");
    // Items are numbered from 1, so index 0 is left out here and in the loop of
    // statementsReadAsWritten.
    for (int item = 1; item <= tul::ItemCount; ++item) {
        QTest::addRow("item %d left", item) << item << true;
        QTest::addRow("item %d right", item) << item << false;
    }
}

void tst_Ansi::statementsDecodeAsTheSystemDecodesThem()
{
    QFETCH(int, item);
    QFETCH(bool, left);
    const std::string_view bytes = left ? tul::Items[item].Left.view() : tul::Items[item].Right.view();
    bool error = true;
    const QString expected =
        SystemWindows1251(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())), &error);
    QVERIFY(!error);
    // Two empty texts would compare equal, so a blank statement has to be caught before the
    // comparison.
    QVERIFY(!expected.isEmpty());
    QCOMPARE(FromWindows1251(bytes), expected);
}

// Whatever codecs the system has: the statements on screen as they were written.
void tst_Ansi::statementsReadAsWritten()
{
    QCOMPARE(FromWindows1251(tul::Items[1].Left.view()), QString::fromUtf8(u8"Чаще всего я чувствую скуку и вялость."));
    QCOMPARE(FromWindows1251(tul::Items[20].Right.view()),
             QString::fromUtf8(u8"Повседневные дела доставляют мне одни хлопоты и огорчения."));
    // Outside the Cyrillic block: "ё" and the dash.
    QCOMPARE(FromWindows1251(tul::Items[15].Right.view()),
             QString::fromUtf8(u8"Целеустремлённость — черта, которой мне недостаёт."));
    // Each byte becomes one UTF-16 unit, so the decoded size must equal the stored length; a
    // dropped or doubled character shows here.
    for (int item = 1; item <= tul::ItemCount; ++item)
        for (const auto* statement : {&tul::Items[item].Left, &tul::Items[item].Right})
            QCOMPARE(FromWindows1251(statement->view()).size(), qsizetype{statement->length});
}

void tst_Ansi::everyPrintableCharacterComesBack()
{
    // The same macro supplies the stored bytes and the expected text, so the two can't drift
    // apart.
    constexpr tul::ShortString<255> all{TUL_ALL_PRINTABLE_1251};
    QCOMPARE(FromWindows1251(all.view()), QString::fromUtf8(TUL_ALL_PRINTABLE_1251));
}

// No application object is created: these tests use neither windows nor an event loop.
QTEST_APPLESS_MAIN(tst_Ansi)
#include "tst_ansi.moc"
