#pragma once

// Starting the toolkit: the application object, and the toolkit's own texts in Russian.

#include <QApplication>

#include <memory>

namespace tul::platform {

// Where the toolkit keeps its translations.
QString ToolkitTranslations();

// Creates the application object, with the toolkit's own texts in Russian (LoadToolkitTranslation,
// and the standard button «ОК» in Cyrillic letters, which that translation leaves in Latin ones).
// Where it cannot reach a display (none is set, or the one set does not answer), this writes one
// line that says so to standard error and ends the process with exit code 1, instead of the
// toolkit's messages and an abort. Should the toolkit fail to start for another reason, its own
// messages are written and the process ends with code 1 too. So it does, with one line, where
// the address-space or open-file limit leaves too little room for the toolkit to start its
// windows (ShortOfRoomToStart); otherwise it takes the descriptor kept in reserve for the error
// box first. Messages the toolkit gives while starting are passed on once it has started.
//
// The windows follow the desktop's scale (Xft.dpi on X11, the display scale on Windows), as the
// toolkit does by itself; QT_SCALE_FACTOR, when set, is the scale instead, where the toolkit
// would multiply the two (see FollowScaleFactorAlone).
std::unique_ptr<QApplication> StartApplication(int& argc, char** argv);

// Where QT_SCALE_FACTOR is set, tells the toolkit, before the application object exists, to
// leave the desktop's own scale out and to size fonts for 96 pixels per inch, so that the
// factor alone scales everything (on a desktop at 150 %, a factor of 2 gives 2, not 3). What the
// user has set of QT_ENABLE_HIGHDPI_SCALING and QT_FONT_DPI is left as it is.
void FollowScaleFactorAlone();

// Makes the toolkit's own texts Russian (standard buttons such as the error box's, context
// menus) from the toolkit's translation "qtbase_ru" in `directory`, by default the toolkit's own
// translations directory. The program's own captions and messages are not translated and stay
// as they are. Returns false, and changes nothing, where that translation is not there.
bool LoadToolkitTranslation(QCoreApplication& application, const QString& directory = ToolkitTranslations());

}  // namespace tul::platform
