#include "platform/application.h"

#include "platform/offthread.h"
#include "platform/reserve.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>

#include <algorithm>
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

// The text with its paths (the words with a folder separator in them) made whole: a word joiner
// between each two of their characters, as the toolkit would break a path after a separator, a
// hyphen or a drive's colon. With `breakable`, for a path that no box can hold, a place to break
// after each separator instead.
QString WithPathsWhole(const QString& text, bool breakable)
{
    QStringList words = text.split(u' ');
    for (QString& word : words) {
        if (!word.contains(u'/') && !word.contains(u'\\'))
            continue;
        QString out;
        out.reserve(word.size() * 2);
        for (qsizetype i = 0; i < word.size(); ++i) {
            out += word[i];
            if (i + 1 == word.size())
                break;
            if (!breakable)
                out += QChar(0x2060);  // word joiner
            else if (word[i] == u'/' || word[i] == u'\\')
                out += QChar(0x200B);  // zero width space
        }
        word = out;
    }
    return words.join(u' ');
}

// Sets the informative text so that it reads in a few lines of a comfortable width and no word
// of it is broken: a path keeps to one line. Only a path too long for any box the screen can show
// is broken, after its folder separators. What a screen reader reads is the text as given.
void SetInformativeText(QMessageBox& box, const QString& line)
{
    box.setInformativeText(line);
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    if (!label)
        return;
    const QFontMetrics metrics(label->font());
    const int widest = WidestInformativeText(box);
    int longestWord = 0;
    for (const QString& word : line.split(u' ', Qt::SkipEmptyParts))
        longestWord = std::max(longestWord, metrics.horizontalAdvance(word));
    label->setText(WithPathsWhole(line, longestWord > widest));
    label->setAccessibleName(line);
    label->setMinimumWidth(std::min(widest, std::max(longestWord, metrics.averageCharWidth() * 52)));
}

}  // namespace

void SetErrorExplanation(ErrorExplanation explanation) { Explanation() = std::move(explanation); }

void ShowException(const std::exception& error)
{
    const QString text = ExceptionDialogText(QString::fromUtf8(error.what()));
    // The box must be able to paint whatever used the descriptors up: it gets the one kept back.
    const ReserveLent lent;
    QMessageBox box(QMessageBox::Critical, ApplicationTitle(QCoreApplication::applicationFilePath()), text,
                    QMessageBox::Ok, QApplication::activeWindow());
    box.setObjectName("exceptionDialog");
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
