// Folder names of every kind through the error box, as a name on a shared drive or a stick can
// be: markup, lengths up to past the longest path the system names in one go, direction marks,
// control characters, bytes that are no UTF-8, emoji, combining marks. For each, the box shows
// the folder's path as it is, as plain text, all of it, with the words after it readable and in
// their own direction, and nothing in it can be clicked open. And a working folder removed while
// the program runs: made again, the retry scores the sheet; still gone, the box says so.

#include "platform/application.h"
#include "system.h"
#include "text/workfolder.h"
#include "ui/failure.h"
#include "uifixtures.h"
#include "workdir.h"

#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QUrl>

using namespace tul;
using namespace tul::testsupport;

class tst_FolderNames : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void nameThroughTheBox_data();
    void nameThroughTheBox();
    void removedFolderMadeAgainScoresTheSheet_data();
    void removedFolderMadeAgainScoresTheSheet();
};

namespace {

const QChar Separator = QDir::separator();

// Every address a click could open is caught here instead of by the desktop.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

// The path as a reader sees it in the box: every control character as the sign of one that
// cannot be shown, and the direction marks left out (they are there, but show nothing).
QString AsSeen(const QString& path)
{
    QString seen;
    for (const QChar c : path) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            seen += QChar(QChar::ReplacementCharacter);
        else if (c.unicode() < 0x2066 || c.unicode() > 0x2069)
            seen += c;
    }
    return seen;
}

// The text as it reads: without the marks that say where a line may break (a no-break space
// reads as a space) and that isolate the path's direction.
QString WithoutMarks(QString text)
{
    text.remove(QChar(0x2060)).remove(QChar(0x200B)).replace(QChar(0x00A0), u' ');
    for (char16_t mark = 0x2066; mark <= 0x2069; ++mark)
        text.remove(QChar(mark));
    return text;
}

// What the box showed, read while it was up.
struct BoxAsShown {
    bool up = false;
    QString message;
    Qt::TextFormat messageFormat = Qt::AutoText;
    Qt::TextFormat lineFormat = Qt::AutoText;
    bool opensLinks = true;
    QString shown;   // the line's label's text, marks and all
    QString spoken;  // what a screen reader is given for the label
    int lineWidth = 0;
    QFont font;
    QRect frame;
    QRect screen;
    bool labelHoldsItsLines = false;
    int needed = 0;
    int linksActivated = 0;
};

// Inspects the box while it is up: every line of the line's label clicked along its length, as a
// person would try to follow a link, then OK.
BoxAsShown ReadAndClose(QMessageBox& box)
{
    BoxAsShown seen;
    seen.up = true;
    auto* message = box.findChild<QLabel*>("qt_msgbox_label");
    auto* label = box.findChild<QLabel*>("qt_msgbox_informativelabel");
    if (!message || !label)
        return seen;
    seen.message = message->text();
    seen.messageFormat = message->textFormat();
    seen.lineFormat = label->textFormat();
    seen.opensLinks = label->openExternalLinks() || message->openExternalLinks();
    seen.shown = label->text();
    seen.spoken = label->accessibleName();
    seen.lineWidth = label->contentsRect().width();
    seen.font = label->font();
    seen.frame = box.frameGeometry();
    seen.screen = box.screen()->availableGeometry();
    const QRect needed = label->fontMetrics().boundingRect(label->contentsRect(), Qt::TextWordWrap, label->text());
    seen.needed = needed.width();
    seen.labelHoldsItsLines =
        needed.width() <= label->contentsRect().width() && needed.height() <= label->contentsRect().height();
    if (const QString shots = qEnvironmentVariable("TUL_SHOTS_DIR"); !shots.isEmpty())
        box.grab().save(shots + '/' + QString(QTest::currentDataTag()).replace(u' ', u'-') + ".png");
    QSignalSpy lineLinks(label, &QLabel::linkActivated);
    QSignalSpy messageLinks(message, &QLabel::linkActivated);
    const int step = std::max(4, label->fontMetrics().averageCharWidth());
    for (int y = label->fontMetrics().height() / 2; y < label->height(); y += label->fontMetrics().height())
        for (int x = 1; x < label->width(); x += step)
            QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
    for (int x = 1; x < message->width(); x += step)
        QTest::mouseClick(message, Qt::LeftButton, Qt::NoModifier, QPoint(x, message->height() / 2));
    seen.linksActivated = static_cast<int>(lineLinks.count() + messageLinks.count());
    box.button(QMessageBox::Ok)->click();
    return seen;
}

// Keys a sheet whose report step fails, and reads the one box it brings up.
BoxAsShown KeyASheetAndReadTheBox(ui::TtulForm& form)
{
    BoxAsShown seen;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box && box->isVisible() && !seen.up)
            seen = ReadAndClose(*box);
    });
    poll.start();
    if (!Choose(form.blank) || !PressAnswerButtons(form, Sheet("44444444444444444444")))
        return {};
    return seen;
}

// Where each line of the label's text ends, as the label lays it out.
QList<qsizetype> LineEnds(const BoxAsShown& box)
{
    QList<qsizetype> ends;
    QTextLayout layout(box.shown, box.font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(box.lineWidth);
        ends << line.textStart() + line.textLength();
    }
    layout.endLayout();
    return ends;
}

// Whether the characters from `from` on, `count` of them that are not marks, go from left to
// right, each on its line, as the label draws them.
bool ReadsLeftToRight(const BoxAsShown& box, qsizetype from, int count)
{
    QTextLayout layout(box.shown, box.font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
        line.setLineWidth(box.lineWidth);
    layout.endLayout();
    int lastLine = -1;
    qreal lastX = 0;
    for (qsizetype i = from; i < box.shown.size() && count > 0; ++i) {
        if (box.shown[i] == QChar(0x2060) || box.shown[i] == QChar(0x200B) || box.shown[i] == u' ')
            continue;
        const QTextLine line = layout.lineForTextPosition(static_cast<int>(i));
        const qreal x = line.cursorToX(static_cast<int>(i));
        if (line.lineNumber() == lastLine && x <= lastX)
            return false;
        lastLine = line.lineNumber();
        lastX = x;
        --count;
    }
    return true;
}

}  // namespace

void tst_FolderNames::initTestCase()
{
    // A click that opened anything would go to the desktop; here it is caught.
    static OpenedUrls urls;
    for (const char* scheme : {"file", "http", "https", "ftp", "mailto", "data", "smb"})
        QDesktopServices::setUrlHandler(scheme, &urls, "open");
    setProperty("urls", QVariant::fromValue(static_cast<QObject*>(&urls)));
}

void tst_FolderNames::nameThroughTheBox_data()
{
    QTest::addColumn<QList<QByteArray>>("names");  // the folders, one inside the other
    const auto row = [](const char* name, const QList<QByteArray>& names) { QTest::newRow(name) << names; };
    row("bold markup", {"<b>жирный"});
    row("an image", {"<img src=x.png width=400 height=400>картинка"});
    row("a link to a folder of the system", {"<a href=\"file:", "etc\">ссылка<", "a> после"});
    row("an entity", {"&lt;b&gt;не тег&amp;"});
    row("a comment", {"<!-- скрыто"});
    row("a style", {"<style>*{color:red}<", "style>красный"});
    row("one letter", {"а"});
    row("a name of 92 letters", {QString("Результаты психологического тестирования сотрудников отдела продаж и "
                                         "маркетинга за первое полугодие 2026")
                                     .left(92)
                                     .toUtf8()});
    row("the realistic name of 105 letters", {"Результаты психологического тестирования сотрудников отдела продаж и "
                                              "маркетинга за первое полугодие 2026"});
    row("names with spaces", {"Анна Петрова", "Мои тесты", "a b c d e f g h i j k l m n o p q r s t u v w x y z"});
    // A font draws some pairs of letters closer together than their widths; the marks that keep a
    // path whole come between them, and the path is wider shown than it is written.
    row("letters a font draws closer", {"Анна Петрова", "AVATAR To Ta Te Yo LT WAVY AWAY Тауэр ГУТА"});
    row("the longest name, 255 bytes", {QByteArray(127, 'x') + QByteArray("Ё") + QByteArray(126, 'y')});
    row("a name of 254 letters wider than any line", {QString(127, u'Ж').toUtf8()});
    QList<QByteArray> deep;
#ifdef _WIN32
    // Past MAX_PATH (260 characters), what Windows names in one go; wine would go on to the
    // longest path of the Linux below it, and then hang as the test program ends.
    constexpr int levels = 3;
#else
    constexpr int levels = 18;  // past PATH_MAX (4096 bytes)
#endif
    for (int i = 0; i < levels; ++i)
        deep << QString(120, QChar(u'а' + i)).toUtf8();
    row("a path longer than the system names in one go", deep);
    row("a right-to-left override", {"abc\u202Eтекст наоборот"});
    row("every isolate and direction mark", {"\u2066a\u2067b\u2068c\u2069\u2069\u2069d\u202E\u202Bx"});
    row("a closing isolate first", {"\u2069\u202Eперевёрнуто"});
    row("a Hebrew name", {"תיקייה"});
    row("a line feed", {"перед\nпосле"});
    row("a tab", {"перед\tпосле"});
    row("control characters", {"a\x01\x02\x1b[31mb\x7f"});
    row("bytes that are no UTF-8", {"\xff\xfe\xc3(\x80"});
    row("emoji", {"🙂👍🏽👨‍👩‍👧‍👦🇷🇺"});
    row("combining marks", {"й\u0306е\u0301\u0301\u0301a\u0308\u0323"});
    row("emoji in a name wider than a line", {QString("😀").repeated(60).toUtf8()});
}

void tst_FolderNames::nameThroughTheBox()
{
    QFETCH(QList<QByteArray>, names);
    ScopedWorkingDirectory directory;
    QVERIFY(directory.IsValid());
    QString path = QDir::toNativeSeparators(directory.Path());
    int entered = 0;
    const auto leave = qScopeGuard([&] {
        RemoveNoFile("report.txt");
        for (; entered > 0; --entered) {
            EnterFolder("..");
            RemoveFolder(names[entered - 1]);
        }
    });
    for (const QByteArray& name : names) {
        if (!MakeFolder(name))
            QSKIP("the system does not allow this name");
        QVERIFY(EnterFolder(name));
        ++entered;
        path += Separator + QString::fromUtf8(name);
    }
    QVERIFY(MakeNoFile("report.txt"));

    Windows windows;
    const BoxAsShown box = KeyASheetAndReadTheBox(windows.Main());
    QVERIFY(box.up);
    QCOMPARE(box.message, QString("File access denied."));

    // The path as it is, as plain text; a screen reader reads the same.
#ifdef _WIN32
    const QString line = WithoutMarks(ui::FailureLine(5, ui::ReportOperation::Creating, path, ui::EntryMode::Blank,
                                                      text::WorkingFolderState::There, ui::ReportPath::Folder));
    QVERIFY2(line.contains("В папке " + AsSeen(path) + " report.txt — это папка"), qPrintable(line));
#else
    const QString line = WithoutMarks(ui::FailureLine(5, ui::ReportOperation::Opening, path, ui::EntryMode::Blank));
    QVERIFY2(line.contains("Не удалось открыть файл report.txt в папке " + AsSeen(path) + ": нет доступа. "),
             qPrintable(line));
#endif
    QCOMPARE(WithoutMarks(box.shown), line);
    QCOMPARE(WithoutMarks(box.spoken), line);
    // Every character whole: nothing put between the halves of a surrogate pair, or between a
    // letter and its marks, an emoji and its modifiers, the two letters of a flag.
    QVERIFY(box.shown.isValidUtf16());
    const QString shownAsRead = QString(box.shown).replace(QChar(0x00A0), u' ');
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, AsSeen(path));
    for (qsizetype start = 0, end = clusters.toNextBoundary(); end > 0; start = end, end = clusters.toNextBoundary()) {
        const QString cluster = AsSeen(path).mid(start, end - start);
        QVERIFY2(shownAsRead.contains(cluster), qPrintable("broken apart: " + cluster));
    }
    QCOMPARE(box.messageFormat, Qt::PlainText);
    QCOMPARE(box.lineFormat, Qt::PlainText);

    // Nothing clipped: the label holds all its lines, the box lies on the screen.
    QVERIFY2(box.labelHoldsItsLines, qPrintable(QString("label %1 wide, needs %2").arg(box.lineWidth).arg(box.needed)));
    QVERIFY2(box.screen.contains(box.frame), qPrintable(QString("box %1,%2 %3x%4 on a screen of %5x%6")
                                                            .arg(box.frame.x())
                                                            .arg(box.frame.y())
                                                            .arg(box.frame.width())
                                                            .arg(box.frame.height())
                                                            .arg(box.screen.width())
                                                            .arg(box.screen.height())));

    // Lines break in the path only after a separator, or inside a name wider than a line.
    const qsizetype pathStart = box.shown.indexOf(QChar(0x2068));
    qsizetype pathEnd = pathStart;  // just past the isolate that closes the path
    for (int depth = 0; pathEnd < box.shown.size(); ++pathEnd) {
        if (box.shown[pathEnd].unicode() >= 0x2066 && box.shown[pathEnd].unicode() <= 0x2068)
            ++depth;
        else if (box.shown[pathEnd] == QChar(0x2069) && --depth == 0)
            break;
    }
    ++pathEnd;
    QVERIFY(pathStart > 0 && pathEnd > pathStart);
    const QFontMetrics metrics(box.font);
    const bool fitsOnALine =
        metrics.horizontalAdvance(box.shown.mid(pathStart, pathEnd + 1 - pathStart)) <= box.lineWidth;
    for (const qsizetype end : LineEnds(box)) {
        if (end <= pathStart || end >= pathEnd)
            continue;
        QVERIFY2(!fitsOnALine, qPrintable("a path that fits a line is broken after " +
                                          WithoutMarks(box.shown.mid(pathStart, end - pathStart))));
        QString before = box.shown.left(end);
        before.remove(QChar(0x200B));
        if (before.endsWith(Separator))
            continue;
        // Else inside a name wider than a line: after one of its spaces, or inside one of its
        // words wider than a line by itself.
        const auto runAround = [&](const QString& boundaries) {
            qsizetype from = end - 1;
            while (from > pathStart && !boundaries.contains(box.shown[from - 1]))
                --from;
            qsizetype to = end;
            while (to < pathEnd && !boundaries.contains(box.shown[to]))
                ++to;
            return box.shown.mid(from, to - from);
        };
        const QString name = runAround(Separator);
        QVERIFY2(metrics.horizontalAdvance(name) > box.lineWidth,
                 qPrintable("broken inside a name that fits a line: " + WithoutMarks(name)));
        if (before.endsWith(u' '))
            continue;
        const QString word = runAround(QString(Separator) + u' ');
        QVERIFY2(metrics.horizontalAdvance(word) > box.lineWidth,
                 qPrintable("broken inside a word that fits a line: " + WithoutMarks(word)));
    }

    // The words after the path read from left to right, whatever the path holds.
    QVERIFY2(ReadsLeftToRight(box, pathEnd, 8), qPrintable(WithoutMarks(box.shown.mid(pathEnd, 20))));

    // No click on the box opened anything.
    QCOMPARE(box.linksActivated, 0);
    QCOMPARE(qobject_cast<OpenedUrls*>(property("urls").value<QObject*>())->opened, QList<QUrl>());
}

// The working folder removed after the start and made again: the sheet's last answer pressed
// again scores it there. Still gone: the box says that the folder is gone.
void tst_FolderNames::removedFolderMadeAgainScoresTheSheet_data()
{
    QTest::addColumn<bool>("madeAgain");
    QTest::newRow("made again") << true;
    QTest::newRow("still gone") << false;
}

void tst_FolderNames::removedFolderMadeAgainScoresTheSheet()
{
    QFETCH(bool, madeAgain);
    ScopedWorkingDirectory directory;
    QVERIFY(directory.IsValid());
    QVERIFY(MakeFolder("Мои тесты"));
    QVERIFY(EnterFolder("Мои тесты"));
    const QString folder = directory.Path() + "/Мои тесты";
    const auto leave = qScopeGuard([&] { QDir::setCurrent(directory.Path()); });
    Windows windows;
    ui::TtulForm& form = windows.Main();
    const QList<int> sheet = Sheet("71263544712635441235");  // scores 91, 26, 36, 27, 20, 27, by hand
    QVERIFY(Choose(form.blank));
    QVERIFY(PressAnswerButtons(form, sheet.mid(0, 19)));
    if (!QDir(folder).removeRecursively())
        QSKIP("the system keeps a working folder from being removed");
    {
        DialogCatcher dialogs;
        QVERIFY(PressAnswerButtons(form, {sheet.back()}));
        QCOMPARE(dialogs.Seen().size(), std::size_t(1));
        QCOMPARE(dialogs.Seen().front().text, QString("File not found."));
        QCOMPARE(dialogs.Seen().front().informativeText,
                 ui::FailureLine(2, ui::ReportOperation::Creating, QDir::toNativeSeparators(folder),
                                 ui::EntryMode::Blank, text::WorkingFolderState::Gone));
        QVERIFY(dialogs.Seen().front().informativeText.contains("папка удалена или недоступна"));
    }
    if (madeAgain)
        QVERIFY(QDir().mkdir(folder));
    DialogCatcher dialogs;
    QVERIFY(PressAnswerButtons(form, {sheet.back()}));  // "press the last answer again"
    if (!madeAgain) {
        QCOMPARE(dialogs.Seen().size(), std::size_t(1));
        QVERIFY(dialogs.Seen().front().informativeText.contains("папка удалена или недоступна"));
        return;
    }
    QVERIFY(dialogs.Seen().empty());
    QCOMPARE(ResultCaptions(form), CaptionsWithScores({"91", "26", "36", "27", "20", "27"}, false));
    QVERIFY(QFile::exists(folder + "/report.txt"));
    QCOMPARE(QDir::currentPath(), folder);
}

QTEST_MAIN(tst_FolderNames)
#include "tst_foldernames.moc"
