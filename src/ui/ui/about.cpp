#include "ui/about.h"

#include "ui/artwork.h"
#include "ui/fonts.h"

#include "platform/design.h"
#include "platform/speech.h"

namespace tul::ui {

TAboutBox* AboutBox = nullptr;

namespace {

using platform::Colour;
using platform::ControlDesign;
using platform::NoTabStop;
using platform::Take;
using Kind = platform::ControlKind;
using enum platform::ControlOption;

inline constexpr platform::FontDesign ProductNameFont{"Georgia", 13, false, false, Colour::Navy};
inline constexpr platform::FontDesign LinkFont{"MS Sans Serif", 11, false, true, Colour::Navy};

// clang-format off
const ControlDesign AboutDesign[] = {
    // name          kind         parent    left top width height caption     font   tab order  options  colour
    {"Panel1",      Kind::Panel, nullptr,    8,  8, 241, 137, nullptr, nullptr, 0, 0, Colour::ActiveBorder},
    {"ProgramIcon", Kind::Image, "Panel1",   8,  8,  49, 121, nullptr, nullptr, NoTabStop},
    {"ProductName", Kind::Label, "Panel1",  64,  8, 108,  45, "Тест тулографии", &ProductNameFont, NoTabStop, WordWrap | AutoSize},
    // The version is the project's own (CMakeLists.txt).
    {"Label1",      Kind::Label, "Panel1",  64, 72,  64,  13, "Версия  " TUL_VERSION, nullptr, NoTabStop, AutoSize},
    // Where the program's help is: it has no home page of its own to name. Looks like a link
    // but does nothing when clicked.
    {"Label2",      Kind::Label, "Panel1",  64, 96,  91,  13, "Руководство: клавиша F1", &LinkFont, NoTabStop, AutoSize | Transparent},
};

// How the about window reads to a screen reader; nothing here is shown.
const platform::SpeechDesign AboutSpeech[] = {
    // name          spoken name          description
    {"AboutBox",    nullptr,             "Название и версия программы, где открыть руководство."},
    {"ProgramIcon", "Логотип программы", nullptr},
    {"Label2",      nullptr,             "Руководство открывается клавишей F1 или из меню «?» главного окна"},
};
// clang-format on

}  // namespace

TAboutBox::TAboutBox() : Form(Frame::Single)
{
    AboutBox = this;
    setObjectName("AboutBox");
    setWindowTitle(QStringLiteral("О программе Тест ТУЛ"));
    SetWindowFont(WindowFont);
    SetColour(Colour::BtnFace);
    SetClientSize(259, 158);
    move(276, 215);
    SetScreenCenterPlacement();

    platform::BuildControls(AboutDesign, ClientArea());
    platform::DescribeControls(AboutSpeech, this);
    Take(Panel1, this, "Panel1");
    Take(ProgramIcon, this, "ProgramIcon");
    Take(ProductName, this, "ProductName");
    Take(Label1, this, "Label1");
    Take(Label2, this, "Label2");
    ProgramIcon->SetPicture(AboutLogoImage);
}

TAboutBox::~TAboutBox() { AboutBox = nullptr; }

}  // namespace tul::ui
