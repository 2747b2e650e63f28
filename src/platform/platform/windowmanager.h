#pragma once

// What a window manager asks of a form that Qt does not pass on, answered per windowing system
// (windowmanager_xcb.cpp for X11; elsewhere nothing needs it).

#include <QByteArray>

namespace tul::platform {

class Form;

// Called with every native event of the form's window, before Qt handles it. True if the event
// was dealt with and Qt must not see it.
//  - A close request to a form that a modal window blocks (an error box, the progress window)
//    closes the form all the same: Qt would drop it, and closing the main window must end the
//    program whatever is open.
//  - A form without a maximise box that is maximised in one direction only (openbox's middle or
//    right click on its maximise button) goes back to its normal state, as a full maximise does;
//    Qt reports no window state for it.
bool HandleWindowManagerEvent(Form& form, const QByteArray& eventType, void* message);

// Runs the event loop until every input the window system has sent the program so far has come
// through it (where a caller that swallows input swallows it). On X11 a round trip is not
// enough: the toolkit's reader thread may not yet have passed on the events read with its reply.
void TakeInputSoFar();

}  // namespace tul::platform
