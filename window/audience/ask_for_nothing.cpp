#include "ask_for_nothing.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#ifdef TAPSOLA_X11
#include <QAbstractNativeEventFilter>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#endif

namespace tapsola {

#ifdef TAPSOLA_X11
namespace {

// X11 window managers mark a window that is shown without the keyboard as asking for attention: KWin every
// time, GNOME where it lies under the focused window ("… is ready"). GNOME sets the mark when it shows the
// window, which may come after the window's first exposure, so no single moment is late enough. The view
// asks for nothing: whenever the window manager writes its state with the mark, the view takes the mark away,
// as a window may. Qt has no word for that state, so the view reads it from its own window's property.
class AskForNothing : public QObject, public QAbstractNativeEventFilter {
public:
    AskForNothing(QWindow& window, xcb_connection_t* x)
        : QObject(&window), x_(x), window_(xcb_window_t(window.winId())), state_(atom("_NET_WM_STATE")),
          attention_(atom("_NET_WM_STATE_DEMANDS_ATTENTION"))
    {
        qApp->installNativeEventFilter(this);
        // A mark set before the watch began.
        unmark();
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto* change = static_cast<const xcb_property_notify_event_t*>(message);
        if (change->window == window_ && change->atom == state_ && change->state == XCB_PROPERTY_NEW_VALUE)
            unmark();
        return false;
    }

private:
    xcb_atom_t atom(const char* name) const
    {
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(x_, xcb_intern_atom(x_, 0, std::uint16_t(std::strlen(name)), name), nullptr),
            &std::free);
        return reply != nullptr ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    bool marked() const
    {
        const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(x_, xcb_get_property(x_, 0, window_, state_, XCB_ATOM_ATOM, 0, 32), nullptr),
            &std::free);
        if (reply == nullptr || reply->format != 32)
            return false;
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
        const int count = xcb_get_property_value_length(reply.get()) / int(sizeof(xcb_atom_t));
        return std::find(atoms, atoms + count, attention_) != atoms + count;
    }

    // The window manager's own message for it: remove the mark.
    void unmark()
    {
        if (attention_ == XCB_ATOM_NONE || !marked())
            return;
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window_;
        message.type = state_;
        message.data.data32[0] = 0; // _NET_WM_STATE_REMOVE
        message.data.data32[1] = attention_;
        message.data.data32[3] = 1; // asked by an ordinary program
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x_)).data->root;
        xcb_send_event(x_, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(x_);
    }

    xcb_connection_t* x_;
    xcb_window_t window_;
    xcb_atom_t state_;
    xcb_atom_t attention_;
};

} // namespace
#endif

void askForNothing([[maybe_unused]] QWidget& shown)
{
#ifdef TAPSOLA_X11
    // Only on X11 itself: Qt's offscreen platform answers for X11 too, without a connection.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (QGuiApplication::platformName() == QLatin1String("xcb") && x11 != nullptr && x11->connection() != nullptr
        && shown.windowHandle() != nullptr)
        new AskForNothing(*shown.windowHandle(), x11->connection());
#endif
}

} // namespace tapsola
