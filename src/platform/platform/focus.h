#pragma once

// Where the keyboard focus goes: the input watch that tells a keyboard user from a mouse user,
// the focus settled on a tab stop after every handler, and the menu bar by the F10 key.

#include <QMenuBar>
#include <QWidget>

namespace tul::platform {

// Watches the application's key and mouse presses from now on, so that a focus that moves
// without the Tab key (SettleFocus) shows its frame only to a keyboard user, as Tab would.
// Call once the application object exists, before the first window takes input: the program
// at start-up, and tests that drive windows with keys. Without it every settled focus reads
// as moved by the program, with no frame for the keyboard. Calling it again changes nothing.
// It also reads each key as a press or a held key's repeat by the keyboard's repeat delay where
// the toolkit's own mark can be wrong (X11): two presses of a key, however close, count twice,
// and a key held down counts once, everywhere.
void InstallInputWatch();

// The keyboard focus rests only on a control that the Tab key can reach: shown, enabled and a
// tab stop. When the control that has it is hidden or disabled or stops being a tab stop, or
// no control has it, it moves to the first tab stop of the window's screen, in the tab order,
// that the user acts on (a read-only text is read, and taken only where the screen has nothing
// else); where the screen has none, no control keeps it. Checked after every event handler.
void SettleFocus(QWidget* window);
void SettleFocusOfAllWindows();

// The menu bar by keyboard: F10 opens the first menu, as Alt followed by Down does.
void BindMenuKeys(QMenuBar* menuBar);

}  // namespace tul::platform
