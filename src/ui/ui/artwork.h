#pragma once

// The program's two pictures, drawn here rather than loaded, so that they need no
// image files at run time and come out the same on every machine.

#include <QIcon>
#include <QImage>

#include <array>

namespace tul::ui {

// The sizes, in pixels, at which the icon is drawn for the desktop's icon theme.
inline constexpr std::array<int, 6> ApplicationIconSizes{16, 32, 48, 64, 128, 256};

// The application icon at one of ApplicationIconSizes, square, all of one design: grey lettering
// "ТУЛ" on a transparent ground. At 16 and 32 pixel by pixel, indexed with a 16-entry colour
// table; from 48 up drawn from the letters' outlines with antialiasing. A null image for any
// other size. Needs no application object.
QImage ApplicationIconImage(int size);

// The sizes at which the program hands its icon to the window system: what title bars, task
// bars and window switchers show (openbox's switcher, the largest, shows 34 pixels). The icon
// theme's larger sizes are files the package installs.
inline constexpr std::array<int, 3> WindowIconSizes{16, 32, 48};

// The program's one icon, set on the application once; every window shows it. The pictures of
// ApplicationIconImage at WindowIconSizes, drawn when the program is built and compiled into it
// (packaging/CMakeLists.txt, the tul_window_icon library), so that nothing is drawn at start-up;
// they are read when the window system first asks for the icon. Without that library the icon
// has no size. Needs a QGuiApplication.
QIcon ApplicationIcon();

// The about window's logo: 45 wide, 143 high, 24 bits per pixel, the word "ТУЛ" in
// outlined blue letters reading from bottom to top on a silver field (192, 192, 192).
// Drawn for being shown stretched to 49 x 121. Needs no application object.
QImage AboutLogoImage();

}  // namespace tul::ui
