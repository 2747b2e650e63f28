#include "platform/windowmanager.h"

#include "platform/form.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>

namespace tul::platform {

namespace {

// xcb allocates replies with malloc, so they must be released with free, not delete; a null reply
// is never passed to it.
template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply>
ReplyPtr<Reply> Own(Reply* reply)
{
    return ReplyPtr<Reply>(reply, &std::free);
}

xcb_connection_t* Connection()
{
    // Null before the application object exists and where Qt does not run on X11; the event is
    // then left to Qt.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t Intern(xcb_connection_t* connection, const char* name)
{
    // The 0 has the server create a missing atom, so XCB_ATOM_NONE comes back only when the
    // request fails.
    const auto reply = Own(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

struct Atoms {
    explicit Atoms(xcb_connection_t* connection)
        : protocols(Intern(connection, "WM_PROTOCOLS")),
          deleteWindow(Intern(connection, "WM_DELETE_WINDOW")),
          state(Intern(connection, "_NET_WM_STATE")),
          maximisedVert(Intern(connection, "_NET_WM_STATE_MAXIMIZED_VERT")),
          maximisedHorz(Intern(connection, "_NET_WM_STATE_MAXIMIZED_HORZ")),
          inputMark(Intern(connection, "_TUL_INPUT_MARK"))
    {
    }
    xcb_atom_t protocols, deleteWindow, state, maximisedVert, maximisedHorz, inputMark;
};

// The program has one X connection for its whole run.
const Atoms& AtomsOf(xcb_connection_t* connection)
{
    // Built on the first call, which waits for five server replies; later calls ignore their
    // argument.
    static const Atoms atoms(connection);
    return atoms;
}

// The last input mark the program sent itself, and the last that came back through the loop.
std::uint32_t markSent = 0;
std::uint32_t markSeen = 0;
QEventLoop* waitingForMark = nullptr;

bool IsBlockedByModal(const Form& form)
{
    // A form that is itself the modal window does not count as blocked, so Qt handles its close
    // request.
    const QWindow* modal = QGuiApplication::modalWindow();
    return modal && modal != form.windowHandle();
}

bool IsMaximisedInSomeDirection(xcb_connection_t* connection, const Atoms& atoms, xcb_window_t window)
{
    const auto reply = Own(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, atoms.state, XCB_ATOM_ATOM, 0, 64), nullptr));
    // A window without the property gives format 0 and ends here too.
    if (!reply || reply->format != 32)
        return false;
    const auto* states = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes and an atom takes four: 12 bytes are 3 states.
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    for (int i = 0; i < count; ++i)
        if (states[i] == atoms.maximisedVert || states[i] == atoms.maximisedHorz)
            return true;
    return false;
}

// Asks the window manager to drop both maximised states, as the EWMH has a client do: a
// _NET_WM_STATE message to the root window.
void AskToUnmaximise(xcb_connection_t* connection, const Atoms& atoms, xcb_window_t window)
{
    // Needed for the root window of the screen the window is on; there is no reply if the window
    // is already gone.
    const auto geometry = Own(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    if (!geometry)
        return;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atoms.state;
    message.data.data32[0] = 0;  // _NET_WM_STATE_REMOVE
    message.data.data32[1] = atoms.maximisedVert;
    message.data.data32[2] = atoms.maximisedHorz;
    message.data.data32[3] = 1;  // asked by a normal application
    xcb_send_event(connection, 0, geometry->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
}

}  // namespace

bool HandleWindowManagerEvent(Form& form, const QByteArray& eventType, void* message)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    xcb_connection_t* connection = Connection();
    if (!connection)
        return false;
    const Atoms& atoms = AtomsOf(connection);
    const auto* event = static_cast<const xcb_generic_event_t*>(message);

    switch (event->response_type & 0x7f) {
    case XCB_CLIENT_MESSAGE: {
        const auto* request = reinterpret_cast<const xcb_client_message_event_t*>(event);
        if (request->format == 32 && request->type == atoms.inputMark) {
            markSeen = request->data.data32[0];
            if (waitingForMark && markSeen == markSent)
                waitingForMark->quit();
            return true;
        }
        if (request->format == 32 && request->type == atoms.protocols &&
            request->data.data32[0] == atoms.deleteWindow && IsBlockedByModal(form)) {
            // Closed once the native event has been handled, as the close box would.
            QMetaObject::invokeMethod(
                &form,
                [target = QPointer<Form>(&form)] {
                    if (target)
                        target->close();
                },
                Qt::QueuedConnection);
            return true;
        }
        break;
    }
    case XCB_PROPERTY_NOTIFY: {
        const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (change->atom == atoms.state && !(form.windowFlags() & Qt::WindowMaximizeButtonHint) &&
            IsMaximisedInSomeDirection(connection, atoms, change->window))
            AskToUnmaximise(connection, atoms, change->window);
        break;
    }
    default: break;
    }
    return false;
}

void TakeInputSoFar()
{
    xcb_connection_t* connection = Connection();
    Form* main = Form::MainForm();
    if (!connection || !main || !main->windowHandle()) {
        QGuiApplication::sync();
        return;
    }
    // A mark sent to the program's own window comes back after every event the server sent it
    // before: once the mark has come through the loop, so has all of that input.
    xcb_client_message_event_t mark{};
    mark.response_type = XCB_CLIENT_MESSAGE;
    mark.format = 32;
    mark.window = static_cast<xcb_window_t>(main->winId());
    mark.type = AtomsOf(connection).inputMark;
    mark.data.data32[0] = ++markSent;
    xcb_send_event(connection, 0, mark.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&mark));
    xcb_flush(connection);
    QEventLoop loop;
    // Bounded: a mark that never comes back (the window gone with the connection) holds nothing.
    QTimer::singleShot(2000, &loop, &QEventLoop::quit);
    waitingForMark = &loop;
    if (markSeen != markSent)
        loop.exec();
    waitingForMark = nullptr;
}

}  // namespace tul::platform
