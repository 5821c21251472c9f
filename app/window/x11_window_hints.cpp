/*
 * Sends window-manager requests for an existing top-level Qt widget through the toolkit's own XCB
 * connection. x11Connection() and internAtom() are shared helpers that the frame-extents code also
 * uses. Each request first resolves the widget's native window with nativeWindow() and gives up
 * without one. It then builds its message or property locally, sends it, and flushes, so it leaves
 * the XCB buffer at once rather than waiting for the toolkit's next flush.
 */
#include "app/window/x11_window_hints.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWidget>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace app {

namespace {

// Testing WA_WState_Created before winId() matters: winId() on a widget without a native window
// would create one, which these requests must not do.
xcb_window_t nativeWindow(QWidget& window) {
    if (!window.isWindow() || !window.testAttribute(Qt::WA_WState_Created)) return XCB_WINDOW_NONE;
    return static_cast<xcb_window_t>(window.winId());
}

}  // namespace

xcb_connection_t* x11Connection() {
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// Waits for a round trip. XCB allocates the reply with malloc and it is freed here; a null reply,
// from an error or a lost connection, gives XCB_ATOM_NONE.
xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (!reply) return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

bool requestStaysAbove(QWidget& window, bool above) {
    xcb_connection_t* connection = x11Connection();
    const xcb_window_t native = connection ? nativeWindow(window) : xcb_window_t{XCB_WINDOW_NONE};
    if (native == XCB_WINDOW_NONE) return false;

    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = native;
    message.type = internAtom(connection, "_NET_WM_STATE");
    message.data.data32[0] = above ? 1 : 0;  // _NET_WM_STATE_ADD or _REMOVE
    message.data.data32[1] = internAtom(connection, "_NET_WM_STATE_ABOVE");
    message.data.data32[2] = 0;
    message.data.data32[3] = 1;  // the request comes from an application
    // Sent to the first screen's root with the redirect and notify masks, so the window manager
    // that selects those on the root receives it.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_send_event(connection, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
    return true;
}

bool setFixedFrameHints(QWidget& window) {
    xcb_connection_t* connection = x11Connection();
    const xcb_window_t native = connection ? nativeWindow(window) : xcb_window_t{XCB_WINDOW_NONE};
    if (native == XCB_WINDOW_NONE) return false;

    enum : std::uint32_t {
        kHintFunctions = 1u << 0,
        kHintDecorations = 1u << 1,
        kFunctionResize = 1u << 1,
        kFunctionMove = 1u << 2,
        kFunctionMinimise = 1u << 3,
        kFunctionMaximise = 1u << 4,
        kFunctionClose = 1u << 5,
        kDecorBorder = 1u << 1,
        kDecorTitle = 1u << 3,
        kDecorMenu = 1u << 4,
        kDecorMinimise = 1u << 5,
        kDecorMaximise = 1u << 6,
    };
    // Five 32-bit words: the flags marking functions and decorations as given, then the allowed
    // functions, the decorations, input mode and status.
    const std::uint32_t hints[5] = {
        kHintFunctions | kHintDecorations,
        kFunctionResize | kFunctionMove | kFunctionMinimise | kFunctionMaximise | kFunctionClose,
        kDecorBorder | kDecorTitle | kDecorMenu | kDecorMinimise | kDecorMaximise,
        0,  // input mode
        0,  // status
    };
    const xcb_atom_t atom = internAtom(connection, "_MOTIF_WM_HINTS");
    // Type and name are the same atom; replace mode drops whatever the property held before.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, native, atom, atom, 32, 5, hints);
    xcb_flush(connection);
    return true;
}

}  // namespace app
