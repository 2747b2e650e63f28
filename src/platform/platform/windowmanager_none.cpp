/*
 * Stub that leaves every native event to Qt, unexamined.
 */
#include "platform/windowmanager.h"

namespace tul::platform {

bool HandleWindowManagerEvent(Form&, const QByteArray&, void*) { return false; }

}  // namespace tul::platform
