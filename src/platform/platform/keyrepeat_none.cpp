#include "platform/keyrepeat.h"

namespace tul::platform {

// Windows marks a repeat itself, by the key's state before the message; the toolkit passes it on.
HeldKeys::RepeatDelay SystemRepeatDelay() { return {}; }

}  // namespace tul::platform
