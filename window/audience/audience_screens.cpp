#include "audience_screens.h"

#include "widgets.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QScreen>
#include <QShortcut>
#include <QWindow>

#include <algorithm>

#ifdef TAPSOLA_X11
#include <QAbstractNativeEventFilter>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#endif

namespace tapsola {

namespace {

// Below this the beside-the-window room is too small to be worth it; the window then opens at its own
// size on the operator's screen.
constexpr int leastWidth = 480;
constexpr int leastHeight = 270;

qint64 area(const QRect& r) { return qint64(r.width()) * r.height(); }

#ifdef TAPSOLA_X11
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
        // Marked before this watched.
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

    // The window manager's own message for it: remove the mark, asked by an ordinary program.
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
        message.data.data32[3] = 1;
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
#endif

// Keys that reach the view act in the operator's window, exactly as if pressed there: a compositor may give
// the view the keyboard whatever the program asks (GNOME on Wayland after Shift+F5). The view's own keys (F5,
// Shift+F5, F11, Esc) stay its own.
class PassKeysOn : public QObject {
public:
    PassKeysOn(QWidget& view, QWidget& to) : QObject(&view), view_(view), to_(to) { view.installEventFilter(this); }

    bool eventFilter(QObject*, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress && type != QEvent::KeyRelease)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (type == QEvent::ShortcutOverride) {
            // Before any shortcut is looked for. The desktop is asked for the keyboard back, at each key until
            // it grants it: with the serial of a key just pressed in the window that has it, GNOME grants
            // what it refused when the view was shown. Until it comes, the operator's window is the active
            // one for Qt's widgets, so that its access keys and shortcuts match and the focus moves in it as
            // in an active window (Tab into the name box selects its text).
            if (isOwn(*key))
                return false;
            if (QGuiApplication::focusWindow() != to_.windowHandle())
                to_.activateWindow();
            if (QApplication::activeWindow() != &to_) {
                QT_WARNING_PUSH
                QT_WARNING_DISABLE_DEPRECATED
                QApplication::setActiveWindow(&to_);
                QT_WARNING_POP
            }
            return false;
        }
        // No shortcut took it: to whatever has the focus in the operator's window.
        if (QApplication::activeWindow() != &to_)
            return false;
        QKeyEvent copy(type, key->key(), key->modifiers(), key->nativeScanCode(), key->nativeVirtualKey(),
                       key->nativeModifiers(), key->text(), key->isAutoRepeat(), key->count());
        QWidget* focus = to_.focusWidget();
        QCoreApplication::sendEvent(focus != nullptr ? focus : &to_, &copy);
        return true;
    }

private:
    bool isOwn(const QKeyEvent& key) const
    {
        const QKeySequence pressed(key.keyCombination());
        const QList<QShortcut*> own = view_.findChildren<QShortcut*>(Qt::FindDirectChildrenOnly);
        return std::any_of(own.begin(), own.end(), [&](const QShortcut* s) { return s->key() == pressed; });
    }

    QWidget& view_;
    QWidget& to_;
};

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

} // namespace

AudienceScreens::AudienceScreens(Session& session, QWidget& operatorWindow)
    : session_(session), operator_(operatorWindow), guardTime_(new QTimer(this))
{
    guardTime_->setSingleShot(true);
    guardTime_->setInterval(1000);
    connect(guardTime_, &QTimer::timeout, this, [this] { disconnect(focusGuard_); });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &AudienceScreens::screenRemoved);
}

AudienceScreens::~AudienceScreens()
{
    close();
    for (const QPointer<AudienceWindow>& w : made_)
        delete w.data();
}

void AudienceScreens::addKeys(QWidget& window)
{
    connect(oncePerPress(QKeySequence(Qt::Key_F5), window), &QShortcut::activated, this, &AudienceScreens::toggle);
    connect(oncePerPress(QKeySequence(Qt::SHIFT | Qt::Key_F5), window), &QShortcut::activated, this,
            &AudienceScreens::moveToNextScreen);
}

void AudienceScreens::toggle()
{
    if (window_ != nullptr)
        close();
    else
        open();
}

void AudienceScreens::open() { openOn(nullptr); }

void AudienceScreens::openOn(QScreen* screen)
{
    if (window_ != nullptr)
        return;
    QWindow* had = QGuiApplication::focusWindow();
    window_ = new AudienceWindow(session_);
    AudienceWindow* w = window_;
    made_.emplace_back(w);
    std::erase_if(made_, [](const QPointer<AudienceWindow>& p) { return p == nullptr; });
    // Closed by its own close button too.
    connect(w, &AudienceWindow::closed, this, [this, w] {
        if (window_ == w)
            window_ = nullptr;
    });
    addKeys(*w);
    new PassKeysOn(*w, operator_);
    connect(oncePerPress(QKeySequence(Qt::Key_F11), *w), &QShortcut::activated, w,
            [w] { w->setFullScreen(!w->isFullScreen()); });
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), w), &QShortcut::activated, w, [w] { w->setFullScreen(false); });
    // The room's picture is the largest other screen; the operator's own screen only when there is no other.
    QScreen* mine = operator_.screen();
    QScreen* best = screen;
    for (QScreen* s : QGuiApplication::screens())
        if (screen == nullptr && s != mine && (best == nullptr || area(s->geometry()) > area(best->geometry())))
            best = s;
    if (best != nullptr)
        showFullScreenOn(best);
    else
        showBeside();
    keepFocus(had);
}

void AudienceScreens::openAtStart()
{
    // Before the operator's window is shown, when there is a screen for the room: a compositor gives the
    // keyboard to the window that it maps last, and on Wayland a program without a key pressed yet cannot
    // take it back. With one screen the view goes beside the operator's window, so after it.
    if (QGuiApplication::screens().size() > 1)
        open();
    else
        QTimer::singleShot(0, this, &AudienceScreens::open);
}

void AudienceScreens::close()
{
    if (window_ == nullptr)
        return;
    QWindow* had = QGuiApplication::focusWindow();
    AudienceWindow* w = window_;
    window_ = nullptr;
    w->close();
    // Closed from its own keys: the keyboard goes back to the operator's window.
    if (had == w->windowHandle())
        operator_.activateWindow();
    keepFocus(had);
}

void AudienceScreens::moveToNextScreen()
{
    if (window_ == nullptr) {
        open();
        return;
    }
    const QList<QScreen*> screens = QGuiApplication::screens();
    const qsizetype at = screens.indexOf(window_->screen());
    QScreen* next = screens[(at + 1) % screens.size()];
    if (QGuiApplication::platformName() == QLatin1String("wayland")) {
        // A compositor puts a window full screen on another output only when it maps it anew (Qt 6.4 asks for
        // full screen again only once the compositor has confirmed leaving it, and a window left that way
        // shrank to nothing on GNOME). A new view, as F5 twice would make: GNOME gave the keyboard to the same
        // window shown again and kept it there.
        close();
        openOn(next);
        return;
    }
    QWindow* had = QGuiApplication::focusWindow();
    // On X11 it stays shown, out of full screen and in again, so that the window manager puts it full screen
    // on the output that it now lies on; hidden and shown again, GNOME and KDE often made it maximized with a
    // title bar on the screen it was on.
    window_->setWindowState(Qt::WindowNoState);
    showFullScreenOn(next);
    keepFocus(had);
}

void AudienceScreens::showFullScreenOn(QScreen* screen)
{
    window_->setScreen(screen);
    // Where no window manager makes it full screen, the geometry does.
    window_->setGeometry(screen->geometry());
    // Not showFullScreen(), which also activates the window.
    window_->setWindowState(Qt::WindowFullScreen);
    const bool wasShown = window_->isVisible();
    window_->show();
    if (!wasShown)
        askForNothing(*window_);
    // A projector switched to another resolution: where no window manager resizes it, this does.
    disconnect(screenSize_);
    AudienceWindow* w = window_;
    screenSize_ = connect(screen, &QScreen::geometryChanged, w, [w](const QRect& size) {
        if (!w->isFullScreen() || w->geometry() == size)
            return;
        // A new geometry takes a window out of full screen: back in, at the new size.
        w->setGeometry(size);
        w->setWindowState(Qt::WindowFullScreen);
    });
}

void AudienceScreens::showBeside()
{
    // The largest free stretch of the screen beside the operator's window, if it is large enough.
    QScreen* screen = operator_.screen();
    const QRect free = screen->availableGeometry();
    const QRect taken = operator_.frameGeometry();
    const QRect sides[] = {
        QRect(QPoint(taken.right() + 1, free.top()), free.bottomRight()),
        QRect(free.topLeft(), QPoint(taken.left() - 1, free.bottom())),
        QRect(QPoint(free.left(), taken.bottom() + 1), free.bottomRight()),
        QRect(free.topLeft(), QPoint(free.right(), taken.top() - 1)),
    };
    QRect room;
    for (const QRect& side : sides)
        if (side.width() >= leastWidth && side.height() >= leastHeight && area(side) > area(room))
            room = side;
    window_->setScreen(screen);
    // The frame comes on top of the client area.
    const QMargins frame = operator_.isVisible() ? QMargins(operator_.geometry().left() - taken.left(),
                                                             operator_.geometry().top() - taken.top(),
                                                             taken.right() - operator_.geometry().right(),
                                                             taken.bottom() - operator_.geometry().bottom())
                                                 : QMargins();
    if (room.isValid()) {
        window_->setGeometry(room.marginsRemoved(frame));
    } else {
        // Never larger than the screen: a small one at a large scale factor has fewer pixels than the window.
        const QRect inside = free.marginsRemoved(frame);
        window_->setGeometry(QRect(inside.topLeft(), window_->size().boundedTo(inside.size())));
    }
    window_->show();
    askForNothing(*window_);
}

void AudienceScreens::screenRemoved(QScreen* screen)
{
    // The projector unplugged: the room sees nothing anyway, and no window is left off every screen.
    if (window_ == nullptr || window_->screen() != screen)
        return;
    AudienceWindow* w = window_;
    close();
    // Gone at once, not at the next turn of the event loop: right after this signal Qt moves the windows left
    // on the screen to another one, and on Wayland a repaint of the closed view on its way there crashed
    // Qt 6.4.
    delete w;
}

void AudienceScreens::keepFocus(QWindow* had)
{
    // Unless the keyboard was in the audience window itself: at start, the operator's window may not have
    // it yet.
    if (had != nullptr && had != operator_.windowHandle())
        return;
    if (had != nullptr && QGuiApplication::focusWindow() != had)
        operator_.activateWindow();
    disconnect(focusGuard_);
    focusGuard_ = connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* now) {
        if (now != nullptr && window_ != nullptr && now == window_->windowHandle())
            operator_.activateWindow();
    });
    guardTime_->start();
}

} // namespace tapsola
