// The guide and the printable answer sheet from the menu «?»: each found in the first folder
// that holds it and handed to the desktop's viewer as a local-file URL (a stand-in viewer here
// records what it is asked to open); a missing file brings a notice that names every place looked
// at, as plain text.

#include "platform/application.h"
#include "platform/documents.h"
#include "uifixtures.h"
#include "workdir.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QUrl>

using namespace tul;
using namespace tul::testsupport;

namespace {

// Stands in for the desktop's viewer: remembers every URL it is asked to open.
class StandInViewer : public QObject {
    Q_OBJECT
public:
    StandInViewer() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~StandInViewer() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

bool WriteFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("document") == 8;
}

}  // namespace

class tst_Documents : public QObject {
    Q_OBJECT
private slots:
    void openedInTheViewer_data();
    void openedInTheViewer();
    void missingFileNamesEveryPlaceLookedAt_data();
    void missingFileNamesEveryPlaceLookedAt();
    void lookedForBesideTheProgramFirst();
};

void tst_Documents::openedInTheViewer_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("byKey");
    QTest::addColumn<QString>("inTheWay");
    QTest::addRow("«Руководство»") << "guide"
                                   << "guide-ru.html" << false << "";
    QTest::addRow("«Руководство» by F1") << "guide"
                                         << "guide-ru.html" << true << "";
    QTest::addRow("«Бланк для печати»") << "sheet"
                                        << "answer-sheet.pdf" << false << "";
    QTest::addRow("the first folder holds a folder of that name") << "sheet"
                                                                  << "answer-sheet.pdf" << false << "folder";
    QTest::addRow("both folders hold the file: the first wins") << "guide"
                                                                << "guide-ru.html" << false << "file";
}

void tst_Documents::openedInTheViewer()
{
    QFETCH(QString, item);
    QFETCH(QString, fileName);
    QFETCH(bool, byKey);
    QFETCH(QString, inTheWay);
    ScopedWorkingDirectory directory;
    QVERIFY(directory.IsValid());
    const QString first = directory.Path() + "/первая папка";
    const QString second = directory.Path() + "/вторая папка";
    QVERIFY(QDir().mkpath(first) && QDir().mkpath(second));
    QVERIFY(WriteFile(second + '/' + fileName));
    QString expected = second + '/' + fileName;
    if (inTheWay == "folder") {
        QVERIFY(QDir(first).mkdir(fileName));
    } else if (inTheWay == "file") {
        QVERIFY(WriteFile(first + '/' + fileName));
        expected = first + '/' + fileName;
    }
    Windows windows;
    ui::TtulForm& form = windows.Main();
    form.documentFolders = {first, second};
    StandInViewer viewer;
    DialogCatcher dialogs;
    if (byKey) {
        QTest::keyClick(&form, Qt::Key_F1);
    } else {
        QVERIFY(Choose(form.findChild<QAction*>(item)));
    }
    QCOMPARE(viewer.opened, QList<QUrl>{QUrl::fromLocalFile(expected)});
    QVERIFY(viewer.opened.front().isLocalFile());
    QCOMPARE(viewer.opened.front().toLocalFile(), expected);
    QVERIFY(dialogs.Seen().empty());
    // The window goes on as it was: the start screen, every mode still to choose.
    QVERIFY(form.bgntest->isEnabled() && form.blank->isEnabled());
}

void tst_Documents::missingFileNamesEveryPlaceLookedAt_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("firstWords");
    QTest::addRow("the guide") << "guide"
                               << "guide-ru.html"
                               << "Руководство не найдено.";
    QTest::addRow("the sheet") << "sheet"
                               << "answer-sheet.pdf"
                               << "Бланк для печати не найден.";
}

void tst_Documents::missingFileNamesEveryPlaceLookedAt()
{
    QFETCH(QString, item);
    QFETCH(QString, fileName);
    QFETCH(QString, firstWords);
    ScopedWorkingDirectory directory;
    QVERIFY(directory.IsValid());
    // A folder name that reads as markup, and on POSIX holds a line feed: shown as it is, on one line.
#ifdef _WIN32
    const QString odd = directory.Path() + "/папка &amp; Ко";
#else
    const QString odd = directory.Path() + "/папка <b>&amp;</b>\nи вторая строка";
#endif
    QVERIFY(QDir().mkpath(odd));
    const QString gone = directory.Path() + "/нет такой папки";
    Windows windows;
    ui::TtulForm& form = windows.Main();
    form.documentFolders = {odd, gone};
    StandInViewer viewer;
    DialogCatcher dialogs;
    QVERIFY(Choose(form.findChild<QAction*>(item)));
    QVERIFY(viewer.opened.isEmpty());
    QCOMPARE(dialogs.Seen().size(), std::size_t(1));
    const SeenDialog& box = dialogs.Seen().front();
    QCOMPARE(box.title, form.windowTitle());
    QCOMPARE(box.textFormat, Qt::PlainText);
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.buttonCount, 1);
    const QString expected = firstWords + " Файл " + fileName + " искали здесь:\n" +
                             platform::PathForLine(QDir::toNativeSeparators(odd + '/' + fileName)) + '\n' +
                             platform::PathForLine(QDir::toNativeSeparators(gone + '/' + fileName)) +
                             "\nПереустановите программу или положите файл в одну из этих папок.";
    QVERIFY2(box.text == expected, qPrintable(box.text + "\n--- expected ---\n" + expected));
    QCOMPARE(box.accessibleDescription, expected);
    // One line for the words, one for each place, one for what to do: nothing in a name adds one.
    QCOMPARE(box.text.count(u'\n'), qsizetype(3));
}

// The default places: the build tree's paper/ folder and the program's own folder first, so that
// a program run where it was built, or from its Windows program folder, opens its own files.
void tst_Documents::lookedForBesideTheProgramFirst()
{
    Windows windows;
    const QString program = QCoreApplication::applicationDirPath();
    const QStringList folders = windows.Main().documentFolders;
    QCOMPARE(folders, platform::ShippedDocumentFolders());
    QVERIFY(folders.size() >= 2);
    QCOMPARE(folders.mid(0, 2), (QStringList{program + "/paper", program}));
#ifndef _WIN32
    // Installed, the program is in bin/ and its documents in share/doc/tul/ beside it.
    QCOMPARE(folders.size(), qsizetype(3));
    QCOMPARE(folders[2], QDir::cleanPath(program + "/../share/doc/tul"));
#endif
}

QTEST_MAIN(tst_Documents)
#include "tst_documents.moc"
