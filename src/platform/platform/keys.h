#pragma once

// Keys that a window handles wherever its focus is: shortcuts that add speed to what the
// controls already do, and add nothing to the window itself.

#include <QKeyEvent>
#include <QString>
#include <QWidget>

#include <functional>

namespace tul::platform {

// The digit a key press stands for, 0 to 9, or -1 for any other key. A digit is the key that
// types it (the top row or the keypad with Num Lock on) or, whatever the keyboard layout types
// there, a key of the top row by its place: the key left of "2" counts as 1 on an AZERTY or a
// Dvorak keyboard too. Shift does not change the digit; Ctrl, Alt, AltGr and Meta make it no
// digit at all. `windowSystem` is the toolkit's platform name ("xcb", "windows"), which says how
// the keys' places are numbered.
int DigitOf(const QKeyEvent& event, const QString& windowSystem);

// Binds a handler to the digit keys of a window, and one to another key: it runs on a press
// that no control of the window has used, while no menu or modal window has the keyboard. A key
// held down runs it once: the repeats of a held key are taken and do nothing. The handler runs
// as every event handler does (RunGuarded, then the focus settled).
void OnDigitKey(QWidget* window, std::function<void(int digit)> handler);
void OnKey(QWidget* window, Qt::Key key, std::function<void()> handler);

}  // namespace tul::platform
