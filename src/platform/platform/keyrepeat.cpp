#include "platform/keyrepeat.h"

#include <utility>

namespace tul::platform {

namespace {

// A key by its place on the keyboard where the window system names it, else by what it types.
quint64 IdentityOf(const QKeyEvent& event)
{
    if (event.nativeScanCode() != 0)
        return event.nativeScanCode();
    return (quint64{1} << 32) | static_cast<quint32>(event.key());
}

}  // namespace

HeldKeys::HeldKeys(RepeatDelay repeatDelay) : repeatDelay_(std::move(repeatDelay)) {}

// The keyboard's timer never fires before the delay; half of it leaves room for the rounding of
// the server's clock and for a delay changed meanwhile, and no hand or device holds a key that
// long only to press it again within the millisecond it lets go.
bool HeldKeys::MayBeRepeatAfter(quint32 scanCode, quint64 held) const
{
    const std::optional<std::chrono::milliseconds> delay = repeatDelay_(scanCode);
    return delay && std::chrono::milliseconds(held) >= *delay / 2;
}

HeldKeys::Reading HeldKeys::Judge(const QKeyEvent& event)
{
    Key& key = keys_[IdentityOf(event)];
    // Server times are 32 bits of milliseconds and wrap round every 49 days.
    const auto time = static_cast<quint32>(event.timestamp());
    if (event.type() == QEvent::KeyRelease) {
        key.released = true;
        key.releasedAt = time;
        key.releaseWasRepeat = MayBeRepeatAfter(event.nativeScanCode(), static_cast<quint32>(time - key.heldSince));
        return event.isAutoRepeat() && !key.releaseWasRepeat ? Reading::AsPress : Reading::AsMarked;
    }
    if (event.type() != QEvent::KeyPress)
        return Reading::AsMarked;
    // A press at the very time of the key's release is a repeat exactly when that release was
    // one. A time of 0 is no time at all: the event was made by the program itself.
    const bool pairedWithRelease = key.released && time != 0 && time == key.releasedAt;
    key.released = false;
    if (pairedWithRelease && key.releaseWasRepeat)
        return event.isAutoRepeat() ? Reading::AsMarked : Reading::AsRepeat;
    if (pairedWithRelease) {
        key.heldSince = time;
        return event.isAutoRepeat() ? Reading::AsPress : Reading::AsMarked;
    }
    if (!event.isAutoRepeat())
        key.heldSince = time;
    return Reading::AsMarked;
}

}  // namespace tul::platform
