#include "platform/application.h"

#include "platform/offthread.h"
#include "platform/reserve.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QStyle>

#include <QTextBoundaryFinder>

#include <algorithm>
#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>

namespace tul::platform {

QString ApplicationTitle(const QString& programFilePath)
{
    QString name = QFileInfo(programFilePath).fileName();
    if (const qsizetype stop = name.indexOf(u'.'); stop >= 0)
        name.truncate(stop);
    if (name.size() > 1)
        name = name.left(1) + name.mid(1).toLower();
    return name;
}

QString ExceptionDialogText(const QString& message)
{
    if (!message.isEmpty() && message.back() > u'.')
        return message + u'.';
    return message;
}

namespace {

ErrorExplanation& Explanation()
{
    static ErrorExplanation explanation;
    return explanation;
}

// A label of the box shows its text as it is, never as markup, and opens no link: its text
// holds what came from outside the program (a system's message, a folder's name).
void ShowAsPlainText(QLabel& label)
{
    label.setTextFormat(Qt::PlainText);
    label.setOpenExternalLinks(false);
    label.setTextInteractionFlags(label.textInteractionFlags() &
                                  ~(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard));
}

// The widest the informative text may make the box: the toolkit keeps a message box within
// the screen's width if the screen is at most 1024 pixels wide, else within its width less 480
// and at most 1000, and the icon and the margins take their share of that.
int WidestInformativeText(const QWidget& box)
{
    const QScreen* screen = box.screen() ? box.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return 600;
    const int screenWidth = screen->availableGeometry().width();
    const int boxLimit = screenWidth <= 1024 ? screenWidth : std::min(screenWidth - 480, 1000);
    return std::max(200, std::min(boxLimit - 160, screenWidth * 2 / 3));
}

constexpr QChar kWordJoiner(0x2060);
constexpr QChar kZeroWidthSpace(0x200B);
constexpr QChar kFirstStrongIsolate(0x2068);
constexpr QChar kPopDirectionalIsolate(0x2069);

bool OpensIsolate(QChar c) { return c.unicode() >= 0x2066 && c.unicode() <= 0x2068; }
bool IsSeparator(QStringView cluster) { return cluster == u"/" || cluster == u"\\"; }

// The grapheme clusters of a text: what a reader sees as one character (a letter with its
// combining marks, an emoji with its modifiers, the two halves of a surrogate pair). Nothing may
// be put inside one.
QList<QStringView> Clusters(QStringView text)
{
    QList<QStringView> clusters;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), static_cast<int>(text.size()));
    qsizetype start = 0;
    while (finder.toNextBoundary() > 0) {
        const qsizetype end = finder.position();
        clusters << text.mid(start, end - start);
        start = end;
    }
    return clusters;
}

// A path of the line: from its first isolate mark to the one that closes it, marks included, and
// the path inside its marks.
struct PathRun {
    qsizetype begin;
    qsizetype end;
    qsizetype innerBegin = 0;
    qsizetype innerEnd = 0;
};

QList<PathRun> PathsIn(const QString& line)
{
    QList<PathRun> paths;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] != kFirstStrongIsolate)
            continue;
        qsizetype end = i;
        for (int depth = 0; end < line.size(); ++end) {
            if (OpensIsolate(line[end]))
                ++depth;
            else if (line[end] == kPopDirectionalIsolate && --depth == 0)
                break;
        }
        end = std::min(end + 1, line.size());
        PathRun path{i, end};
        path.innerBegin = path.begin;
        while (path.innerBegin < path.end && line[path.innerBegin] == kFirstStrongIsolate)
            ++path.innerBegin;
        path.innerEnd = path.end;
        while (path.innerEnd > path.innerBegin && line[path.innerEnd - 1] == kPopDirectionalIsolate)
            --path.innerEnd;
        paths.append(path);
        i = end - 1;
    }
    return paths;
}

// How wide a text is drawn: a glyph may reach past the advance (a ">" or a "j" at its ends), and
// the layout may round its width up by a pixel.
int DrawnWidth(const QFontMetrics& metrics, const QString& text)
{
    return std::max(metrics.horizontalAdvance(text), metrics.boundingRect(text).width()) + 1;
}

bool IsSpace(QStringView cluster) { return cluster == u" "; }

// A run of a path's clusters as the label shows it when the run keeps to one line: a word joiner
// between each two, its spaces no-break spaces. A font may give these their own widths (a
// no-break space can be wider than a space), so a run is measured as it is shown, never bare.
QString KeptWhole(const QList<QStringView>& clusters, qsizetype begin, qsizetype end)
{
    QString out;
    for (qsizetype i = begin; i < end; ++i) {
        if (i > begin)
            out += kWordJoiner;
        out += IsSpace(clusters[i]) ? QStringView(u"\u00A0") : clusters[i];
    }
    return out;
}

// What stands glued to the end of a path up to the next space (the colon after it), which the
// line breaks with the path.
qsizetype GluedEnd(const QString& line, qsizetype from)
{
    while (from < line.size() && line[from] != u' ')
        ++from;
    return from;
}

// Whether each run of clusters between two of those `isBoundary` takes (and the boundaries
// themselves not) is wider than `lineWidth`, as it stands on its line: with the separator that
// ends it, the last run with `gluedWidth` more.
QList<bool> WiderThan(const QList<QStringView>& clusters, const std::function<bool(QStringView)>& isBoundary,
                      const QFontMetrics& metrics, int lineWidth, int gluedWidth)
{
    QList<bool> wider(clusters.size(), false);
    qsizetype runStart = 0;
    for (qsizetype i = 0; i <= clusters.size(); ++i) {
        if (i < clusters.size() && !isBoundary(clusters[i]))
            continue;
        const bool last = i == clusters.size();
        const qsizetype onItsLine = !last && IsSeparator(clusters[i]) ? i + 1 : i;
        const bool wide =
            DrawnWidth(metrics, KeptWhole(clusters, runStart, onItsLine)) + (last ? gluedWidth : 0) > lineWidth;
        for (qsizetype k = runStart; k < i; ++k)
            wider[k] = wide;
        runStart = i + 1;
    }
    return wider;
}

// The path between its isolate marks, kept whole: a word joiner between each two of its
// characters, as the toolkit would break it after a separator or a hyphen, and its spaces
// no-break spaces. With `lineWidth`, for a path that no box can hold on one line, it may break
// after each separator instead; in a name wider than a line by itself, after each of its spaces
// too; and in a word of that name wider than a line, between any two characters.
QString MarkedPath(QStringView inner, const QFontMetrics& metrics, std::optional<int> lineWidth, int gluedWidth)
{
    const QList<QStringView> clusters = Clusters(inner);
    if (!lineWidth)
        return KeptWhole(clusters, 0, clusters.size());
    const QList<bool> wideName = WiderThan(clusters, IsSeparator, metrics, *lineWidth, gluedWidth);
    const QList<bool> wideWord = WiderThan(
        clusters, [](QStringView cluster) { return IsSeparator(cluster) || IsSpace(cluster); }, metrics, *lineWidth,
        gluedWidth);
    QString out;
    out.reserve(inner.size() * 2);
    for (qsizetype i = 0; i < clusters.size(); ++i) {
        const bool breakAtSpace = IsSpace(clusters[i]) && i > 0 && wideName[i - 1];
        // The toolkit breaks a line after a space whatever joins it: a no-break space does not
        // break.
        out += IsSpace(clusters[i]) && !breakAtSpace ? QStringView(u"\u00A0") : clusters[i];
        if (i + 1 == clusters.size())
            break;
        if (breakAtSpace)
            continue;
        if (IsSeparator(clusters[i]) || (wideWord[i] && wideWord[i + 1]))
            out += kZeroWidthSpace;
        else
            out += kWordJoiner;
    }
    return out;
}

// Sets the informative text so that it reads in a few lines of a comfortable width and no word
// of it is broken: a path keeps to one line with what is glued to it. Only a path too long for
// any box the screen can show is broken, after its folder separators, and a name of it wider
// than a line inside itself. What a screen reader reads is the text as given. The text is plain
// text whatever it holds: a path can hold anything a name can.
void SetInformativeText(QMessageBox& box, const QString& line)
{
    box.setInformativeText(line);
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    if (!label)
        return;
    ShowAsPlainText(*label);
    const QFontMetrics metrics(label->font());
    const int widest = WidestInformativeText(box);
    const QList<PathRun> paths = PathsIn(line);
    int longestWord = 0;
    for (const QString& word : line.split(u' ', Qt::SkipEmptyParts))
        longestWord = std::max(longestWord, DrawnWidth(metrics, word));
    // The marks that open and close a path stay where they are; the path inside is marked.
    const auto marked = [&](const PathRun& path, std::optional<int> lineWidth, int gluedWidth) {
        return line.mid(path.begin, path.innerBegin - path.begin) +
               MarkedPath(QStringView(line).mid(path.innerBegin, path.innerEnd - path.innerBegin), metrics, lineWidth,
                          gluedWidth) +
               line.mid(path.innerEnd, path.end - path.innerEnd);
    };
    for (const PathRun& path : paths)
        longestWord =
            std::max(longestWord, DrawnWidth(metrics, marked(path, std::nullopt, 0) +
                                                          line.mid(path.end, GluedEnd(line, path.end) - path.end)));
    const bool breakable = longestWord > widest;
    QString shown;
    qsizetype from = 0;
    for (const PathRun& path : paths) {
        shown += QStringView(line).mid(from, path.begin - from);
        const int gluedWidth = metrics.horizontalAdvance(line.mid(path.end, GluedEnd(line, path.end) - path.end));
        shown += marked(path, breakable ? std::optional<int>(widest) : std::nullopt, gluedWidth);
        from = path.end;
    }
    shown += QStringView(line).mid(from);
    label->setText(shown);
    label->setAccessibleName(line);
    label->setMinimumWidth(std::min(widest, std::max(longestWord, metrics.averageCharWidth() * 52)));
}

}  // namespace

QString PathForLine(const QString& path)
{
    QString shown;
    shown.reserve(path.size());
    int open = 0;         // isolates the path opens and leaves open
    int closedAhead = 0;  // isolates it closes that it never opened
    for (const QChar c : path) {
        const char16_t code = c.unicode();
        // A control character has no glyph, and a line feed or a line separator would break the
        // line; each is shown as the sign of a character that cannot be shown, in every font.
        const bool control = code < 0x20 || (code >= 0x7F && code < 0xA0) || code == 0x2028 || code == 0x2029;
        shown += control ? QChar(QChar::ReplacementCharacter) : c;
        if (OpensIsolate(c))
            ++open;
        else if (c == kPopDirectionalIsolate && open > 0)
            --open;
        else if (c == kPopDirectionalIsolate)
            ++closedAhead;
    }
    // Each isolate the path closes ahead closes one opened for it here, and every one it leaves
    // open is closed before the path's own end: the marks that the line's text follows are its own.
    return QString(1 + closedAhead, kFirstStrongIsolate) + shown + QString(1 + open, kPopDirectionalIsolate);
}

void SetErrorExplanation(ErrorExplanation explanation) { Explanation() = std::move(explanation); }

void PrepareErrorBox()
{
    // The toolkit keeps a theme's icon once it has loaded it, and the pixmap made of it at the
    // size asked, as long as the icon lives: the box asks for the same at the same size and scale.
    struct KeptIcon : QObject {
        using QObject::QObject;
        QIcon icon;
        QPixmap pixmap;
    };
    auto* kept = new KeptIcon(qApp);  // the application object deletes it
    const QStyle* style = QApplication::style();
    const int size = style->pixelMetric(QStyle::PM_MessageBoxIconSize);
    kept->icon = style->standardIcon(QStyle::SP_MessageBoxCritical);
    kept->pixmap = kept->icon.pixmap(QSize(size, size), qApp->devicePixelRatio());
}

void ShowException(const std::exception& error)
{
    const QString text = ExceptionDialogText(QString::fromUtf8(error.what()));
    // The box must be able to paint whatever used the descriptors up: it gets the one kept back.
    const ReserveLent lent;
    QMessageBox box(QMessageBox::Critical, ApplicationTitle(QCoreApplication::applicationFilePath()), text,
                    QMessageBox::Ok, QApplication::activeWindow());
    box.setObjectName("exceptionDialog");
    box.setTextFormat(Qt::PlainText);
    if (auto* message = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
        ShowAsPlainText(*message);
    if (const ErrorExplanation& explain = Explanation()) {
        if (const QString line = explain(error); !line.isEmpty()) {
            SetInformativeText(box, line);
            // A screen reader announces the box with its description, not only its labels.
            box.setAccessibleDescription(line);
        }
    }
    box.exec();
}

void RunGuarded(const std::function<void()>& handler) noexcept
{
    try {
        handler();
    } catch (const StepAbandoned&) {
        // The program is ending while a step ran: nothing to report.
    } catch (const StepStopped&) {
        // The user stopped a long step: the handler's work is undone on the way, as on a failure.
    } catch (const std::exception& error) {
        ShowException(error);
    } catch (...) {
        ShowException(std::runtime_error("Unknown error"));
    }
}

}  // namespace tul::platform
