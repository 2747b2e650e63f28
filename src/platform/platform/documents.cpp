/*
 * Looks for a shipped file in an ordered list of folders, opens a path through the desktop and
 * shows a modal warning; the functions share no state.
 */
#include "platform/documents.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>

namespace tul::platform {

QStringList ShippedDocumentFolders()
{
    const QString program = QCoreApplication::applicationDirPath();
    QStringList folders{program + QStringLiteral("/paper"), program};
#ifdef TUL_INSTALLED_DOC_DIR
    // The macro is joined on as a path relative to the program's folder, and cleanPath folds any
    // "..": /usr/bin/../share/doc/tul becomes /usr/share/doc/tul.
    folders << QDir::cleanPath(program + u'/' + QStringLiteral(TUL_INSTALLED_DOC_DIR));
#endif
    folders.removeDuplicates();
    return folders;
}

DocumentSearch FindDocument(const QString& fileName, const QStringList& folders)
{
    DocumentSearch search;
    for (const QString& folder : folders) {
        const QString path = QDir::cleanPath(QDir(folder).filePath(fileName));
        // Noted before the test, and the loop runs on after a match, so every folder is listed
        // while the first match stands.
        search.tried << QDir::toNativeSeparators(path);
        // A folder of that name is no document.
        if (search.found.isEmpty() && QFileInfo(path).isFile())
            search.found = path;
    }
    return search;
}

bool OpenWithDesktopViewer(const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }

void ShowNotice(QWidget* parent, const QString& title, const QString& text)
{
    // The text starts empty and is set only once the format is plain, so it is never taken for
    // markup.
    QMessageBox box(QMessageBox::Warning, title, QString(), QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("noticeDialog"));
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setAccessibleDescription(text);
    box.exec();
}

}  // namespace tul::platform
