// Key-to-screen latency from outside a program: a key pressed and released through XTest, and
// the time until the X server reports the window's first damage (XDamage), both on
// CLOCK_MONOTONIC. What the program does between (its event handling, its paint, the upload
// of its backing store) is what a person waits for; the server's own work and this program's
// round trips are in it too, and the floor, measured the same way, has them as well.
//
//   bench_key_latency WINDOW KEYCODE COUNT [SETTLE-MS]
//
// presses KEYCODE COUNT times into the window WINDOW (an X window id, decimal or 0x hex), each
// once the last one's damage has come and the window has been quiet for SETTLE-MS (20 unless
// told), and prints a line for each in microseconds: the time to the window's first damage and
// to its last before it fell quiet (what was drawn last, the screen the key leads to); a key
// that brings no damage within a second prints "none".
//
//   bench_key_latency --round-trip COUNT
//
// prints, in microseconds, COUNT times a key event made through XTest (a press and release with the
// keyboard's focus on no window) takes to be answered by the X server's next
// reply: what the method itself costs, beside any program's.

#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <poll.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

namespace {

double NowMicroseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

// The next event within `timeoutMs`, or none.
std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> NextEvent(xcb_connection_t* connection, int timeoutMs)
{
    const double deadline = NowMicroseconds() + timeoutMs * 1e3;
    for (;;) {
        if (xcb_generic_event_t* event = xcb_poll_for_event(connection))
            return {event, &std::free};
        const double left = deadline - NowMicroseconds();
        if (left <= 0)
            return {nullptr, &std::free};
        pollfd descriptor{xcb_get_file_descriptor(connection), POLLIN, 0};
        poll(&descriptor, 1, static_cast<int>(left / 1e3) + 1);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const bool roundTrip = argc == 3 && std::string(argv[1]) == "--round-trip";
    if (argc < 4 && !roundTrip) {
        std::fprintf(stderr, "usage: %s WINDOW KEYCODE COUNT [SETTLE-MS] | --round-trip COUNT\n", argv[0]);
        return 2;
    }
    if (roundTrip) {
        xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection)) {
            std::fprintf(stderr, "no X server\n");
            return 1;
        }
        // Keys to no window at all: the server takes them and delivers them nowhere.
        xcb_set_input_focus(connection, XCB_INPUT_FOCUS_NONE, XCB_NONE, XCB_CURRENT_TIME);
        const int count = std::stoi(argv[2]);
        constexpr std::uint8_t unmapped = 255;
        for (int i = 0; i < count; ++i) {
            const double start = NowMicroseconds();
            xcb_test_fake_input(connection, XCB_KEY_PRESS, unmapped, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
            xcb_test_fake_input(connection, XCB_KEY_RELEASE, unmapped, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
            std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
            std::printf("%.0f\n", NowMicroseconds() - start);
        }
        xcb_disconnect(connection);
        return 0;
    }
    const auto window = static_cast<xcb_window_t>(std::stoul(argv[1], nullptr, 0));
    const auto keycode = static_cast<std::uint8_t>(std::stoul(argv[2]));
    const int count = std::stoi(argv[3]);
    const int settleMs = argc > 4 ? std::stoi(argv[4]) : 20;

    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "no X server\n");
        return 1;
    }
    const xcb_query_extension_reply_t* damageExtension = xcb_get_extension_data(connection, &xcb_damage_id);
    if (!damageExtension || !damageExtension->present) {
        std::fprintf(stderr, "the X server has no DAMAGE extension\n");
        return 1;
    }
    std::free(xcb_damage_query_version_reply(connection, xcb_damage_query_version(connection, 1, 1), nullptr));
    const std::uint8_t damageNotify = damageExtension->first_event + XCB_DAMAGE_NOTIFY;
    const xcb_damage_damage_t damage = xcb_generate_id(connection);
    xcb_damage_create(connection, damage, window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
    xcb_flush(connection);

    // Waits until the window has been quiet for the settle time, taking its damage as it comes;
    // the time of the last damage.
    auto settle = [&] {
        double last = -1;
        for (;;) {
            auto event = NextEvent(connection, settleMs);
            if (!event)
                return last;
            if ((event->response_type & 0x7f) == damageNotify) {
                last = NowMicroseconds();
                xcb_damage_subtract(connection, damage, XCB_NONE, XCB_NONE);
            }
            xcb_flush(connection);
        }
    };
    settle();
    for (int i = 0; i < count; ++i) {
        const double start = NowMicroseconds();
        xcb_test_fake_input(connection, XCB_KEY_PRESS, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(connection, XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(connection);
        double latency = -1;
        for (;;) {
            auto event = NextEvent(connection, 1000);
            if (!event)
                break;
            if ((event->response_type & 0x7f) == damageNotify) {
                latency = NowMicroseconds() - start;
                xcb_damage_subtract(connection, damage, XCB_NONE, XCB_NONE);
                xcb_flush(connection);
                break;
            }
        }
        const double last = settle();
        if (latency < 0)
            std::printf("none\n");
        else
            std::printf("%.0f %.0f\n", latency, last < 0 ? latency : last - start);
        std::fflush(stdout);
    }
    xcb_damage_destroy(connection, damage);
    xcb_disconnect(connection);
    return 0;
}
