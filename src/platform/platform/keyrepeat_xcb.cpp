#include "platform/keyrepeat.h"

#include <QGuiApplication>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>
// The XKB binding names a member "explicit", a word of C++; it is renamed while the header is read.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

namespace tul::platform {

namespace {

using Clock = std::chrono::steady_clock;

// What the X server's keyboard repeats, and after how long.
struct RepeatControls {
    bool repeats = true;
    std::chrono::milliseconds delay{0};
    std::uint8_t perKey[32] = {};  // a bit for each key code: whether that key repeats
};

// Asked of the server whenever a held key may be in question, at most once a second, so that a
// delay changed in the desktop's settings counts from then on.
std::optional<RepeatControls> ReadControls(xcb_connection_t* connection)
{
    const std::unique_ptr<xcb_xkb_get_controls_reply_t, decltype(&std::free)> reply(
        xcb_xkb_get_controls_reply(connection, xcb_xkb_get_controls(connection, XCB_XKB_ID_USE_CORE_KBD), nullptr),
        &std::free);
    if (!reply)
        return std::nullopt;
    RepeatControls controls;
    controls.repeats = (reply->enabledControls & XCB_XKB_BOOL_CTRL_REPEAT_KEYS) != 0;
    controls.delay = std::chrono::milliseconds(reply->repeatDelay);
    for (std::size_t i = 0; i < sizeof controls.perKey; ++i)
        controls.perKey[i] = reply->perKeyRepeat[i];
    return controls;
}

}  // namespace

HeldKeys::RepeatDelay SystemRepeatDelay()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return {};
    struct Cache {
        std::optional<RepeatControls> controls;
        Clock::time_point readAt;
        bool read = false;
    };
    return
        [connection, cache = std::make_shared<Cache>()](quint32 scanCode) -> std::optional<std::chrono::milliseconds> {
            const Clock::time_point now = Clock::now();
            if (!cache->read || now - cache->readAt > std::chrono::seconds(1)) {
                cache->controls = ReadControls(connection);
                cache->readAt = now;
                cache->read = true;
            }
            // Without XKB (which Qt needs on X11 anyway), a bound below any delay a desktop offers.
            if (!cache->controls)
                return std::chrono::milliseconds(250);
            const RepeatControls& controls = *cache->controls;
            if (!controls.repeats || (scanCode < 256 && !(controls.perKey[scanCode / 8] & (1U << (scanCode % 8)))))
                return std::nullopt;
            return controls.delay;
        };
}

}  // namespace tul::platform
