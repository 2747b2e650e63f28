#pragma once

// The about window.

#include "platform/controls.h"
#include "platform/form.h"

namespace tul::ui {

// The about window: the program's name, version and home page. No logic of its own;
// closing it only hides it.
class TAboutBox : public platform::Form {
    Q_OBJECT
public:
    TAboutBox();
    ~TAboutBox() override;  // AboutBox goes back to null: nothing can reach a destroyed window

    platform::Panel* Panel1;
    platform::Image* ProgramIcon;
    platform::Label* ProductName;
    platform::Label* Label1;
    platform::Label* Label2;
};

// The one about window, created hidden at start-up.
extern TAboutBox* AboutBox;

}  // namespace tul::ui
