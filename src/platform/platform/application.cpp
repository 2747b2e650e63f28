#include "platform/application.h"

#include "platform/offthread.h"
#include "platform/reserve.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>

#include <stdexcept>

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

void ShowException(const std::exception& error)
{
    const QString text = ExceptionDialogText(QString::fromUtf8(error.what()));
    // The box must be able to paint whatever used the descriptors up: it gets the one kept back.
    const ReserveLent lent;
    QMessageBox box(QMessageBox::Critical, ApplicationTitle(QCoreApplication::applicationFilePath()), text,
                    QMessageBox::Ok, QApplication::activeWindow());
    box.setObjectName("exceptionDialog");
    box.exec();
}

void RunGuarded(const std::function<void()>& handler) noexcept
{
    try {
        handler();
    } catch (const StepAbandoned&) {
        // The program is ending while a step ran: nothing to report.
    } catch (const std::exception& error) {
        ShowException(error);
    } catch (...) {
        ShowException(std::runtime_error("Unknown error"));
    }
}

}  // namespace tul::platform
