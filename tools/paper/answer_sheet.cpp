// Writes the printable answer sheet, answer-sheet.pdf: on one A4 page, portrait, the program's
// title, lines for the respondent's name or code, the date, class or group, age, sex and number,
// the instruction of the on-screen mode, the twenty items in the order the program keys them,
// each with the scale 3 2 1 0 1 2 3 to circle between its two statements and under each digit,
// small, the key that keys it, and lines for the six scores; then a note for the operator who
// keys the sheet in, on the same page where it fits, else on a page of its own. Every statement
// comes from the program's own content table, decoded as the item screens decode it, so that a
// sheet and the keying order cannot differ.
//
// Usage: tul_answer_sheet OUTPUT.pdf
//
// The faces are Liberation Sans (fonts-liberation2); the writer embeds the glyphs it uses, so the
// sheet prints and searches the same everywhere. It fails, writing nothing, where the face is
// missing or the sheet would not fit on two pages.

#include "paper/sheet_text.h"
#include "questionnaire/content.h"
#include "ui/ansi.h"
#include "ui/texts.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QStringList>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace {

using namespace tul::paper;

constexpr int Resolution = 1200;  // device units per inch
constexpr double PageWidthMm = 210.0;
constexpr double PageHeightMm = 297.0;
constexpr double MarginMm = 12.0;
constexpr double TopMm = 10.0;
constexpr double BottomMm = 9.0;

constexpr double NumberColumnMm = 7.0;
constexpr double ScaleCellMm = 6.6;  // a circle drawn round a digit fits well inside
constexpr double ScaleColumnMm = 7 * ScaleCellMm;
constexpr double StatementColumnMm = (PageWidthMm - 2 * MarginMm - NumberColumnMm - ScaleColumnMm) / 2;
constexpr double LeftColumnMm = StatementColumnMm;
constexpr double RightColumnMm = StatementColumnMm;
constexpr double CellPaddingMm = 1.0;  // above and below a row's text
constexpr double TextInsetMm = 1.5;    // between a statement and its column's edges

constexpr double StatementPoints = 9.0;  // the respondent reads these: never smaller
constexpr double DigitPoints = 11.5;
constexpr double KeyPoints = 6.0;

constexpr const char* Face = "Liberation Sans";

double Units(double mm) { return mm * Resolution / 25.4; }

QFont Font(double points, bool bold = false)
{
    QFont font(QString::fromLatin1(Face));
    font.setPointSizeF(points);
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    return font;
}

const QColor Ink(0x20, 0x20, 0x20);
const QColor Muted(0x55, 0x55, 0x55);
const QColor Rule(0x99, 0x99, 0x99);
const QColor Shade(0xF0, 0xF0, 0xF0);

class SheetWriter {
public:
    SheetWriter(QPdfWriter& writer, int pages) : writer_{writer}, painter_{&writer}, pages_{pages}
    {
        if (!painter_.isActive())
            throw std::runtime_error("cannot start painting the PDF");
        painter_.setRenderHint(QPainter::TextAntialiasing);
        left_ = Units(MarginMm);
        right_ = Units(PageWidthMm - MarginMm);
        bottom_ = Units(PageHeightMm - BottomMm);
    }

    // Returns the number of pages written.
    int Write()
    {
        Header();
        Fields();
        Instruction();
        TableHeader();
        for (int n = 1; n <= tul::ItemCount; ++n)
            Row(n);
        ScoresBox();
        OperatorNote();
        Footer();
        painter_.end();
        return page_;
    }

private:
    // --- text helpers: every text starts at or right of the left margin and is measured first
    double TextHeight(const QString& text, const QFont& font, double width, int flags)
    {
        painter_.setFont(font);
        return painter_.boundingRect(QRectF(0, 0, width, 1e9), flags | Qt::TextWordWrap, text).height();
    }

    double Text(const QString& text, const QFont& font, QRectF box, int flags, const QColor& colour = Ink)
    {
        painter_.setFont(font);
        painter_.setPen(colour);
        QRectF used;
        painter_.drawText(box, flags | Qt::TextWordWrap, text, &used);
        return used.height();
    }

    double LineHeight(const QFont& font) const { return QFontMetricsF(font, &writer_).height(); }

    void HorizontalRule(double y, double weightMm, const QColor& colour)
    {
        painter_.setPen(QPen(colour, Units(weightMm)));
        painter_.drawLine(QPointF(left_, y), QPointF(right_, y));
    }

    // A page for what did not fit: rows of the sheet go on under its name or code and the
    // table's header; the operator's note stands alone, for all the sheets.
    void NewPage(bool continuesRows)
    {
        Footer();
        writer_.newPage();
        ++page_;
        y_ = Units(TopMm);
        const QFont font = Font(9);
        const double h = Text(continuesRows ? ContinuationTitle() : OperatorPageTitle(), font,
                              QRectF(left_, y_, right_ - left_, Units(8)), Qt::AlignLeft | Qt::AlignTop, Muted);
        y_ += h + Units(2);
        if (continuesRows) {
            FieldLine(NameLabel(), right_, y_);
            y_ += Units(9);
            TableHeader();
        }
    }

    void Footer()
    {
        const QFont font = Font(7.5);
        const double y = bottom_ - Units(3.5);
        HorizontalRule(y - Units(0.8), 0.15, Rule);
        Text(FooterText(page_, pages_), font, QRectF(left_, y, right_ - left_, Units(4)), Qt::AlignLeft | Qt::AlignTop,
             Muted);
    }

    double Room() const { return bottom_ - Units(5.5) - y_; }  // above the footer

    // --- the parts of the sheet, top to bottom
    void Header()
    {
        y_ = Units(TopMm);
        const double h = Text(QString::fromUtf8(tul::ui::WindowTitle), Font(15, true),
                              QRectF(left_, y_, right_ - left_, Units(10)), Qt::AlignLeft | Qt::AlignTop);
        Text(SheetName(), Font(11), QRectF(left_, y_, right_ - left_, h), Qt::AlignRight | Qt::AlignBottom, Muted);
        y_ += h + Units(1);
        HorizontalRule(y_, 0.5, Ink);
        y_ += Units(3.5);
    }

    // A caption with a line to write on after it, to the given right edge.
    void FieldLine(const QString& caption, double lineRight, double y, double captionLeft = -1)
    {
        const QFont font = Font(9.5);
        painter_.setFont(font);
        const double x = captionLeft < 0 ? left_ : captionLeft;
        const QRectF used =
            painter_.boundingRect(QRectF(x, y, right_ - x, Units(8)), Qt::AlignLeft | Qt::AlignTop, caption);
        Text(caption, font, QRectF(x, y, right_ - x, Units(8)), Qt::AlignLeft | Qt::AlignTop);
        painter_.setPen(QPen(Ink, Units(0.25)));
        const double baseline = y + QFontMetricsF(font, &writer_).ascent() + Units(0.8);
        painter_.drawLine(QPointF(used.right() + Units(1.5), baseline), QPointF(lineRight, baseline));
    }

    // Two lines: who and when, then what a school psychologist writes on every sheet.
    void Fields()
    {
        const double width = right_ - left_;
        const double gap = Units(5);
        const double dateLeft = left_ + width * 0.68;
        FieldLine(NameLabel(), dateLeft - gap, y_);
        FieldLine(DateLabel(), right_, y_, dateLeft);
        y_ += Units(7.5);
        const double ageLeft = left_ + width * 0.36;
        const double sexLeft = left_ + width * 0.54;
        FieldLine(GroupLabel(), ageLeft - gap, y_);
        FieldLine(AgeLabel(), sexLeft - gap, y_, ageLeft);
        FieldLine(SexLabel(), dateLeft - gap, y_, sexLeft);
        FieldLine(NumberLabel(), right_, y_, dateLeft);
        y_ += Units(8.5);
    }

    void Instruction()
    {
        const InstructionParts text = InstructionFromMemo(QString::fromUtf8(tul::ui::InstructionText));
        const double width = right_ - left_;
        y_ += Text(text.heading, Font(10, true), QRectF(left_, y_, width, Units(10)), Qt::AlignLeft | Qt::AlignTop);
        y_ += Units(0.6);
        const QFont body = Font(StatementPoints);
        const int flags = Qt::AlignLeft | Qt::AlignTop;
        y_ += Text(text.body, body, QRectF(left_, y_, width, TextHeight(text.body, body, width, flags)), flags);
        y_ += Units(0.8);
        y_ += Text(PaperHint(), body, QRectF(left_, y_, width, TextHeight(PaperHint(), body, width, flags)), flags);
        y_ += Units(3);
    }

    double ScaleLeft() const { return left_ + Units(NumberColumnMm + LeftColumnMm); }
    double ScaleRight() const { return ScaleLeft() + Units(ScaleColumnMm); }

    void TableHeader()
    {
        const QFont font = Font(8, true);
        const double h = Units(5);
        painter_.fillRect(QRectF(left_, y_, right_ - left_, h), QColor(0xDD, 0xDD, 0xDD));
        const int flags = Qt::AlignHCenter | Qt::AlignVCenter;
        Text(QStringLiteral("№"), font, QRectF(left_, y_, Units(NumberColumnMm), h), flags);
        Text(LeftColumnTitle(), font, QRectF(left_ + Units(NumberColumnMm), y_, Units(LeftColumnMm), h), flags);
        Text(ScaleColumnTitle(), font, QRectF(ScaleLeft(), y_, Units(ScaleColumnMm), h), flags);
        Text(RightColumnTitle(), font, QRectF(ScaleRight(), y_, Units(RightColumnMm), h), flags);
        y_ += h;
        HorizontalRule(y_, 0.35, Ink);
    }

    void Row(int n)
    {
        const tul::TItemPair& item = tul::Items[n];
        const QString left = tul::ui::FromWindows1251(item.Left.view());
        const QString right = tul::ui::FromWindows1251(item.Right.view());
        const QFont statement = Font(StatementPoints);
        const QFont digit = Font(DigitPoints, true);
        const QFont key = Font(KeyPoints);
        const int flags = Qt::AlignHCenter | Qt::AlignTop;
        const double leftWidth = Units(LeftColumnMm - 2 * TextInsetMm);
        const double rightWidth = Units(RightColumnMm - 2 * TextInsetMm);
        // The digit, and close under it the key that keys it.
        const double keyGap = -Units(0.3);
        const double scaleHeight = LineHeight(digit) + keyGap + LineHeight(key);
        const double textHeight = std::max({TextHeight(left, statement, leftWidth, flags),
                                            TextHeight(right, statement, rightWidth, flags), scaleHeight});
        const double height = textHeight + 2 * Units(CellPaddingMm);
        if (height > Room())
            NewPage(true);

        if (n % 2 == 0)
            painter_.fillRect(QRectF(left_, y_, right_ - left_, height), Shade);
        const double top = y_ + Units(CellPaddingMm);
        Text(QStringLiteral("%1.").arg(n), Font(9.5, true),
             QRectF(left_ + Units(0.8), top, Units(NumberColumnMm - 0.8), textHeight), Qt::AlignLeft | Qt::AlignTop);
        Text(left, statement, QRectF(left_ + Units(NumberColumnMm + TextInsetMm), top, leftWidth, textHeight), flags);
        Text(right, statement, QRectF(ScaleRight() + Units(TextInsetMm), top, rightWidth, textHeight), flags);
        // The scale stands in the middle of the row's height.
        const double digitTop = top + (textHeight - scaleHeight) / 2;
        for (int position = 0; position < 7; ++position) {
            const double x = ScaleLeft() + position * Units(ScaleCellMm);
            Text(QString::number(ScaleDigit(position)), digit,
                 QRectF(x, digitTop, Units(ScaleCellMm), LineHeight(digit)), Qt::AlignHCenter | Qt::AlignTop,
                 position == 3 ? Muted : Ink);
            Text(QString::number(position + 1), key,
                 QRectF(x, digitTop + LineHeight(digit) + keyGap, Units(ScaleCellMm), LineHeight(key)),
                 Qt::AlignHCenter | Qt::AlignTop, Muted);
        }
        y_ += height;
        HorizontalRule(y_, 0.15, Rule);
    }

    // Lines for the six scores, which the program only shows: the psychologist writes them here.
    void ScoresBox()
    {
        const QString title = ScoresTitle();
        const QStringList captions = ScoreCaptions();
        const QFont titleFont = Font(9.5, true);
        const double width = right_ - left_;
        const double pad = Units(2);
        const double line = Units(7);
        constexpr int Columns = 3;
        const int rows = static_cast<int>((captions.size() + Columns - 1) / Columns);
        const double height = pad + TextHeight(title, titleFont, width, Qt::AlignLeft) + Units(1.5) + rows * line + pad;
        y_ += Units(3);
        if (height > Room())
            NewPage(true);
        painter_.setPen(QPen(Ink, Units(0.3)));
        painter_.setBrush(Qt::NoBrush);
        painter_.drawRect(QRectF(left_, y_, width, height));
        double y = y_ + pad;
        y += Text(title, titleFont, QRectF(left_ + pad, y, width - 2 * pad, Units(10)), Qt::AlignLeft | Qt::AlignTop);
        y += Units(1.5);
        const double column = (width - 2 * pad) / Columns;
        for (int i = 0; i < captions.size(); ++i) {
            const int columnIndex = i / rows;  // each column top to bottom, then the next
            const double x = left_ + pad + columnIndex * column;
            FieldLine(captions[i], x + column - Units(4), y + (i % rows) * line, x);
        }
        y_ += height;
    }

    void OperatorNote()
    {
        const OperatorNoteText note = OperatorNoteContent();
        const double width = right_ - left_;
        const int flags = Qt::AlignLeft | Qt::AlignTop;
        // Small below the scores where it fits; on a page of its own, as large as the sheet's text.
        double pad = Units(2);
        QFont titleFont = Font(9, true);
        QFont body = Font(8);
        QFont digit = Font(9, true);
        double inner = width - 2 * pad;
        double rowHeight = LineHeight(digit) + Units(0.5);
        const auto height = [&] {
            return pad + TextHeight(note.title, titleFont, inner, flags) + Units(1) +
                   TextHeight(note.keying, body, inner, flags) + Units(1) + 2 * rowHeight + Units(1) +
                   TextHeight(note.noAnswer, body, inner, flags) + Units(0.6) +
                   TextHeight(note.correcting, body, inner, flags) + Units(0.6) +
                   TextHeight(note.doubleEntry, body, inner, flags) + pad;
        };
        y_ += Units(3);
        if (height() > Room()) {
            NewPage(false);
            pad = Units(3);
            titleFont = Font(11, true);
            body = Font(10);
            digit = Font(11, true);
            inner = width - 2 * pad;
            rowHeight = LineHeight(digit) + Units(1);
        }

        painter_.setPen(QPen(Ink, Units(0.3)));
        painter_.setBrush(Qt::NoBrush);
        const double boxHeight = height();
        painter_.drawRect(QRectF(left_, y_, width, boxHeight));
        double y = y_ + pad;
        const auto paragraph = [&](const QString& text, const QFont& font) {
            y += Text(text, font, QRectF(left_ + pad, y, inner, TextHeight(text, font, inner, flags)), flags);
        };
        paragraph(note.title, titleFont);
        y += Units(1);
        paragraph(note.keying, body);
        y += Units(1);
        // Circled digit and key, each under the sheet's own scale column.
        const auto mappingRow = [&](const QString& caption, auto valueOf) {
            Text(caption, body, QRectF(left_ + pad, y, ScaleLeft() - left_ - pad - Units(2), rowHeight),
                 Qt::AlignRight | Qt::AlignVCenter);
            for (int position = 0; position < 7; ++position)
                Text(valueOf(position), digit,
                     QRectF(ScaleLeft() + position * Units(ScaleCellMm), y, Units(ScaleCellMm), rowHeight),
                     Qt::AlignHCenter | Qt::AlignVCenter);
            y += rowHeight;
        };
        mappingRow(note.circledCaption, [](int position) { return QString::number(ScaleDigit(position)); });
        mappingRow(note.keyCaption, [](int position) { return QString::number(position + 1); });
        y += Units(1);
        paragraph(note.noAnswer, body);
        y += Units(0.6);
        paragraph(note.correcting, body);
        y += Units(0.6);
        paragraph(note.doubleEntry, body);
        y_ += boxHeight;
    }

    QPdfWriter& writer_;
    QPainter painter_;
    double left_ = 0, right_ = 0, bottom_ = 0, y_ = 0;
    int page_ = 1;
    int pages_;
};

// Lays the sheet out onto a PDF device; with pages 0, only to count them.
int WriteSheet(QIODevice& device, int pages)
{
    QPdfWriter writer(&device);
    writer.setResolution(Resolution);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    writer.setTitle(SheetTitle());
    writer.setCreator(QStringLiteral("tul"));
    return SheetWriter(writer, pages).Write();
}

}  // namespace

int main(int argc, char* argv[])
{
    // A build step: no display, whatever the environment says.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: tul_answer_sheet OUTPUT.pdf\n");
        return 2;
    }
    try {
        const QFontInfo info(Font(10));
        if (info.family() != QString::fromLatin1(Face))
            throw std::runtime_error(std::string("the face ") + Face + " is not installed (fonts-liberation2); found " +
                                     info.family().toStdString());

        QSaveFile file(QString::fromLocal8Bit(argv[1]));
        if (!file.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write " + file.fileName().toStdString());
        // Once to count the pages, for the footers, then for real.
        QBuffer trial;
        trial.open(QIODevice::WriteOnly);
        const int pages = WriteSheet(trial, 0);
        if (pages > 2)
            throw std::runtime_error("the sheet takes " + std::to_string(pages) + " pages, more than two");
        WriteSheet(file, pages);
        if (!file.commit())
            throw std::runtime_error("cannot write " + file.fileName().toStdString());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tul_answer_sheet: %s\n", e.what());
        return 1;
    }
    return 0;
}
