#include "ui/tul.h"

#include "platform/application.h"
#include "platform/binding.h"
#include "platform/design.h"
#include "platform/documents.h"
#include "platform/focus.h"
#include "platform/keys.h"
#include "platform/speech.h"
#include "text/workfolder.h"
#include "ui/about.h"
#include "ui/failure.h"
#include "ui/fonts.h"
#include "ui/spokenscore.h"
#include "ui/texts.h"

#include <QDir>

namespace tul::ui {

// Set by the constructor and cleared by the destructor. ShowResults, ShowItem and the other free
// functions of the window reach its controls through this pointer and use it unchecked, so they
// may run only while the window exists; ExplainFailure does check it and returns an empty line
// when it is null.
TtulForm* tulForm = nullptr;

namespace {

using platform::Colour;
using platform::ControlDesign;
using platform::NoTabStop;
using platform::SpeechDesign;
using platform::Take;
using Kind = platform::ControlKind;
using enum platform::ControlOption;

// The controls of the main window as created, in creation order (each parent before its
// children). Every direct child of the window starts hidden; FormCreate and the two modes
// place each one before they show it. The result labels are tab stops while the results show, so
// that each score can be read again by keys.
// clang-format off
const ControlDesign MainWindowDesign[] = {
    // name         kind              parent  left  top width height caption  font  tab order  options  colour
    {"Box1",        Kind::GroupBox,   nullptr, 56, 152, 425, 140, nullptr, nullptr, 0, Hidden, Colour::BtnFace},
    {"Lableft",     Kind::Label,      "Box1",  16,  16, 169,  65, "", &StatementFont, NoTabStop, WordWrap | Centred, Colour::BtnFace},
    {"Labright",    Kind::Label,      "Box1", 240,  16, 172,  65, "", &StatementFont, NoTabStop, WordWrap | Centred, Colour::BtnFace},
    {"R1",          Kind::RadioButton, "Box1", 90, 110,  17,  17, "", nullptr, 0},
    {"R2",          Kind::RadioButton, "Box1", 128, 110, 17,  17, "", nullptr, 1},
    {"R3",          Kind::RadioButton, "Box1", 166, 110, 17,  17, "", nullptr, 2},
    {"R4",          Kind::RadioButton, "Box1", 205, 110, 17,  17, "", nullptr, 3},
    {"R5",          Kind::RadioButton, "Box1", 243, 110, 17,  17, "", nullptr, 4},
    {"R6",          Kind::RadioButton, "Box1", 282, 110, 17,  17, "", nullptr, 5},
    {"R7",          Kind::RadioButton, "Box1", 320, 110, 17,  17, "", nullptr, 6},
    {"StaticText1", Kind::StaticText, "Box1",  94,  93,  11,  17, "3", &DigitFont, 7},
    {"StaticText2", Kind::StaticText, "Box1", 130,  93,  11,  17, "2", &DigitFont, 8},
    {"StaticText3", Kind::StaticText, "Box1", 168,  93,  11,  17, "1", &DigitFont, 9},
    {"StaticText4", Kind::StaticText, "Box1", 208,  93,  11,  17, "0", &DigitFont, 10},
    {"StaticText5", Kind::StaticText, "Box1", 246,  93,  11,  17, "1", &DigitFont, 11},
    {"StaticText6", Kind::StaticText, "Box1", 286,  93,  11,  17, "2", &DigitFont, 12},
    {"StaticText7", Kind::StaticText, "Box1", 322,  93,  11,  17, "3", &DigitFont, 13},
    {"Memo1",       Kind::Memo,       nullptr, 56,  32, 369, 105, InstructionText, &WindowFont, 1, Hidden, Colour::ScrollBar},
    {"next",        Kind::Button,     nullptr, 440, 16,  75,  25, "Продолжить", nullptr, 2, Hidden},
    {"next1",       Kind::Button,     nullptr, 440, 48, 160,  25, "Следующий испытуемый", nullptr, 3, Hidden},
    {"Box2",        Kind::GroupBox,   nullptr, 72, 328, 320, 113, "Нажмите кнопку, соответствующую ответу в бланке", nullptr, 4, Hidden | ReadByFocus},
    {"blankLabel",  Kind::Label,      "Box2",  80,  24,   3,  13, "", nullptr, NoTabStop, AutoSize},
    {"passLab",     Kind::Label,      "Box2",  16,  94, 288,  17, "", &PassFont, NoTabStop, WordWrap | Hidden | Transparent},
    {"B1",          Kind::Button,     "Box2",  24,  56,  35,  35, "3", &AnswerButtonFont, 0, DeliberateKeys},
    {"B2",          Kind::Button,     "Box2",  64,  56,  35,  35, "2", &AnswerButtonFont, 1, DeliberateKeys},
    {"B3",          Kind::Button,     "Box2", 104,  56,  35,  35, "1", &AnswerButtonFont, 2, DeliberateKeys},
    {"B4",          Kind::Button,     "Box2", 144,  56,  35,  35, "0", &AnswerButtonFont, 3, DeliberateKeys},
    {"B5",          Kind::Button,     "Box2", 184,  56,  35,  35, "1", &AnswerButtonFont, 4, DeliberateKeys},
    {"B6",          Kind::Button,     "Box2", 224,  56,  35,  35, "2", &AnswerButtonFont, 5, DeliberateKeys},
    {"B7",          Kind::Button,     "Box2", 264,  56,  35,  35, "3", &AnswerButtonFont, 6, DeliberateKeys},
    {"noAnswer",    Kind::Button,     "Box2", 200,  20,  99,  25, "Нет ответа", nullptr, 7, DeliberateKeys},
    {"Box3",        Kind::GroupBox,   nullptr, 400, 312, 377, 137, "Результаты теста", nullptr, 5, Hidden},
    // The respondent's number in the run first: it is read before the scores.
    {"numberLab",   Kind::Label,      "Box3", 224,  14,  97, 13, "", nullptr, NoTabStop, AutoSize},
    // The first respondent's results stand after the same captions as every later one's.
    {"ojLab",       Kind::Label,      "Box3",  16,  32, 131, 13, ResultCaptions[0], nullptr, 0, AutoSize | ReadByTab},
    {"s1Lab",       Kind::Label,      "Box3",  16,  48, 123, 13, ResultCaptions[1], nullptr, 1, AutoSize | ReadByTab},
    {"s2Lab",       Kind::Label,      "Box3",  16,  64, 130, 13, ResultCaptions[2], nullptr, 2, AutoSize | ReadByTab},
    {"s3lab",       Kind::Label,      "Box3",  16,  80, 127, 13, ResultCaptions[3], nullptr, 3, AutoSize | ReadByTab},
    {"s4lab",       Kind::Label,      "Box3",  16,  96, 131, 13, ResultCaptions[4], nullptr, 4, AutoSize | ReadByTab},
    {"s5lab",       Kind::Label,      "Box3",  16, 112, 127, 13, ResultCaptions[5], nullptr, 5, AutoSize | ReadByTab},
    {"missingLab",  Kind::Label,      "Box3", 224,  32, 145, 58, "", nullptr, 6, WordWrap | Hidden | ReadByTab},
    {"checkLab",    Kind::Label,      "Box3", 224,  94, 145, 30, "", nullptr, 7, WordWrap | Hidden | ReadByTab},
    {"next3",       Kind::Button,     nullptr, 448, 120, 75,  25, "Продолжить", nullptr, 6, Hidden | Disabled},
};
// clang-format on

// What each position of the scale means, for a screen reader: the same for the options of
// the item screen and the answer buttons of a sheet. Left to right: codes 1 to 7.
// clang-format off
constexpr const char* ScaleNames[7] = {
    "3 слева: полностью верно левое утверждение",
    "2 слева: скорее верно левое утверждение",
    "1 слева: немного вернее левое утверждение",
    "0: оба утверждения одинаково верны",
    "1 справа: немного вернее правое утверждение",
    "2 справа: скорее верно правое утверждение",
    "3 справа: полностью верно правое утверждение",
};
constexpr const char* ScaleMeanings[7] = {
    "Цифра 3 у левого утверждения: оно верно, уверенность полная.",
    "Цифра 2 у левого утверждения: оно верно, уверенность средняя.",
    "Цифра 1 у левого утверждения: оно немного вернее правого, уверенность слабая.",
    "Цифра 0 посередине шкалы: оба утверждения одинаково верны.",
    "Цифра 1 у правого утверждения: оно немного вернее левого, уверенность слабая.",
    "Цифра 2 у правого утверждения: оно верно, уверенность средняя.",
    "Цифра 3 у правого утверждения: оно верно, уверенность полная.",
};
constexpr const char* LeftContext = "Левое утверждение: %1";
constexpr const char* RightContext = "Правое утверждение: %1";
constexpr const char* BothContext = "Слева: %1 Справа: %2";
constexpr const char* ItemContext = "%1.";
// The answer box takes the focus when a sheet's item comes up, so that a screen reader reads
// which item is keyed, the line below the buttons (the second pass, or the difference to
// settle with both answers) and how to key; no answer button has it, so that no stray key keys
// an answer.
constexpr const char* AnswerBoxContext = "%1. %2 Клавиши 1–7 вводят ответ по порядку кнопок слева направо, "
                                         "0 или Delete — нет ответа, Backspace — вернуться назад.";
constexpr const char* NoAnswerMeaning = "Ответ в бланке не отмечен или отмечен неясно.";
constexpr const char* WindowMeaning =
    "Опросник из двадцати пар противоположных утверждений. "
    "Меню «Тест» начинает тест на экране или ввод ответов с бланков.";

// How the main window reads to a screen reader. Nothing here is shown: the captions stay the
// design's. The options and the item box take the current item's statements as context, the
// answer buttons and their box the number of the item being keyed.
const SpeechDesign MainWindowSpeech[] = {
    // name      spoken name         description       context       context labels          reading
    {"tulForm",  nullptr,            WindowMeaning},
    {"Box1",     "Пара утверждений", nullptr,          BothContext,  {"Lableft", "Labright"}},
    {"Lableft",  nullptr,            "Левое утверждение"},
    {"Labright", nullptr,            "Правое утверждение"},
    {"R1",       ScaleNames[0],      ScaleMeanings[0], LeftContext,  {"Lableft"}},
    {"R2",       ScaleNames[1],      ScaleMeanings[1], LeftContext,  {"Lableft"}},
    {"R3",       ScaleNames[2],      ScaleMeanings[2], LeftContext,  {"Lableft"}},
    {"R4",       ScaleNames[3],      ScaleMeanings[3], BothContext,  {"Lableft", "Labright"}},
    {"R5",       ScaleNames[4],      ScaleMeanings[4], RightContext, {"Labright"}},
    {"R6",       ScaleNames[5],      ScaleMeanings[5], RightContext, {"Labright"}},
    {"R7",       ScaleNames[6],      ScaleMeanings[6], RightContext, {"Labright"}},
    {"Memo1",    "Инструкция",       "Прочитайте инструкцию и нажмите «Продолжить»."},
    {"next",     nullptr,            "С инструкции — к первому утверждению, с результатов — к следующему испытуемому."},
    {"next1",    nullptr,            "Ввод следующего бланка с первого утверждения."},
    {"next3",    nullptr,            "Запомнить ответ и перейти к следующему утверждению, после двадцатого — к результатам."},
    {"Box2",     nullptr,            nullptr,          AnswerBoxContext, {"blankLabel", "passLab"}},
    {"B1",       ScaleNames[0],      ScaleMeanings[0], ItemContext,  {"blankLabel"}},
    {"B2",       ScaleNames[1],      ScaleMeanings[1], ItemContext,  {"blankLabel"}},
    {"B3",       ScaleNames[2],      ScaleMeanings[2], ItemContext,  {"blankLabel"}},
    {"B4",       ScaleNames[3],      ScaleMeanings[3], ItemContext,  {"blankLabel"}},
    {"B5",       ScaleNames[4],      ScaleMeanings[4], ItemContext,  {"blankLabel"}},
    {"B6",       ScaleNames[5],      ScaleMeanings[5], ItemContext,  {"blankLabel"}},
    {"B7",       ScaleNames[6],      ScaleMeanings[6], ItemContext,  {"blankLabel"}},
    {"noAnswer", nullptr,            NoAnswerMeaning,  ItemContext,  {"blankLabel"}},
    {"ojLab",    nullptr,            "Общий балл",       nullptr,    {},                     SpokenScore},
    {"s1Lab",    nullptr,            "Балл по субшкале", nullptr,    {},                     SpokenScore},
    {"s2Lab",    nullptr,            "Балл по субшкале", nullptr,    {},                     SpokenScore},
    {"s3lab",    nullptr,            "Балл по субшкале", nullptr,    {},                     SpokenScore},
    {"s4lab",    nullptr,            "Балл по субшкале", nullptr,    {},                     SpokenScore},
    {"s5lab",    nullptr,            "Балл по субшкале", nullptr,    {},                     SpokenScore},
};
// clang-format on

// What the go-on buttons read with them: the screen they go on from, so that a screen reader
// hears the instruction or the six scores as the focus lands on the button, or as the screen
// changes under it (see platform::ScreenReading).
// clang-format off
const platform::ScreenReading MainWindowScreens[] = {
    // control  while shown  then
    {"next",    "Memo1",     "«Продолжить» — к первому утверждению."},
    {"next",    "Box3",      "«Продолжить» — к следующему испытуемому."},
    {"next1",   "Box3",      "«Следующий испытуемый» — ввод следующего бланка с первого утверждения."},
};
// clang-format on

// The keys that key a sheet faster, named where the answer buttons are.
constexpr const char* BlankKeysHint = "Клавиши 1–7 (верхний ряд или цифровая клавиатура)\n"
                                      "нажимают кнопки по порядку слева направо:\n"
                                      "1 — левая «3», 4 — «0», 7 — правая «3».\n"
                                      "0 или Delete — нет ответа.\n"
                                      "Backspace — вернуться к предыдущему утверждению\n"
                                      "и ввести его ответ заново.";

}  // namespace

TtulForm::TtulForm() : Form(Frame::Sizeable)
{
    tulForm = this;  // valid from here on, so that FormCreate can use it
    setObjectName("tulForm");
    documentFolders = platform::ShippedDocumentFolders();
    setWindowTitle(QString::fromUtf8(WindowTitle));
    SetWindowFont(WindowFont);
    SetColour(Colour::BtnFace);
    move(62, 11);
    SetOuterWidth(812);
    SetOuterHeight(612);

    BuildMenu();
    platform::BuildControls(MainWindowDesign, ClientArea());
    platform::DescribeControls(MainWindowSpeech, this);
    platform::ReadScreens(MainWindowScreens, this);
    TakeControls();
    // The results panel's own menu, and Ctrl+C while it shows: the respondent's row to paste.
    copyResults = new QAction(QStringLiteral("Копировать результаты"), Box3);
    copyResults->setObjectName("copyResults");
    copyResults->setShortcut(QKeySequence::Copy);
    copyResults->setShortcutContext(Qt::WindowShortcut);
    copyResults->setEnabled(false);
    Box3->addAction(copyResults);
    Box3->setContextMenuPolicy(Qt::ActionsContextMenu);
    Box2->setToolTip(QString::fromUtf8(BlankKeysHint));
    BindEvents();
    // The error box of a failed report step says, below the message, what could not be done
    // and how to go on.
    platform::SetErrorExplanation(ExplainFailure);
    // "report.txt" is made in the folder the program was started in, looked for by its path
    // again should that folder be removed and made anew.
    text::RememberWorkingFolder();
    FormCreate();
}

// Takes the error explanation out first, so that no later error box asks ExplainFailure about a
// window that is going away, then clears the global pointer. Both are done before the base class
// is destroyed, and with it the child controls.
TtulForm::~TtulForm()
{
    platform::SetErrorExplanation(nullptr);
    tulForm = nullptr;
}

void TtulForm::BuildMenu()
{
    MainMenu1 = menuBar();
    MainMenu1->setObjectName("MainMenu1");
    auto addMenu = [this](const char* name, const QString& caption) {
        QMenu* menu = MainMenu1->addMenu(caption);
        menu->setObjectName(name);
        menu->menuAction()->setObjectName(name);
        return menu;
    };
    auto addItem = [](QMenu* menu, const char* name, const QString& caption) {
        QAction* item = menu->addAction(caption);
        item->setObjectName(name);
        return item;
    };
    test = addMenu("test", QStringLiteral("Тест"));
    bgntest = addItem(test, "bgntest", QStringLiteral("Выполнить"));
    blank = addItem(test, "blank", QStringLiteral("Ввод с бланков"));
    doubleEntry = addItem(test, "doubleEntry", QStringLiteral("Двойной ввод"));
    doubleEntry->setCheckable(true);  // off until chosen; kept for the rest of the run
    session = addItem(test, "session", QStringLiteral("Результаты сеанса"));
    session->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    saveTo = addItem(test, "saveTo", QStringLiteral("Сохранять в файл…"));
    saveTo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    exit = addItem(test, "exit", QStringLiteral("Выход"));
    N1 = addMenu("N1", QStringLiteral("?"));
    guide = addItem(N1, "guide", QStringLiteral("Руководство"));
    guide->setShortcut(QKeySequence(Qt::Key_F1));
    sheet = addItem(N1, "sheet", QStringLiteral("Бланк для печати"));
    about = addItem(N1, "about", QStringLiteral("О программе"));
    platform::BindMenuKeys(MainMenu1);
}

void TtulForm::TakeControls()
{
    Take(Box1, this, "Box1");
    Take(Lableft, this, "Lableft");
    Take(Labright, this, "Labright");
    Take(R1, this, "R1");
    Take(R2, this, "R2");
    Take(R3, this, "R3");
    Take(R4, this, "R4");
    Take(R5, this, "R5");
    Take(R6, this, "R6");
    Take(R7, this, "R7");
    Take(StaticText1, this, "StaticText1");
    Take(StaticText2, this, "StaticText2");
    Take(StaticText3, this, "StaticText3");
    Take(StaticText4, this, "StaticText4");
    Take(StaticText5, this, "StaticText5");
    Take(StaticText6, this, "StaticText6");
    Take(StaticText7, this, "StaticText7");
    Take(Memo1, this, "Memo1");
    Take(next, this, "next");
    Take(next1, this, "next1");
    Take(Box2, this, "Box2");
    Take(B1, this, "B1");
    Take(B2, this, "B2");
    Take(B3, this, "B3");
    Take(B4, this, "B4");
    Take(B5, this, "B5");
    Take(B6, this, "B6");
    Take(B7, this, "B7");
    Take(noAnswer, this, "noAnswer");
    Take(blankLabel, this, "blankLabel");
    Take(passLab, this, "passLab");
    Take(Box3, this, "Box3");
    Take(ojLab, this, "ojLab");
    Take(s1Lab, this, "s1Lab");
    Take(s2Lab, this, "s2Lab");
    Take(s3lab, this, "s3lab");
    Take(s4lab, this, "s4lab");
    Take(s5lab, this, "s5lab");
    Take(missingLab, this, "missingLab");
    Take(numberLab, this, "numberLab");
    Take(checkLab, this, "checkLab");
    Take(next3, this, "next3");
}

// Every event the program handles, bound in this one place.
void TtulForm::BindEvents()
{
    using platform::OnClick;
    OnClick(bgntest, [this] { bgntestClick(); });
    OnClick(blank, [this] { blankClick(); });
    OnClick(doubleEntry, [this] { doubleEntryClick(); });
    OnClick(exit, [this] { exitClick(); });
    OnClick(guide, [this] { guideClick(); });
    OnClick(sheet, [this] { sheetClick(); });
    OnClick(about, [this] { aboutClick(); });
    OnClick(next, [this] { nextClick(); });
    OnClick(next1, [this] { next1Click(); });
    OnClick(next3, [this] { next3Click(); });
    OnClick(R1, [this] { R1Click(); });
    OnClick(R2, [this] { R2Click(); });
    OnClick(R3, [this] { R3Click(); });
    OnClick(R4, [this] { R4Click(); });
    OnClick(R5, [this] { R5Click(); });
    OnClick(R6, [this] { R6Click(); });
    OnClick(R7, [this] { R7Click(); });
    OnClick(B1, [this] { B1Click(); });
    OnClick(B2, [this] { B2Click(); });
    OnClick(B3, [this] { B3Click(); });
    OnClick(B4, [this] { B4Click(); });
    OnClick(B5, [this] { B5Click(); });
    OnClick(B6, [this] { B6Click(); });
    OnClick(B7, [this] { B7Click(); });
    OnClick(session, [this] { sessionClick(); });
    OnClick(saveTo, [this] { saveToClick(); });
    OnClick(copyResults, [this] { copyResultsClick(); });
    SetCloseQuery([this] { return FormCloseQuery(); });
    OnClick(noAnswer, [this] { noAnswerClick(); });
    platform::OnDigitKey(this, [this](int digit) { FormDigitKeyDown(digit); });
    platform::OnKey(this, Qt::Key_Backspace, [this] { FormBackspaceKeyDown(); });
    platform::OnKey(this, Qt::Key_Delete, [this] { FormDeleteKeyDown(); });
}

bool TtulForm::BlankEntryMode() const { return blank->isVisible() && !blank->isEnabled(); }

// Gives the window its starting size and puts Box1 where the item screen needs it. Box1 is placed
// only here, because nextClick shows it without moving it; the handlers position Memo1, Box2, Box3
// and the buttons themselves before showing them.
void TtulForm::FormCreate()
{
    // ShowResults sets the same 250 by 450 again, after nextClick has raised the height to 300 for
    // the item screen.
    tulForm->SetOuterHeight(250);
    tulForm->SetOuterWidth(450);
    tulForm->SetScreenCenterPlacement();
    platform::SetHeight(Box1, 140);
    platform::SetWidth(Box1, 420);
    platform::SetLeft(Box1, 10);
    // The box ends at 25 + 140 = 165, which leaves 35 pixels above next3, placed at 200 by
    // nextClick. A taller or lower box has to keep clear of that button.
    platform::SetTop(Box1, 25);
}

void TtulForm::exitClick()
{
    close();  // exactly as the close box: closing the main window ends the program
}

void TtulForm::guideClick() { OpenShippedDocument(GuideFileName, "Руководство не найдено."); }

void TtulForm::sheetClick() { OpenShippedDocument(SheetFileName, "Бланк для печати не найден."); }

// Opens a document that comes with the program in the desktop's viewer; where it is missing, or
// the desktop has no viewer for it, a notice says so and where the file was looked for.
void TtulForm::OpenShippedDocument(const char* fileName, const char* notFound)
{
    const QString name = QString::fromUtf8(fileName);
    const platform::DocumentSearch search = platform::FindDocument(name, documentFolders);
    // Each path stands on a line of its own, whatever it holds.
    QStringList paths;
    for (const QString& path : search.tried)
        paths << platform::PathForLine(path);
    if (search.found.isEmpty()) {
        platform::ShowNotice(this, windowTitle(),
                             QString::fromUtf8(notFound) + QStringLiteral(" Файл %1 искали здесь:\n").arg(name) +
                                 paths.join(u'\n') +
                                 QStringLiteral("\nПереустановите программу или положите файл в одну из этих папок."));
        return;
    }
    if (!platform::OpenWithDesktopViewer(search.found))
        platform::ShowNotice(this, windowTitle(),
                             QStringLiteral("Не удалось открыть файл\n%1\nВ системе нет программы, которая "
                                            "открывает такие файлы. Откройте его сами из этой папки.")
                                 .arg(platform::PathForLine(QDir::toNativeSeparators(search.found))));
}

// Uses AboutBox without a check, so the about window must have been created before this item can
// be chosen. A minimised window does not count as hidden in Qt, so choosing the item again does
// not restore it.
void TtulForm::aboutClick()
{
    if (AboutBox->isHidden())
        AboutBox->show();  // modeless; an already visible about window is left as it is
}

}  // namespace tul::ui
