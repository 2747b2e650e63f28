#include "platform/keyrepeat.h"

#include <QGuiApplication>

#include <chrono>
#include <cstdlib>
#include <dlfcn.h>
#include <memory>
#include <optional>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>  // xcb_poll_for_reply: an answer taken only once it is there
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

RepeatControls FromReply(const xcb_xkb_get_controls_reply_t& reply)
{
    RepeatControls controls;
    controls.repeats = (reply.enabledControls & XCB_XKB_BOOL_CTRL_REPEAT_KEYS) != 0;
    controls.delay = std::chrono::milliseconds(reply.repeatDelay);
    for (std::size_t i = 0; i < sizeof controls.perKey; ++i)
        controls.perKey[i] = reply.perKeyRepeat[i];
    return controls;
}

// The XKB binding, taken from the library that the toolkit's X plug-in has loaded already, and
// loaded here only where the plug-in has not: the program does not link it, which would cost its
// pages where there is no X at all (the offscreen platform, Wayland).
struct XkbCalls {
    decltype(&xcb_xkb_get_controls) getControls = nullptr;
    decltype(&xcb_xkb_get_controls_reply) getControlsReply = nullptr;
};

std::optional<XkbCalls> LoadXkbCalls()
{
    constexpr const char* library = "libxcb-xkb.so.1";
    void* handle = ::dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
    if (!handle)
        handle = ::dlopen(library, RTLD_LAZY);
    if (!handle)
        return std::nullopt;
    XkbCalls calls;
    calls.getControls = reinterpret_cast<decltype(calls.getControls)>(::dlsym(handle, "xcb_xkb_get_controls"));
    calls.getControlsReply =
        reinterpret_cast<decltype(calls.getControlsReply)>(::dlsym(handle, "xcb_xkb_get_controls_reply"));
    if (!calls.getControls || !calls.getControlsReply)
        return std::nullopt;
    return calls;  // the library stays loaded for the program's life, as the plug-in keeps it
}

// What the server repeats, asked of it again at most once a second, so that a delay changed in
// the desktop's settings counts from then on. A key never waits for the server's answer: the
// question goes out, the answer is taken once it is there, and the last one holds meanwhile. Only
// the first answer is waited for, should a key come before it (asked as the program starts, it
// is there long before). Without the XKB binding there is no answer at all.
class ServerControls {
public:
    explicit ServerControls(xcb_connection_t* connection) : connection_(connection), xkb_(LoadXkbCalls())
    {
        if (xkb_)
            Ask();
    }

    const std::optional<RepeatControls>& Now()
    {
        if (!xkb_)
            return controls_;
        if (asked_)
            Take(answered_ ? Wait::No : Wait::Yes);
        if (!asked_ && Clock::now() - askedAt_ > std::chrono::seconds(1))
            Ask();
        return controls_;
    }

private:
    enum class Wait { No, Yes };

    void Ask()
    {
        asked_ = xkb_->getControls(connection_, XCB_XKB_ID_USE_CORE_KBD);
        askedAt_ = Clock::now();
        xcb_flush(connection_);
    }

    void Take(Wait wait)
    {
        xcb_xkb_get_controls_reply_t* reply = nullptr;
        if (wait == Wait::Yes) {
            reply = xkb_->getControlsReply(connection_, *asked_, nullptr);
        } else {
            void* polled = nullptr;
            xcb_generic_error_t* error = nullptr;
            if (!xcb_poll_for_reply(connection_, asked_->sequence, &polled, &error))
                return;  // not there yet
            std::free(error);
            reply = static_cast<xcb_xkb_get_controls_reply_t*>(polled);
        }
        const std::unique_ptr<xcb_xkb_get_controls_reply_t, decltype(&std::free)> owned(reply, &std::free);
        asked_.reset();
        answered_ = true;
        // Without an answer (no XKB, which Qt needs on X11 anyway), none: the bound below holds.
        controls_ = reply ? std::make_optional(FromReply(*reply)) : std::nullopt;
    }

    xcb_connection_t* connection_;
    std::optional<XkbCalls> xkb_;
    std::optional<xcb_xkb_get_controls_cookie_t> asked_;
    Clock::time_point askedAt_;
    bool answered_ = false;
    std::optional<RepeatControls> controls_;
};

}  // namespace

HeldKeys::RepeatDelay SystemRepeatDelay()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return {};
    return [server = std::make_shared<ServerControls>(connection)](
               quint32 scanCode) -> std::optional<std::chrono::milliseconds> {
        const std::optional<RepeatControls>& controls = server->Now();
        // Without XKB, a bound below any delay a desktop offers.
        if (!controls)
            return std::chrono::milliseconds(250);
        if (!controls->repeats || (scanCode < 256 && !(controls->perKey[scanCode / 8] & (1U << (scanCode % 8)))))
            return std::nullopt;
        return controls->delay;
    };
}

}  // namespace tul::platform
