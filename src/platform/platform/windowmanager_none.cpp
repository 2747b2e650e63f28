#include "platform/windowmanager.h"

#include <QGuiApplication>

namespace tul::platform {

bool HandleWindowManagerEvent(Form&, const QByteArray&, void*) { return false; }

// The window system's queue is the window thread's own: a round trip fetches all of it.
void TakeInputSoFar() { QGuiApplication::sync(); }

}  // namespace tul::platform
