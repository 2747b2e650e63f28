#pragma once

// A key held down against the same key pressed twice. X11 repeats a held key as a release and a
// press that carry the same server time, and the toolkit marks such a pair as a repeat when it
// finds the press already queued as it handles the release; but a keyboard-wedge device, a
// remote desktop or a script can release and press a key again within one millisecond too.
// Only a held key waits: its repeats begin no sooner than the keyboard's repeat delay after its
// first press. HeldKeys tells the two apart by that, and says how each key event must read.

#include <QKeyEvent>

#include <chrono>
#include <functional>
#include <optional>
#include <unordered_map>

namespace tul::platform {

class HeldKeys {
public:
    // How long the keyboard holds a key before it repeats it, for the key of this native scan
    // code; none for a key that the keyboard does not repeat.
    using RepeatDelay = std::function<std::optional<std::chrono::milliseconds>(quint32 scanCode)>;

    explicit HeldKeys(RepeatDelay repeatDelay);

    enum class Reading {
        AsMarked,  // the toolkit's mark is right
        AsPress,   // a press or release of its own, which the toolkit marked as a repeat
        AsRepeat,  // a held key's repeat, which the toolkit left unmarked
    };
    // Each key press and release, in the order they came, once.
    Reading Judge(const QKeyEvent& event);

private:
    struct Key {
        quint64 heldSince = 0;  // the press that began the key's hold
        quint64 releasedAt = 0;
        bool released = false;
        bool releaseWasRepeat = false;
    };
    bool MayBeRepeatAfter(quint32 scanCode, quint64 held) const;

    RepeatDelay repeatDelay_;
    std::unordered_map<quint64, Key> keys_;
};

// The repeat delay of the keyboard of the window system the application runs on, read from it
// (on X11, from the XKB extension); none where the window system marks its repeats itself
// (Windows, Wayland) or there is none (the offscreen platform): there the toolkit's mark holds.
HeldKeys::RepeatDelay SystemRepeatDelay();

}  // namespace tul::platform
