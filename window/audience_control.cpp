#include "audience_control.h"

#include <QGuiApplication>
#include <QKeySequence>
#include <QScreen>
#include <QShortcut>
#include <QWindow>

#include <algorithm>

namespace tapsola {

namespace {

// Below this the beside-the-window room is too small to be worth it; the window then opens at its own
// size on the operator's screen.
constexpr int leastWidth = 480;
constexpr int leastHeight = 270;
// Long enough for a compositor to map and activate the operator's window on a busy laptop; short enough that
// the room sees its view at once.
constexpr int startLimit = 1500;

qint64 area(const QRect& r) { return qint64(r.width()) * r.height(); }

} // namespace

AudienceControl::AudienceControl(Session& session, QWidget& operatorWindow)
    : session_(session), operator_(operatorWindow), guardTime_(new QTimer(this))
{
    guardTime_->setSingleShot(true);
    guardTime_->setInterval(1000);
    connect(guardTime_, &QTimer::timeout, this, [this] { disconnect(focusGuard_); });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &AudienceControl::screenRemoved);
}

AudienceControl::~AudienceControl()
{
    close();
    for (const QPointer<AudienceWindow>& w : made_)
        delete w.data();
}

void AudienceControl::addKeys(QWidget& window)
{
    connect(new QShortcut(QKeySequence(Qt::Key_F5), &window), &QShortcut::activated, this, &AudienceControl::toggle);
    connect(new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F5), &window), &QShortcut::activated, this,
            &AudienceControl::moveToNextScreen);
}

void AudienceControl::toggle()
{
    if (window_ != nullptr)
        close();
    else
        open();
}

void AudienceControl::open()
{
    // Whatever the operator does first ends the wait of a start with the view.
    disconnect(startWait_);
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
    connect(new QShortcut(QKeySequence(Qt::Key_F11), w), &QShortcut::activated, w,
            [w] { w->setFullScreen(!w->isFullScreen()); });
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), w), &QShortcut::activated, w, [w] { w->setFullScreen(false); });
    // The room's picture is the largest other screen; the operator's own screen only when there is no other.
    QScreen* mine = operator_.screen();
    QScreen* best = nullptr;
    for (QScreen* s : QGuiApplication::screens())
        if (s != mine && (best == nullptr || area(s->geometry()) > area(best->geometry())))
            best = s;
    if (best != nullptr)
        showFullScreenOn(best);
    else
        showBeside();
    keepFocus(had);
}

void AudienceControl::openAtStart()
{
    if (QGuiApplication::focusWindow() == operator_.windowHandle() && operator_.windowHandle() != nullptr) {
        open();
        return;
    }
    disconnect(startWait_);
    startWait_ = connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* now) {
        if (now != nullptr && now == operator_.windowHandle())
            open();
    });
    QTimer::singleShot(startLimit, this, [this] {
        if (startWait_)
            open();
    });
}

void AudienceControl::close()
{
    disconnect(startWait_);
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

void AudienceControl::moveToNextScreen()
{
    if (window_ == nullptr) {
        open();
        return;
    }
    const QList<QScreen*> screens = QGuiApplication::screens();
    const qsizetype at = screens.indexOf(window_->screen());
    QWindow* had = QGuiApplication::focusWindow();
    // Hidden while it moves: a compositor moves a shown window to another output only when it maps it anew.
    // Out of full screen first, so that the window manager is told it anew when it is shown again.
    window_->hide();
    window_->setWindowState(Qt::WindowNoState);
    showFullScreenOn(screens[(at + 1) % screens.size()]);
    keepFocus(had);
}

void AudienceControl::showFullScreenOn(QScreen* screen)
{
    window_->setScreen(screen);
    // Where no window manager makes it full screen, the geometry does.
    window_->setGeometry(screen->geometry());
    // Not showFullScreen(), which also activates the window.
    window_->setWindowState(Qt::WindowFullScreen);
    window_->show();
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

void AudienceControl::showBeside()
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
}

void AudienceControl::screenRemoved(QScreen* screen)
{
    // The projector unplugged: the room sees nothing anyway, and no window is left off every screen.
    if (window_ != nullptr && window_->screen() == screen)
        close();
}

void AudienceControl::keepFocus(QWindow* had)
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
