// Start-up: both windows with every control as created, the menu, the window's outer size
// and place, the about window, and ending the program.

#include "platform/application.h"
#include "platform/controls.h"
#include "questionnaire/answers.h"
#include "system.h"
#include "ui/artwork.h"
#include "uifixtures.h"

#include <QFontInfo>
#include <QImage>
#include <QMenuBar>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QWindow>

#include <array>
#include <memory>

using namespace tul;
using tul::testsupport::Choose;
using tul::testsupport::Windows;

namespace {

// Gives the top-left corner that centres a window of the given outer size, frame included, on its
// screen. It uses the full screen geometry, so a task bar is not subtracted. On an 800 by 600
// screen a 450 by 250 window lands at (175, 175); a window larger than the screen is clamped to 0
// so that its title bar stays reachable.
QPoint ScreenCentreFor(const QWidget& window, QSize outer)
{
    const QRect screen = window.screen()->geometry();
    return {std::max(0, (screen.width() - outer.width()) / 2), std::max(0, (screen.height() - outer.height()) / 2)};
}
}  // namespace

class tst_MainWindow : public QObject {
    Q_OBJECT
private slots:
    void startScreenControls_data();
    void startScreenControls();
    void startScreenShowsNothingButTheMenu();
    void startScreenMakesNoTextControl();
    void controlsLineUpInTheirBoxes();
    void creationOrderIsStackingOrder();
    void windowAsCreated();
    void windowIsCentredAtItsOuterSize();
    void menuTree();
    void hiddenMenuItemIsAbsentAndComesBackInPlace();
    void instructionFitsTheMemo();
    void fontsAreMappedToInstalledFaces();
    void noButtonIsDefault();

    void aboutWindowAsCreated();
    void aboutWindowShowsItsLogo();
    void aboutWindowCentredFirstThenWhereItWasLeft();
    void aboutWhileVisibleChangesNothing();
    void closingAboutLeavesTheProgramRunning();
    void homePageLabelDoesNothingWhenClicked();

    void globalsGoBackToNullWithTheirWindows();
    void exitCodeIsTheEventLoops();
    void exitEndsTheEventLoop();
    void closeBoxEndsTheEventLoopWithAboutOpen();
};

// What each control is as created: where it belongs, whether it is shown by itself and enabled,
// and the text it shows. Places are checked by what they are for (controlsLineUpInTheirBoxes)
// and where each screen shows them (the tests of the two modes), not copied from the design.
void tst_MainWindow::startScreenControls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("caption");  // null: not checked here (the memo's lines have a test of their own)

    auto row = [](const QString& name, const char* kind, const char* parent, bool enabled, const QString& caption) {
        QTest::newRow(qPrintable(name)) << name << QString("tul::platform::") + kind << parent << enabled << caption;
    };
    const char* client = "clientArea";
    const QString none = "";
    const QStringList digits{"3", "2", "1", "0", "1", "2", "3"};
    row("Box1", "GroupBox", client, true, none);
    row("Lableft", "Label", "Box1", true, none);
    row("Labright", "Label", "Box1", true, none);
    for (int i = 0; i < 7; ++i)
        row(QString("R%1").arg(i + 1), "RadioButton", "Box1", true, none);
    for (int i = 0; i < 7; ++i)
        row(QString("StaticText%1").arg(i + 1), "StaticText", "Box1", true, digits[i]);
    row("Memo1", "Memo", client, true, QString());
    row("next", "Button", client, true, "Продолжить");
    row("next1", "Button", client, true, "Следующий испытуемый");
    row("Box2", "GroupBox", client, true, "Нажмите кнопку, соответствующую ответу в бланке");
    row("blankLabel", "Label", "Box2", true, none);
    for (int i = 0; i < 7; ++i)
        row(QString("B%1").arg(i + 1), "Button", "Box2", true, digits[i]);
    row("Box3", "GroupBox", client, true, "Результаты теста");
    const QStringList results{"ojLab", "s1Lab", "s2Lab", "s3lab", "s4lab", "s5lab"};
    for (int i = 0; i < 6; ++i)
        row(results[i], "Label", "Box3", true, testsupport::DesignCaptions()[i]);
    row("next3", "Button", client, false, "Продолжить");
}

// Finds the control by object name at any depth below the main window, then compares it with its
// row. The hidden check reads the control's own flag: a label in Box1 reports false even though
// Box1 itself is hidden, and that is why the expected value can be derived from the parent's name
// alone.
void tst_MainWindow::startScreenControls()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, parent);
    QFETCH(bool, enabled);
    QFETCH(QString, caption);

    Windows windows;
    auto* control = windows.Main().findChild<QWidget*>(name);
    QVERIFY2(control, qPrintable(name));
    QCOMPARE(QString(control->metaObject()->className()), kind);
    QCOMPARE(control->parentWidget()->objectName(), parent);
    // Every control of the window itself starts hidden; those inside a box are shown with it.
    QCOMPARE(control->isHidden(), parent == "clientArea");
    QCOMPARE(control->isEnabled(), enabled);
    // A null string is not the same as an empty one here: an empty caption is still compared and
    // must be empty on the control, while the null one given for Memo1 skips the comparison.
    if (!caption.isNull())
        QCOMPARE(platform::CaptionOf(control), caption);
}

// The start screen as drawn: nothing on the client area but its colour.
void tst_MainWindow::startScreenShowsNothingButTheMenu()
{
    Windows windows;
    QWidget* client = windows.Main().ClientArea();
    // grab() paints the client area with its visible children into a pixmap, so a control that
    // should be hidden but is not would leave its pixels in the picture.
    const QImage drawn = client->grab().toImage();
    QVERIFY(!drawn.isNull());
    const QRgb ground = client->palette().color(QPalette::Window).rgb();
    // Differing pixels are counted instead of stopping at the first, so a failure reports how much
    // was drawn: a few pixels suggest a stray line, thousands a whole control.
    int others = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            others += drawn.pixel(x, y) != ground;
    QCOMPARE(others, 0);
}

// The toolkit's text editing is loaded by the first text control made, a good part of start-up's
// memory and time: the memo makes its text box only when it is first shown, and a result label
// read by Tab, which the toolkit gives a text control of its own while it can take the focus,
// takes the focus only from when it is first shown.
void tst_MainWindow::startScreenMakesNoTextControl()
{
    Windows windows;
    ui::TtulForm& form = windows.Main();
    QTest::qWait(20);  // the window's first paint and polish are behind it
    auto textControls = [&] {
        QStringList owners;
        for (const QWidget* window : {static_cast<QWidget*>(&form), static_cast<QWidget*>(&windows.About())})
            for (const QObject* object : window->findChildren<QObject*>())
                if (QLatin1String(object->metaObject()->className()) == QLatin1String("QWidgetTextControl"))
                    owners << object->parent()->objectName();
        return owners;
    };
    QCOMPARE(textControls(), QStringList());
    QCOMPARE(form.ojLab->focusPolicy(), Qt::NoFocus);

    QVERIFY(Choose(form.bgntest));
    QCOMPARE(textControls(), QStringList{"text"});
    QCOMPARE(form.Memo1->findChildren<QTextEdit*>(), QList<QTextEdit*>{form.Memo1->TextBox()});
}

// The places inside the three boxes, by what they are for: each digit stands over its option
// and the scale reads 3 2 1 0 1 2 3 from left to right, the answer buttons stand in one row in
// their order, the result labels one under another, and nothing reaches out of its box.
void tst_MainWindow::controlsLineUpInTheirBoxes()
{
    Windows windows;
    ui::TtulForm& form = windows.Main();
    QCOMPARE(form.Box1->geometry(), QRect(10, 25, 420, 140));  // placed by FormCreate from the start

    // The three arrays run in parallel: index i picks an option, the digit above it and the answer
    // button for the same place on the scale. The loop below relies on that pairing.
    const std::array<QWidget*, 7> options{form.R1, form.R2, form.R3, form.R4, form.R5, form.R6, form.R7};
    const std::array<QWidget*, 7> digits{form.StaticText1, form.StaticText2, form.StaticText3, form.StaticText4,
                                         form.StaticText5, form.StaticText6, form.StaticText7};
    const std::array<QWidget*, 7> buttons{form.B1, form.B2, form.B3, form.B4, form.B5, form.B6, form.B7};
    QString scale;
    for (int i = 0; i < 7; ++i) {
        const QRect option = options[i]->geometry();
        const QRect digit = platform::Bounds(digits[i]);
        QCOMPARE(option.size(), QSize(17, 17));
        QCOMPARE(option.top(), options[0]->y());
        if (i > 0) {
            // QRect::right() is the last column inside the rectangle, so neighbours may touch but
            // not overlap. With 17-pixel options, one at x = 20 ends at 36 and the next may start
            // at 37.
            QVERIFY2(options[i - 1]->geometry().right() < option.left(), qPrintable(options[i]->objectName()));
            QVERIFY2(buttons[i - 1]->geometry().right() < buttons[i]->x(), qPrintable(buttons[i]->objectName()));
        }
        QCOMPARE(digit.size(), digits[i]->sizeHint());
        // The extra pixel on the right allows for integer rounding and for right() being
        // inclusive. An option at x = 20 has its centre at 28; a digit covering 22 to 27 still
        // passes, because 28 <= 27 + 1.
        QVERIFY2(digit.left() <= option.center().x() && option.center().x() <= digit.right() + 1,
                 qPrintable(digits[i]->objectName() + " is not over " + options[i]->objectName()));
        QVERIFY2(digit.bottom() < option.top(), qPrintable(digits[i]->objectName()));
        QVERIFY2(form.Lableft->geometry().bottom() < digit.top(), qPrintable(digits[i]->objectName()));
        // Joined in index order, which the checks above have shown to be left to right for the
        // options, so the final string is the scale as the user reads it.
        scale += platform::CaptionOf(digits[i]);
        QCOMPARE(buttons[i]->size(), QSize(35, 35));
        QCOMPARE(buttons[i]->y(), form.B1->y());
        QVERIFY2(platform::Bounds(form.blankLabel).bottom() < buttons[i]->y(), qPrintable(buttons[i]->objectName()));
    }
    QCOMPARE(scale, QString("3210123"));
    QVERIFY(form.Lableft->geometry().right() < form.Labright->x());
    QCOMPARE(form.Lableft->y(), form.Labright->y());

    const std::array<QWidget*, 6> results{form.ojLab, form.s1Lab, form.s2Lab, form.s3lab, form.s4lab, form.s5lab};
    // One shared left edge and strictly increasing tops make a single column. Each label must also
    // have exactly the size its text asks for, so a caption is neither cut off nor padded.
    for (std::size_t i = 0; i < results.size(); ++i) {
        QCOMPARE(results[i]->x(), form.ojLab->x());
        QCOMPARE(platform::Bounds(results[i]).size(), results[i]->sizeHint());
        if (i > 0)
            QVERIFY2(platform::Bounds(results[i - 1]).bottom() < results[i]->y(), qPrintable(results[i]->objectName()));
    }

    // Direct children only, because a child's position is relative to its own parent; a deeper
    // widget's rectangle could not be compared with the box's.
    for (QWidget* box :
         {static_cast<QWidget*>(form.Box1), static_cast<QWidget*>(form.Box2), static_cast<QWidget*>(form.Box3)})
        for (QWidget* child : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            QVERIFY2(box->rect().contains(platform::Bounds(child)),
                     qPrintable(child->objectName() + " reaches out of " + box->objectName()));
}

// Overlapping siblings are painted in the order of their parent's child list, and raise() or
// lower() changes that list. Checking it therefore pins which control covers which. The cast skips
// children that are not widgets.
void tst_MainWindow::creationOrderIsStackingOrder()
{
    Windows windows;
    QStringList windowed;
    for (QObject* child : windows.Main().ClientArea()->children())
        if (auto* widget = qobject_cast<QWidget*>(child))
            windowed << widget->objectName();
    // children() lists bottom to top
    QCOMPARE(windowed, (QStringList{"Box1", "Memo1", "next", "next1", "Box2", "Box3", "next3"}));

    QStringList inBox1;
    for (QObject* child : windows.Main().Box1->children())
        if (auto* widget = qobject_cast<QWidget*>(child))
            inBox1 << widget->objectName();
    QCOMPARE(inBox1.first(2), (QStringList{"Labright", "Lableft"}));  // labels beneath the rest
    // Skips the two labels checked above and takes the seven options after them. What follows in
    // the list is left unchecked.
    QCOMPARE(inBox1.mid(2, 7), (QStringList{"R1", "R2", "R3", "R4", "R5", "R6", "R7"}));
}

void tst_MainWindow::windowAsCreated()
{
    Windows windows;
    ui::TtulForm& form = windows.Main();
    QCOMPARE(form.objectName(), QString("tulForm"));
    QCOMPARE(ui::tulForm, &form);
    QCOMPARE(form.windowTitle(), QString("Тест тулографии"));
    // No icon of its own: it shows the application's, the program's one icon.
    QVERIFY(!form.testAttribute(Qt::WA_SetWindowIcon));
    QVERIFY(!windows.About().testAttribute(Qt::WA_SetWindowIcon));
    QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(form.windowFlags() & Qt::WindowSystemMenuHint);
    QVERIFY(form.maximumWidth() > 1000);  // sizeable
    QCOMPARE(form.palette().color(QPalette::Window), platform::ToQColor(platform::Colour::BtnFace));
    QCOMPARE(form.font().pixelSize(), 11);
    QCOMPARE(form.Memo1->palette().color(QPalette::Base), QColor(200, 200, 200));
    QCOMPARE(form.StaticText1->palette().color(QPalette::WindowText), QColor(0, 0, 128));
    QVERIFY(form.StaticText1->font().bold());
    QCOMPARE(form.B1->palette().color(QPalette::ButtonText), QColor(0, 0, 128));
    QCOMPARE(form.B1->font().pixelSize(), 13);
    QCOMPARE(form.Lableft->font().pixelSize(), 8);
    QVERIFY(form.Lableft->wordWrap());
    QCOMPARE(form.Lableft->alignment(), Qt::Alignment(Qt::AlignCenter));
    QVERIFY(form.Lableft->autoFillBackground());
    const QTextEdit* memo = form.Memo1->TextBox();
    QCOMPARE(memo->geometry(), form.Memo1->rect());
    QCOMPARE(memo->palette().color(QPalette::Base), QColor(200, 200, 200));
    QCOMPARE(memo->font(), form.Memo1->font());
    QCOMPARE(memo->viewport()->cursor().shape(), Qt::ArrowCursor);
    QVERIFY(memo->isReadOnly());
    QCOMPARE(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(memo->lineWrapMode(), QTextEdit::NoWrap);
    QCOMPARE(memo->frameShape(), QFrame::NoFrame);
    for (QTextBlock block = memo->document()->begin(); block.isValid(); block = block.next())
        QCOMPARE(block.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    QCOMPARE(CurrentItem, 0);
}

// Run twice: on the offscreen platform's frame of 2 pixels, which arrives after the first show,
// and once more with no frame at all, as on an X server without a window manager, where the
// frame never changes and only the centring before the first show places the window.
void tst_MainWindow::windowIsCentredAtItsOuterSize()
{
    Windows windows;
    ui::TtulForm& form = windows.Main();
    const bool withoutFrame = qEnvironmentVariableIsSet("TUL_TEST_WITHOUT_FRAME");
    // Makes sure that the run really has the frame situation its environment variable announces;
    // otherwise one of the two cases could pass while testing the other.
    QCOMPARE(form.windowHandle()->frameMargins().isNull(), withoutFrame);
    // Polled, because the window can only make room for the frame after learning its margins. With
    // 2 pixels on each side the inner part has to shrink to 446 by 246 for the outer size to be
    // 450 by 250.
    QTRY_COMPARE(form.frameGeometry().size(), QSize(450, 250));
    QCOMPARE(form.OuterWidth(), 450);
    QCOMPARE(form.OuterHeight(), 250);
    QCOMPARE(form.frameGeometry().topLeft(), ScreenCentreFor(form, {450, 250}));
}

void tst_MainWindow::menuTree()
{
    Windows windows;
    ui::TtulForm& form = windows.Main();
    QCOMPARE(form.MainMenu1->objectName(), QString("MainMenu1"));
    QCOMPARE(form.menuBar(), form.MainMenu1);

    QStringList tree;
    for (QAction* top : form.MainMenu1->actions()) {
        tree << top->objectName() + " " + top->text();
        QVERIFY(top->menu());
        for (QAction* item : top->menu()->actions()) {
            tree << "  " + item->objectName() + " " + item->text();
            QVERIFY(item->isVisible());
            QVERIFY(item->isEnabled());
            QVERIFY(!item->isSeparator());
            // «Двойной ввод» alone is a check item, off until chosen.
            QCOMPARE(item->isCheckable(), item == form.doubleEntry);
            QVERIFY(!item->isChecked());
            // The guide opens with F1, as help does in every program, and the run's results have
            // keys of their own; nothing else has a key.
            const QKeySequence key = item == form.guide     ? QKeySequence(Qt::Key_F1)
                                     : item == form.session ? QKeySequence("Ctrl+R")
                                     : item == form.saveTo  ? QKeySequence("Ctrl+S")
                                                            : QKeySequence();
            QCOMPARE(item->shortcut(), key);
            QVERIFY(!item->text().contains(u'&'));
        }
    }
    QCOMPARE(tree,
             (QStringList{"test Тест", "  bgntest Выполнить", "  blank Ввод с бланков", "  doubleEntry Двойной ввод",
                          "  session Результаты сеанса", "  saveTo Сохранять в файл…", "  exit Выход", "N1 ?",
                          "  guide Руководство", "  sheet Бланк для печати", "  about О программе"}));
    QCOMPARE(form.findChild<QAction*>("bgntest"), form.bgntest);
    QCOMPARE(form.findChild<QMenu*>("test")->menuAction(), form.test->menuAction());
}

void tst_MainWindow::hiddenMenuItemIsAbsentAndComesBackInPlace()
{
    Windows windows;
    ui::TtulForm& form = windows.Main();
    QMenu* menu = form.test;
    menu->popup(form.mapToGlobal(QPoint(0, 0)));
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    auto shown = [menu] {
        QStringList names;  // top to bottom, as drawn
        QList<QAction*> items = menu->actions();
        std::sort(items.begin(), items.end(), [menu](QAction* a, QAction* b) {
            return menu->actionGeometry(a).top() < menu->actionGeometry(b).top();
        });
        for (QAction* item : items)
            if (!menu->actionGeometry(item).isEmpty())
                names << item->objectName();
        return names;
    };
    QCOMPARE(shown(), (QStringList{"bgntest", "blank", "doubleEntry", "session", "saveTo", "exit"}));
    form.blank->setVisible(false);
    QTRY_COMPARE(shown(), (QStringList{"bgntest", "doubleEntry", "session", "saveTo", "exit"}));
    form.blank->setVisible(true);
    QTRY_COMPARE(shown(), (QStringList{"bgntest", "blank", "doubleEntry", "session", "saveTo", "exit"}));

    form.bgntest->setEnabled(false);  // greyed, still in its place, and cannot be chosen
    QCOMPARE(shown(), (QStringList{"bgntest", "blank", "doubleEntry", "session", "saveTo", "exit"}));
    bool chosen = false;
    connect(form.bgntest, &QAction::triggered, [&] { chosen = true; });
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(form.bgntest).center());
    QVERIFY(!chosen);
    menu->close();
}

void tst_MainWindow::instructionFitsTheMemo()
{
    Windows windows;
    const QTextEdit* memo = windows.Main().Memo1->TextBox();
    const QFontMetrics metrics(memo->font());
    const int room = memo->width() - 2 * int(memo->document()->documentMargin());
    const QStringList lines = memo->toPlainText().split(u'\n');
    QCOMPARE(lines.size(), 7);
    QCOMPARE(lines[0], QString("Инструкция"));
    QCOMPARE(lines[1], QString());
    QCOMPARE(lines[2].size(), 58);
    QVERIFY(lines[2].startsWith("    ") && lines[2][4] != u' ');
    QCOMPARE(lines[3].size(), 67);
    QCOMPARE(lines[4].size(), 66);
    QCOMPARE(lines[5].size(), 66);
    QCOMPARE(lines[6].size(), 60);
    for (int i = 3; i <= 5; ++i)
        QVERIFY(lines[i].endsWith(u' ') && !lines[i].endsWith("  "));
    int widest = 0;
    for (const QString& line : lines)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    QVERIFY2(widest <= room, qPrintable(QString("widest line %1 px, room %2 px").arg(widest).arg(room)));
    const int tall = int(memo->document()->size().height());
    QVERIFY2(tall <= memo->height(), qPrintable(QString("text %1 px high, memo %2").arg(tall).arg(memo->height())));
}

void tst_MainWindow::fontsAreMappedToInstalledFaces()
{
    Windows windows;
    ui::TtulForm& form = windows.Main();
    for (QWidget* control : {static_cast<QWidget*>(&form), static_cast<QWidget*>(form.B1),
                             static_cast<QWidget*>(windows.About().ProductName)}) {
        // font() returns what was asked for, while QFontInfo tells which face the system really
        // chose. A family that is not installed would be replaced silently, and only the resolved
        // name reveals it.
        const QFontInfo resolved(control->font());
        QVERIFY2(resolved.family() == "Liberation Sans" || resolved.family() == "DejaVu Serif",
                 qPrintable(control->objectName() + " got " + resolved.family()));
        QCOMPARE(resolved.pixelSize(), control->font().pixelSize());
    }
}

// A default button would react to Enter anywhere in the window, so a stray key press could act as
// a click. The search goes through all levels and thus includes the buttons inside the boxes.
void tst_MainWindow::noButtonIsDefault()
{
    Windows windows;
    for (auto* button : windows.Main().findChildren<QPushButton*>()) {
        QVERIFY(!button->isDefault());
        QVERIFY(!button->autoDefault());
    }
}

void tst_MainWindow::aboutWindowAsCreated()
{
    Windows windows;
    ui::TAboutBox& about = windows.About();
    QCOMPARE(ui::AboutBox, &about);
    QCOMPARE(about.objectName(), QString("AboutBox"));
    QCOMPARE(about.windowTitle(), QString("О программе Тест ТУЛ"));
    QVERIFY(about.isHidden());
    QCOMPARE(about.size(), QSize(259, 158));
    QCOMPARE(about.minimumSize(), about.maximumSize());  // the user cannot resize it
    QVERIFY(!(about.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QVERIFY(about.windowFlags() & Qt::WindowCloseButtonHint);
    QCOMPARE(about.Panel1->geometry(), QRect(8, 8, 241, 137));
    QCOMPARE(about.Panel1->frameShape(), QFrame::Box);
    QCOMPARE(about.Panel1->frameShadow(), QFrame::Sunken);
    QCOMPARE(about.Panel1->palette().color(QPalette::Window), platform::ToQColor(platform::Colour::ActiveBorder));
    QCOMPARE(about.ProgramIcon->geometry(), QRect(8, 8, 49, 121));
    QVERIFY(about.ProgramIcon->hasScaledContents());
    QCOMPARE(about.ProductName->text(), QString("Тест тулографии"));
    QCOMPARE(about.ProductName->pos(), QPoint(64, 8));
    QCOMPARE(platform::Bounds(about.ProductName).width(), 108);
    QCOMPARE(platform::Bounds(about.ProductName).height(), about.ProductName->heightForWidth(108));
    QCOMPARE(about.ProductName->palette().color(QPalette::WindowText), QColor(0, 0, 128));
    QCOMPARE(about.Label1->text(), QString("Версия  0.99"));
    QCOMPARE(about.Label1->pos(), QPoint(64, 72));
    QCOMPARE(about.Label2->pos(), QPoint(64, 96));
    QVERIFY(about.Label2->font().underline());
    QCOMPARE(about.Label2->palette().color(QPalette::WindowText), QColor(0, 0, 128));
    QVERIFY(!about.Label2->autoFillBackground());
    // The program has no home page: the label says where its help is, and names no made-up address.
    QCOMPARE(about.Label2->text(), QString("Руководство: клавиша F1"));
    for (QLabel* label : {static_cast<QLabel*>(about.ProductName), static_cast<QLabel*>(about.Label1),
                          static_cast<QLabel*>(about.Label2)})
        QVERIFY2(platform::Bounds(label).right() < about.Panel1->width() - 2, qPrintable(label->objectName()));
}

void tst_MainWindow::aboutWindowShowsItsLogo()
{
    Windows windows;
    ui::TAboutBox& about = windows.About();
    QVERIFY(Choose(windows.Main().about));
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    // pixmap() returns the picture as it was set, not as scaled for painting, so its original size
    // and pixels can be compared.
    const QPixmap logo = about.ProgramIcon->pixmap();
    QCOMPARE(logo.size(), QSize(45, 143));
    QCOMPARE(logo.depth(), 32);  // a 24-bit picture, held by the screen's pixmap
    // Both pictures are brought to one format first, so that a difference in how the pixmap stores
    // its pixels does not count as a difference in the picture.
    QCOMPARE(logo.toImage().convertToFormat(QImage::Format_RGB32),
             ui::AboutLogoImage().convertToFormat(QImage::Format_RGB32));
}

void tst_MainWindow::aboutWindowCentredFirstThenWhereItWasLeft()
{
    Windows windows;
    ui::TAboutBox& about = windows.About();
    QVERIFY(Choose(windows.Main().about));
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    // Both sides are evaluated again on every try, so the expected place follows the outer size
    // when the frame arrives after the window is shown.
    QTRY_COMPARE(about.frameGeometry().topLeft(), ScreenCentreFor(about, about.frameGeometry().size()));
    // Wine reports the frame of a fixed-size window as a pixel narrower than its client area.
    if (testsupport::UnderWine())
        QEXPECT_FAIL("", "wine's frame of a fixed-size window is narrower than the window", Continue);
    QVERIFY(about.frameGeometry().width() > 259);  // the frame counts in the centring

    about.move(30, 40);  // as the user dragging it
    QTRY_COMPARE(about.frameGeometry().topLeft(), QPoint(30, 40));
    about.close();
    QVERIFY(about.isHidden());
    QVERIFY(Choose(windows.Main().about));
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    // The window was closed but not destroyed, and showing it again must keep the place it was
    // left at. Centring it on every showing would fail here.
    QCOMPARE(about.frameGeometry().topLeft(), QPoint(30, 40));
}

void tst_MainWindow::aboutWhileVisibleChangesNothing()
{
    Windows windows;
    QVERIFY(Choose(windows.Main().about));
    QVERIFY(QTest::qWaitForWindowExposed(&windows.About()));
    // Moved away from the centre first; otherwise a second centring would leave the position
    // unchanged and go unnoticed.
    windows.About().move(50, 60);
    QTRY_COMPARE(windows.About().frameGeometry().topLeft(), QPoint(50, 60));
    QVERIFY(Choose(windows.Main().about));
    QCOMPARE(windows.About().frameGeometry().topLeft(), QPoint(50, 60));
    // topLevelWidgets() lists hidden windows too, so a second about window would be counted even
    // if it was never shown.
    int aboutWindows = 0;
    for (QWidget* window : QApplication::topLevelWidgets())
        aboutWindows += qobject_cast<ui::TAboutBox*>(window) != nullptr;
    QCOMPARE(aboutWindows, 1);
    QVERIFY(windows.Main().bgntest->isEnabled());  // the main window stays usable
    QVERIFY(QApplication::activeModalWidget() == nullptr);
}

void tst_MainWindow::closingAboutLeavesTheProgramRunning()
{
    Windows windows;
    QVERIFY(Choose(windows.Main().about));
    QVERIFY(QTest::qWaitForWindowExposed(&windows.About()));
    int loopResult = -1;
    // Runs once the loop below has started, well before the exit at 100 ms. If closing the about
    // window ended the program, exec() would return another code than 7.
    QTimer::singleShot(0, [&] { windows.About().close(); });
    QTimer::singleShot(100, [&] { QCoreApplication::exit(7); });  // only this ends the loop
    loopResult = QCoreApplication::exec();
    QCOMPARE(loopResult, 7);
    QVERIFY(windows.About().isHidden());
    QVERIFY(windows.Main().isVisible());
}

void tst_MainWindow::homePageLabelDoesNothingWhenClicked()
{
    Windows windows;
    QVERIFY(Choose(windows.Main().about));
    QVERIFY(QTest::qWaitForWindowExposed(&windows.About()));
    QLabel* link = windows.About().Label2;
    // Neither way of following a link is open: the label does not hand addresses to the system,
    // and without text interaction it does not react to the mouse. The click below confirms that
    // nothing opens or closes.
    QVERIFY(!link->openExternalLinks());
    QCOMPARE(link->textInteractionFlags(), Qt::TextInteractionFlags(Qt::NoTextInteraction));
    QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
    QVERIFY(windows.About().isVisible());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

// Creates the windows without the Windows fixture, so that the test itself decides when each is
// destroyed. The about window goes first, and the main window's pointer must survive that.
void tst_MainWindow::globalsGoBackToNullWithTheirWindows()
{
    auto main = std::make_unique<ui::TtulForm>();
    auto about = std::make_unique<ui::TAboutBox>();
    QCOMPARE(ui::tulForm, main.get());
    QCOMPARE(ui::AboutBox, about.get());
    // Not QCOMPARE: it would print a pointer that dangles by reading the object behind it.
    about.reset();
    QVERIFY2(ui::AboutBox == nullptr, "AboutBox still designates the destroyed about window");
    QCOMPARE(ui::tulForm, main.get());
    main.reset();
    QVERIFY2(ui::tulForm == nullptr, "tulForm still designates the destroyed main window");
}

// The real program, whose event loop a preloaded helper ends with code 3 once both windows exist:
// the process ends with that code, not with one of its own, and without a crash on the way out.
void tst_MainWindow::exitCodeIsTheEventLoops()
{
#ifndef TUL_EXIT_SHIM
    QSKIP("the helper is preloaded with LD_PRELOAD, which only the POSIX build has");
#else
    QTemporaryDir workingDirectory;
    QVERIFY(workingDirectory.isValid());
    // Starts from the test's own environment, so that settings the program may need to load its
    // libraries are kept; the entries below are added or replaced.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("LD_PRELOAD", TUL_EXIT_SHIM);
    // Under the address sanitizer its runtime must come first, unless told that a preload is meant.
    environment.insert("ASAN_OPTIONS", environment.value("ASAN_OPTIONS") + ":verify_asan_link_order=0");
    QProcess tul;
    tul.setProcessEnvironment(environment);
    // A temporary directory keeps anything the program might read or write in its working folder
    // apart from the source and build trees.
    tul.setWorkingDirectory(workingDirectory.path());
    tul.start(TUL_BINARY, QStringList{});
    QVERIFY2(tul.waitForFinished(30000), "tul did not end within 30 s");
    // Read before the checks so that the program's own error output can serve as the failure
    // message if it crashed.
    const QString said = QString::fromUtf8(tul.readAllStandardError());
    // Has to come before the exit code is compared, because QProcess gives no valid exit code
    // after a crash.
    QVERIFY2(tul.exitStatus() == QProcess::NormalExit, qPrintable(said));
    QCOMPARE(QString::fromUtf8(tul.readAllStandardOutput()).trimmed(), QString("AboutBox tulForm"));
    QCOMPARE(tul.exitCode(), 3);
#endif
}

void tst_MainWindow::exitEndsTheEventLoop()
{
    Windows windows;
    // Queued with a zero timer because the command must run inside exec(); asking a loop to quit
    // before it has started has no effect.
    QTimer::singleShot(0, [&] { QVERIFY(Choose(windows.Main().exit)); });
    QTimer::singleShot(5000, [] { QCoreApplication::exit(99); });  // a guard, in case it does not end
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(windows.Main().isHidden());
}

// Qt ends the loop by itself when the last visible window closes, but here the about window is
// still open. A result of 0 therefore shows that closing the main window ends the program by
// itself; if it did not, the guard would return 99.
void tst_MainWindow::closeBoxEndsTheEventLoopWithAboutOpen()
{
    Windows windows;
    QVERIFY(Choose(windows.Main().about));
    QTimer::singleShot(0, [&] { windows.Main().close(); });
    QTimer::singleShot(5000, [] { QCoreApplication::exit(99); });
    QCOMPARE(QCoreApplication::exec(), 0);
}

// Generates main() with the application object and runs the slots. The class is declared in a
// source file instead of a header, so moc's output is included below, after the declaration it
// depends on.
QTEST_MAIN(tst_MainWindow)
#include "tst_mainwindow.moc"
