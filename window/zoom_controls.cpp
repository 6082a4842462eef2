#include "zoom_controls.h"

#include "widgets.h"

#include <QGuiApplication>
#include <QKeySequence>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>

namespace tapsola {

namespace {

bool onWayland() { return QGuiApplication::platformName() == QLatin1String("wayland"); }

} // namespace

ZoomControls::ZoomControls(QWidget& host, std::function<void()> place) : host_(host), place_(std::move(place)) {}

void ZoomControls::addKeys()
{
    // Keys of the view alone, as a browser has them: no event of the draw comes from them. Window-wide, so
    // that they work whatever has the focus.
    auto add = [this](std::initializer_list<QKeyCombination> keys, void (ZoomControls::*slot)()) {
        for (QKeyCombination key : keys)
            QObject::connect(new QShortcut(QKeySequence(key), &host_), &QShortcut::activated, &host_,
                             [this, slot] { (this->*slot)(); });
    };
    using K = QKeyCombination;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    // "+" is a shifted key on many layouts, "=" the same key unshifted. Qt matches the keypad's keys and a
    // shifted "+" to these by itself; listing them too would make the keys ambiguous.
    add({K(ctrl, Qt::Key_Plus), K(ctrl, Qt::Key_Equal)}, &ZoomControls::zoomIn);
    add({K(ctrl, Qt::Key_Minus)}, &ZoomControls::zoomOut);
    add({K(ctrl, Qt::Key_0)}, &ZoomControls::zoomReset);
    // Held, the keyboard's repeat would toggle full screen as often as it repeats.
    QObject::connect(oncePerPress(QKeySequence(Qt::Key_F11), host_), &QShortcut::activated, &host_,
                     [this] { setFullScreen(!fullScreen()); });
    // Escape has no other use in the window.
    QObject::connect(new QShortcut(QKeySequence(Qt::Key_Escape), &host_), &QShortcut::activated, &host_,
                     [this] { setFullScreen(false); });
}

zoom::Size ZoomControls::clientRoom() const
{
    const QRect available = host_.screen()->availableGeometry();
    // The frame is known once the window is shown; before that the whole available area.
    const QSize frame = host_.isVisible() ? host_.frameGeometry().size() - host_.size() : QSize();
    return {static_cast<double>(available.width() - frame.width()),
            static_cast<double>(available.height() - frame.height())};
}

void ZoomControls::setZoom(double zoom)
{
    if (fullScreen() || zoom == placement_.zoom)
        return;
    placement_.zoom = zoom;
    const QRect before = host_.geometry();
    place_();
    const QSize size = placement_.clientSize();
    if (!host_.isVisible()) {
        host_.resize(size);
        return;
    }
    // A maximised window keeps the size the desktop gave it; the design is drawn larger or smaller inside.
    if (host_.isMaximized())
        return;
    // The top-left corner stays, moved only as far as the screen needs.
    const QRect available = host_.screen()->availableGeometry();
    const QSize frame = host_.frameGeometry().size() - before.size();
    const QPoint frameOffset = before.topLeft() - host_.frameGeometry().topLeft();
    QRect outer(host_.frameGeometry().topLeft(), size + frame);
    outer.moveRight(std::min(outer.right(), available.right()));
    outer.moveBottom(std::min(outer.bottom(), available.bottom()));
    outer.moveLeft(std::max(outer.left(), available.left()));
    outer.moveTop(std::max(outer.top(), available.top()));
    setGeometry(QRect(outer.topLeft() + frameOffset, size));
}

void ZoomControls::setGeometry(const QRect& geometry)
{
    // On Wayland the compositor places windows; a place asked for there also shifted what Qt 6.4 painted into
    // the window's buffer by its title bar's size, cutting off the window's top rows.
    if (onWayland())
        host_.resize(geometry.size());
    else
        host_.setGeometry(geometry);
}

void ZoomControls::startZoomed(double zoom)
{
    while (!zoom::fits(zoom, Placement::designSize(), clientRoom()) && zoom::stepDown(zoom))
        zoom = *zoom::stepDown(zoom);
    setZoom(zoom);
}

void ZoomControls::zoomIn()
{
    if (const std::optional<double> next = zoom::stepUp(placement_.zoom, Placement::designSize(), clientRoom()))
        setZoom(*next);
}

void ZoomControls::zoomOut()
{
    if (const std::optional<double> next = zoom::stepDown(placement_.zoom))
        setZoom(*next);
}

void ZoomControls::zoomReset() { setZoom(1.0); }

void ZoomControls::setFullScreen(bool on)
{
    if (on == fullScreen())
        return;
    if (on) {
        restore_ = placement_.zoom;
        // Not every window manager keeps the maximised state beside full screen (openbox drops it).
        restoreMaximised_ = host_.isMaximized();
        host_.showFullScreen();
        fitFullScreen();
        return;
    }
    const double zoom = *restore_;
    restore_.reset();
    // Back to the state from before: a maximised window is maximised again. On Wayland only once the
    // compositor has taken the window out of full screen: Weston 10 configured a maximise asked for in full
    // screen as 0x0, and then ended the program's connection for committing the maximised size.
    const bool maximise = restoreMaximised_ && !onWayland();
    maximiseWhenNormal_ = restoreMaximised_ && onWayland();
    host_.setWindowState((host_.windowState() & ~(Qt::WindowFullScreen | Qt::WindowMaximized))
                         | (maximise ? Qt::WindowMaximized : Qt::WindowNoState));
    placement_.origin = QPoint();
    // The window manager or compositor gives back the place and size from before full screen with its answer,
    // and resized() checks the size on Wayland. A place or size asked before that answer came late: KWin on
    // Wayland kept the window full screen, shrunk into its corner; GNOME 48 on X11, whose title bar comes back
    // after it has placed the window, put the window one title bar lower.
    placement_.zoom = zoom;
    if (onWayland())
        returning_.setRemainingTime(returnSettles);
    place_();
}

void ZoomControls::fitFullScreen()
{
    placement_.zoom = zoom::fitting(Placement::designSize(),
                                    {static_cast<double>(host_.width()), static_cast<double>(host_.height())});
    const QSize client = placement_.clientSize();
    placement_.origin = QPoint((host_.width() - client.width()) / 2, (host_.height() - client.height()) / 2);
    place_();
}

void ZoomControls::resized()
{
    // The screen's size reaches the window when the platform has made it full screen.
    if (fullScreen()) {
        fitFullScreen();
        return;
    }
    // Otherwise whatever size the desktop or the operator gives the window is the window's: more grey, or less
    // of the board. Only just back from full screen, Qt 6.4 on Wayland applies the compositor's late answers to
    // the earlier requests as they come (full screen once more, or the size less the title bar): until they
    // have stopped coming, the window asks again for the state and size it went back to.
    if (returning_.hasExpired() || !host_.isVisible())
        return;
    // A late full screen brings its own late answer after it; a drag of the frame meanwhile is not held back
    // for longer than that. A window going back to maximised is maximised once it is out of full screen.
    if (host_.isFullScreen()) {
        returning_.setRemainingTime(returnSettles);
        maximiseWhenNormal_ = restoreMaximised_ && !host_.isMaximized();
        host_.setWindowState(host_.windowState() & ~Qt::WindowFullScreen);
        if (restoreMaximised_)
            return;
    } else if (maximiseWhenNormal_) {
        // A frame after the normal one: KWin 5.27, asked in the same frame, maximised the window where the
        // normal one stood, partly off its screen.
        maximiseWhenNormal_ = false;
        QTimer::singleShot(maximiseAfterMs, &host_, [this] {
            if (!fullScreen() && !host_.isFullScreen())
                host_.setWindowState(host_.windowState() | Qt::WindowMaximized);
        });
        return;
    }
    if (!host_.isMaximized() && host_.size() != placement_.clientSize())
        host_.resize(placement_.clientSize());
}

void ZoomControls::wheel(QWheelEvent* event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        event->ignore();
        return;
    }
    // One step per notch; a touchpad's small turns add up to a notch.
    wheelAngle_ += event->angleDelta().y();
    for (; wheelAngle_ >= 120; wheelAngle_ -= 120)
        zoomIn();
    for (; wheelAngle_ <= -120; wheelAngle_ += 120)
        zoomOut();
    event->accept();
}

} // namespace tapsola
