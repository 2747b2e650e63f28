// Writes the printable answer sheet, answer-sheet.pdf: A4 portrait, the program's title, lines for
// the respondent's name or code, the date and the respondent's number, the instruction of the
// on-screen mode, the twenty items in the order the program keys them, each with the scale
// 3 2 1 0 1 2 3 to circle between its two statements, and a note for the operator who keys the
// sheet in. Every statement comes from the program's own content table, decoded as the item
// screens decode it, so that a sheet and the keying order cannot differ.
//
// Usage: tul_answer_sheet OUTPUT.pdf
//
// The faces are Liberation Sans (fonts-liberation2); the writer embeds the glyphs it uses, so the
// sheet prints and searches the same everywhere. It fails, writing nothing, where the face is
// missing or the items would not fit on two pages.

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
constexpr double MarginMm = 16.0;
constexpr double TopMm = 14.0;
constexpr double BottomMm = 12.0;

constexpr double NumberColumnMm = 9.0;
constexpr double LeftColumnMm = 62.0;
constexpr double ScaleCellMm = 6.8;
constexpr double ScaleColumnMm = 7 * ScaleCellMm;
constexpr double RightColumnMm = PageWidthMm - 2 * MarginMm - NumberColumnMm - LeftColumnMm - ScaleColumnMm;
constexpr double CellPaddingMm = 1.6;  // above and below a row's text
constexpr double TextInsetMm = 2.0;    // between a statement and its column's edges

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
        OperatorNote();
        ScoresBox();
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

    void HorizontalRule(double y, double weightMm, const QColor& colour)
    {
        painter_.setPen(QPen(colour, Units(weightMm)));
        painter_.drawLine(QPointF(left_, y), QPointF(right_, y));
    }

    void NewPage()
    {
        Footer();
        writer_.newPage();
        ++page_;
        y_ = Units(TopMm);
        // A page of its own still names its sheet: the name or code goes here too.
        const QFont font = Font(9);
        const double h = Text(ContinuationTitle(), font, QRectF(left_, y_, right_ - left_, Units(8)),
                              Qt::AlignLeft | Qt::AlignTop, Muted);
        FieldLine(NameLabel(), right_, y_ + h + Units(2));
        y_ += h + Units(2) + Units(9);
        TableHeader();
    }

    void Footer()
    {
        const QFont font = Font(8);
        const double y = bottom_ - Units(4);
        HorizontalRule(y - Units(1), 0.15, Rule);
        Text(FooterText(page_, pages_), font, QRectF(left_, y, right_ - left_, Units(4)), Qt::AlignLeft | Qt::AlignTop,
             Muted);
    }

    // --- the parts of the sheet, top to bottom
    void Header()
    {
        y_ = Units(TopMm);
        const double h = Text(QString::fromUtf8(tul::ui::WindowTitle), Font(18, true),
                              QRectF(left_, y_, right_ - left_, Units(12)), Qt::AlignLeft | Qt::AlignTop);
        Text(SheetName(), Font(12), QRectF(left_, y_, right_ - left_, h), Qt::AlignRight | Qt::AlignBottom, Muted);
        y_ += h + Units(1.5);
        HorizontalRule(y_, 0.5, Ink);
        y_ += Units(7);
    }

    // A caption with a line to write on after it, to the given right edge; returns its right end.
    void FieldLine(const QString& caption, double lineRight, double y, double captionLeft = -1)
    {
        const QFont font = Font(10.5);
        painter_.setFont(font);
        const double x = captionLeft < 0 ? left_ : captionLeft;
        const QRectF used =
            painter_.boundingRect(QRectF(x, y, right_ - x, Units(8)), Qt::AlignLeft | Qt::AlignTop, caption);
        Text(caption, font, QRectF(x, y, right_ - x, Units(8)), Qt::AlignLeft | Qt::AlignTop);
        painter_.setPen(QPen(Ink, Units(0.25)));
        const double baseline = y + QFontMetricsF(font, &writer_).ascent() + Units(0.8);
        painter_.drawLine(QPointF(used.right() + Units(2), baseline), QPointF(lineRight, baseline));
    }

    void Fields()
    {
        FieldLine(NameLabel(), right_, y_);
        y_ += Units(10);
        const double middle = left_ + (right_ - left_) * 0.5;
        FieldLine(DateLabel(), middle - Units(8), y_);
        FieldLine(NumberLabel(), right_, y_, middle);
        y_ += Units(12);
    }

    void Instruction()
    {
        const InstructionParts text = InstructionFromMemo(QString::fromUtf8(tul::ui::InstructionText));
        const double width = right_ - left_;
        y_ += Text(text.heading, Font(11, true), QRectF(left_, y_, width, Units(10)), Qt::AlignLeft | Qt::AlignTop);
        y_ += Units(1.2);
        const QFont body = Font(10.5);
        const int flags = Qt::AlignLeft | Qt::AlignTop;
        y_ += Text(text.body, body, QRectF(left_, y_, width, TextHeight(text.body, body, width, flags)), flags);
        y_ += Units(1.5);
        y_ += Text(PaperHint(), body, QRectF(left_, y_, width, TextHeight(PaperHint(), body, width, flags)), flags);
        y_ += Units(6);
    }

    double ScaleLeft() const { return left_ + Units(NumberColumnMm + LeftColumnMm); }
    double ScaleRight() const { return ScaleLeft() + Units(ScaleColumnMm); }

    void TableHeader()
    {
        const QFont font = Font(8.5, true);
        const double h = Units(6);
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
        const QFont statement = Font(9.5);
        const QFont digit = Font(12, true);
        const int flags = Qt::AlignHCenter | Qt::AlignTop;
        const double leftWidth = Units(LeftColumnMm - 2 * TextInsetMm);
        const double rightWidth = Units(RightColumnMm - 2 * TextInsetMm);
        const double textHeight =
            std::max({TextHeight(left, statement, leftWidth, flags), TextHeight(right, statement, rightWidth, flags),
                      QFontMetricsF(digit, &writer_).height()});
        const double height = textHeight + 2 * Units(CellPaddingMm);
        if (y_ + height > bottom_ - Units(8))
            NewPage();

        if (n % 2 == 0)
            painter_.fillRect(QRectF(left_, y_, right_ - left_, height), Shade);
        const double top = y_ + Units(CellPaddingMm);
        Text(QStringLiteral("%1.").arg(n), Font(10, true),
             QRectF(left_ + Units(1), top, Units(NumberColumnMm - 1), textHeight), Qt::AlignLeft | Qt::AlignTop);
        Text(left, statement, QRectF(left_ + Units(NumberColumnMm + TextInsetMm), top, leftWidth, textHeight), flags);
        Text(right, statement, QRectF(ScaleRight() + Units(TextInsetMm), top, rightWidth, textHeight), flags);
        // The digits sit level with the statements' first line.
        const double firstLine = QFontMetricsF(statement, &writer_).height();
        const double digitTop = top + (firstLine - QFontMetricsF(digit, &writer_).height()) / 2;
        for (int position = 0; position < 7; ++position) {
            const QRectF cell(ScaleLeft() + position * Units(ScaleCellMm), digitTop, Units(ScaleCellMm),
                              QFontMetricsF(digit, &writer_).height());
            Text(QString::number(ScaleDigit(position)), digit, cell, Qt::AlignHCenter | Qt::AlignTop,
                 position == 3 ? Muted : Ink);
        }
        y_ += height;
        HorizontalRule(y_, 0.15, Rule);
    }

    void OperatorNote()
    {
        const OperatorNoteText note = OperatorNoteContent();
        const double width = right_ - left_;
        const double pad = Units(3);
        const QFont titleFont = Font(10, true);
        const QFont body = Font(9);
        const QFont digit = Font(10, true);
        const int flags = Qt::AlignLeft | Qt::AlignTop;
        const double inner = width - 2 * pad;
        const double rowHeight = QFontMetricsF(digit, &writer_).height() + Units(1);
        const double height = pad + TextHeight(note.title, titleFont, inner, flags) + Units(1.5) +
                              TextHeight(note.keying, body, inner, flags) + Units(2) + 2 * rowHeight + Units(2) +
                              TextHeight(note.correcting, body, inner, flags) + pad;
        y_ += Units(6);
        if (y_ + height > bottom_ - Units(8))
            NewPage();

        painter_.setPen(QPen(Ink, Units(0.3)));
        painter_.setBrush(Qt::NoBrush);
        painter_.drawRect(QRectF(left_, y_, width, height));
        double y = y_ + pad;
        y += Text(note.title, titleFont, QRectF(left_ + pad, y, inner, Units(10)), flags);
        y += Units(1.5);
        y += Text(note.keying, body, QRectF(left_ + pad, y, inner, TextHeight(note.keying, body, inner, flags)), flags);
        y += Units(2);
        // Circled digit, button and key, each under the sheet's own scale column.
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
        y += Units(2);
        Text(note.correcting, body, QRectF(left_ + pad, y, inner, TextHeight(note.correcting, body, inner, flags)),
             flags);
        y_ += height;
    }

    // Lines for the six scores, which the program only shows: the psychologist writes them here.
    void ScoresBox()
    {
        const QString title = ScoresTitle();
        const QStringList captions = ScoreCaptions();
        const QFont titleFont = Font(10, true);
        const double width = right_ - left_;
        const double pad = Units(3);
        const double line = Units(9);
        const int rows = static_cast<int>((captions.size() + 1) / 2);
        const double height = pad + TextHeight(title, titleFont, width, Qt::AlignLeft) + Units(3) + rows * line + pad;
        y_ += Units(6);
        if (y_ + height > bottom_ - Units(8))
            NewPage();
        painter_.setPen(QPen(Ink, Units(0.3)));
        painter_.setBrush(Qt::NoBrush);
        painter_.drawRect(QRectF(left_, y_, width, height));
        double y = y_ + pad;
        y += Text(title, titleFont, QRectF(left_ + pad, y, width - 2 * pad, Units(10)), Qt::AlignLeft | Qt::AlignTop);
        y += Units(3);
        const double column = (width - 2 * pad) / 2;
        for (int i = 0; i < captions.size(); ++i) {
            const int columnIndex = i / rows;  // first the left column, top to bottom, then the right
            const double x = left_ + pad + columnIndex * column;
            const double lineRight = x + column - Units(6);
            FieldLine(captions[i], lineRight, y + (i % rows) * line, x);
        }
        y_ += height;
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
