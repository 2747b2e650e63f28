#pragma once

// The program's two pictures, drawn here rather than loaded, so that they need no
// image files at run time and come out the same on every machine.

#include <QIcon>
#include <QImage>

namespace tul::ui {

// The application icon: 32 x 32, indexed with a 16-entry colour table, grey lettering
// "ТУЛ" on a transparent ground. Needs no application object.
QImage ApplicationIconImage();

// The icon above as a QIcon. Needs a QGuiApplication (it goes through a QPixmap).
QIcon ApplicationIcon();

// The about window's logo: 45 wide, 143 high, 24 bits per pixel, the word "ТУЛ" in
// outlined blue letters reading from bottom to top on a silver field (192, 192, 192).
// Drawn for being shown stretched to 49 x 121. Needs no application object.
QImage AboutLogoImage();

}  // namespace tul::ui
