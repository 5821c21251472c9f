#include "app/window/x11_frame_extents.h"

#include <poll.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "app/window/x11_window_hints.h"

// After every other header: Xlib's macros (None, Status, Bool) would clash.
#include <X11/Xlib.h>

namespace app {

namespace {

using Clock = std::chrono::steady_clock;

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
using PropertyReply = std::unique_ptr<xcb_get_property_reply_t, FreeReply>;

struct Disconnect {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
using OwnConnection = std::unique_ptr<xcb_connection_t, Disconnect>;

PropertyReply propertyOf(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                         xcb_atom_t type, std::uint32_t longs) {
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(connection, 0, window, property, type, 0, longs);
    PropertyReply reply(xcb_get_property_reply(connection, cookie, nullptr));
    if (reply && (reply->type != type || reply->format != 32)) reply.reset();
    return reply;
}

// Whether a window manager runs: the window it names on the root window
// names itself too. The root's property outlives a window manager that
// has gone.
bool windowManagerRuns(xcb_connection_t* connection, xcb_window_t root) {
    const xcb_atom_t check = internAtom(connection, "_NET_SUPPORTING_WM_CHECK");
    const auto windowIn = [](const PropertyReply& reply) -> xcb_window_t {
        if (!reply || xcb_get_property_value_length(reply.get()) != 4) return XCB_WINDOW_NONE;
        return *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
    };
    const xcb_window_t named = windowIn(propertyOf(connection, root, check, XCB_ATOM_WINDOW, 1));
    return named != XCB_WINDOW_NONE &&
           windowIn(propertyOf(connection, named, check, XCB_ATOM_WINDOW, 1)) == named;
}

// Whether a running window manager lists `atom` among what it offers.
bool windowManagerOffers(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t atom) {
    if (!windowManagerRuns(connection, root)) return false;
    const PropertyReply reply =
        propertyOf(connection, root, internAtom(connection, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 4096);
    if (!reply) return false;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    return std::find(atoms, atoms + count, atom) != atoms + count;
}

// _NET_FRAME_EXTENTS of `window` (left, right, top, bottom), once it is set.
std::optional<QMargins> extentsOf(xcb_connection_t* connection, xcb_window_t window,
                                  xcb_atom_t extents) {
    const PropertyReply reply = propertyOf(connection, window, extents, XCB_ATOM_CARDINAL, 4);
    if (!reply || xcb_get_property_value_length(reply.get()) != 16) return std::nullopt;
    const auto* value = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    return QMargins(static_cast<int>(value[0]), static_cast<int>(value[2]),
                    static_cast<int>(value[1]), static_cast<int>(value[3]));
}

// A connection of its own to the toolkit's X server (the display it was
// started on, which need not be $DISPLAY).
OwnConnection connectLikeTheToolkit() {
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (display == nullptr) return nullptr;
    OwnConnection connection(xcb_connect(XDisplayString(display), nullptr));
    if (xcb_connection_has_error(connection.get()) != 0) return nullptr;
    return connection;
}

bool isNewValueOf(const xcb_generic_event_t& event, xcb_window_t window, xcb_atom_t atom) {
    if ((event.response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
    const auto& change = reinterpret_cast<const xcb_property_notify_event_t&>(event);
    return change.window == window && change.atom == atom && change.state == XCB_PROPERTY_NEW_VALUE;
}

// Waits on `watch` until the window manager sets `extents` on `window`.
std::optional<QMargins> awaitExtents(xcb_connection_t* watch, xcb_window_t window,
                                     xcb_atom_t extents, Clock::time_point deadline) {
    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(watch)) {
            const bool answered = isNewValueOf(*event, window, extents);
            std::free(event);
            if (answered) return extentsOf(watch, window, extents);
        }
        if (xcb_connection_has_error(watch) != 0) return std::nullopt;
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return std::nullopt;
        pollfd readable{xcb_get_file_descriptor(watch), POLLIN, 0};
        if (::poll(&readable, 1, static_cast<int>(left)) < 0) return std::nullopt;
    }
}

}  // namespace

std::optional<QMargins> requestFrameExtents(QWidget& window, std::chrono::milliseconds bound) {
    xcb_connection_t* toolkit = x11Connection();
    if (toolkit == nullptr || !window.isWindow() || bound.count() <= 0) return std::nullopt;
    const Clock::time_point deadline = Clock::now() + bound;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(toolkit)).data->root;
    const xcb_atom_t request = internAtom(toolkit, "_NET_REQUEST_FRAME_EXTENTS");
    const xcb_atom_t extents = internAtom(toolkit, "_NET_FRAME_EXTENTS");
    if (!windowManagerOffers(toolkit, root, request)) return std::nullopt;
    const auto native = static_cast<xcb_window_t>(window.winId());

    // The answer is a change of the window's property. A connection of our
    // own listens for it, so that no event is taken from the toolkit's.
    const OwnConnection watch = connectLikeTheToolkit();
    if (!watch) return std::nullopt;
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(watch.get(), native, XCB_CW_EVENT_MASK, &mask);
    // A round trip after the mask: from here on no change goes unseen, and
    // a frame set before (the window shown once already) is read at once.
    if (std::optional<QMargins> known = extentsOf(watch.get(), native, extents)) return known;

    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = native;
    message.type = request;
    xcb_send_event(watch.get(), 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(watch.get());
    return awaitExtents(watch.get(), native, extents, deadline);
}

}  // namespace app
