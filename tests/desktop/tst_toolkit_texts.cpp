// The toolkit's own texts in Russian: the application object is created as the program creates
// it, so the test sees what a user of the program sees.
#include "platform/application.h"
#include "platform/startup.h"
#include "text/inouterror.h"
#include "uifixtures.h"

#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <memory>

using tul::testsupport::DialogCatcher;
using tul::testsupport::Windows;

namespace {

// The texts of a menu's items, each without its shortcut, separators left out.
QStringList ItemTexts(const QMenu& menu)
{
    QStringList texts;
    for (const QAction* action : menu.actions())
        if (!action->isSeparator())
            texts << action->text().section(u'\t', 0, 0);
    return texts;
}

}  // namespace

class tst_ToolkitTexts : public QObject {
    Q_OBJECT

private slots:
    void standardButtonsAreRussian_data();
    void standardButtonsAreRussian();
    void memoContextMenuIsRussian();
    void errorBoxKeepsTheProgramsOwnTexts();
    void missingTranslationChangesNothing();
};

void tst_ToolkitTexts::standardButtonsAreRussian_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("button");
    QTest::addColumn<QString>("text");
    // The toolkit's translation keeps "OK" in Latin letters; the program writes it in Cyrillic.
    QTest::addRow("the error box's OK reads ОК in Cyrillic") << QMessageBox::Ok << "\u041E\u041A";
    QTest::addRow("Cancel reads Отмена") << QMessageBox::Cancel << "Отмена";
    QTest::addRow("Close reads Закрыть") << QMessageBox::Close << "Закрыть";
    QTest::addRow("Yes reads Да") << QMessageBox::Yes << "&Да";
    QTest::addRow("No reads Нет") << QMessageBox::No << "&Нет";
}

void tst_ToolkitTexts::standardButtonsAreRussian()
{
    QFETCH(QMessageBox::StandardButton, button);
    QFETCH(QString, text);
    QMessageBox box(QMessageBox::Critical, "title", "text", button);
    QCOMPARE(box.button(button)->text(), text);
}

// The memo is read-only: its menu offers copying and selecting, in Russian.
void tst_ToolkitTexts::memoContextMenuIsRussian()
{
    Windows windows;
    const std::unique_ptr<QMenu> menu(windows.Main().Memo1->TextBox()->createStandardContextMenu());
    QCOMPARE(ItemTexts(*menu), QStringList({"&Копировать", "Выделить всё"}));
}

// The program's own messages are not the toolkit's and are not translated: the error box of an
// escaped input/output error reads as it always did, with its one button «ОК».
void tst_ToolkitTexts::errorBoxKeepsTheProgramsOwnTexts()
{
    DialogCatcher catcher;
    tul::platform::RunGuarded([] { throw tul::text::InOutError(5); });
    QCOMPARE(catcher.Seen().size(), std::size_t{1});
    const tul::testsupport::SeenDialog& seen = catcher.Seen().front();
    QCOMPARE(seen.title, QString("tst_toolkit_texts"));
    QCOMPARE(seen.text, QString("File access denied."));
    QCOMPARE(seen.buttonTexts, QStringList{"\u041E\u041A"});
}

// Where the translation is not installed the toolkit's texts stay as they were and nothing fails.
void tst_ToolkitTexts::missingTranslationChangesNothing()
{
    const QTemporaryDir empty;
    QVERIFY(empty.isValid());
    QCoreApplication& application = *QCoreApplication::instance();
    const auto translators = application.findChildren<QTranslator*>().size();
    QCOMPARE(tul::platform::LoadToolkitTranslation(application, empty.path()), false);
    QCOMPARE(application.findChildren<QTranslator*>().size(), translators);
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString("Отмена"));
}

int main(int argc, char* argv[])
{
    const std::unique_ptr<QApplication> application = tul::platform::StartApplication(argc, argv);
    tst_ToolkitTexts test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_toolkit_texts.moc"
