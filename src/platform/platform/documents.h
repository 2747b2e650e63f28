#pragma once

// The documents the program ships beside itself (the guide, the printable answer sheet): found
// where the build or the installation put them, and opened with the desktop's own viewer.

#include <QString>
#include <QStringList>

class QWidget;

namespace tul::platform {

// The folders a shipped document is looked for in, in order: beside the program (its paper/
// folder in a build tree, then its own folder, which is the program folder on Windows), then,
// on systems that install documentation apart from the program, its documentation folder
// (/usr/share/doc/tul for /usr/bin/tul).
QStringList ShippedDocumentFolders();

// Where `fileName` was found, or nothing, and every path looked at, in order.
struct DocumentSearch {
    QString found;
    QStringList tried;
};
DocumentSearch FindDocument(const QString& fileName, const QStringList& folders);

// Hands the local file to the desktop's viewer for its type; false when the desktop has none.
// The path is passed as a file URL, never through a shell.
bool OpenWithDesktopViewer(const QString& path);

// A modal notice with one OK button; its text is shown as plain text, never as markup, so a
// path or a name from outside reads exactly as it is.
void ShowNotice(QWidget* parent, const QString& title, const QString& text);

}  // namespace tul::platform
