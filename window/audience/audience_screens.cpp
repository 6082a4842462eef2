#include "audience_screens.h"

#include "ask_for_nothing.h"
#include "keyboard_back.h"
#include "last_frame.h"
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

namespace tapsola {

namespace {

// Below this the beside-the-window room is too small to be worth it; the window then opens at its own
// size on the operator's screen.
constexpr int leastWidth = 480;
constexpr int leastHeight = 270;

qint64 area(const QRect& r) { return qint64(r.width()) * r.height(); }

// Where a program may ask for its window's place in the stack: not on Wayland, where the compositor alone
// stacks windows.
bool stackedByTheProgram()
{
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("xcb") || platform == QLatin1String("windows");
}

// The screens that show pictures of their own, in the system's order: outputs that show the same part of the
// desktop (a projector mirroring the laptop) are one screen, the first of them.
QList<QScreen*> distinctScreens()
{
    QList<QScreen*> distinct;
    for (QScreen* s : QGuiApplication::screens())
        if (std::none_of(distinct.begin(), distinct.end(), [s](QScreen* d) { return d->geometry() == s->geometry(); }))
            distinct << s;
    return distinct;
}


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
            // A modifier alone moves nothing: Alt held on the way to the desktop's Alt+F4 would otherwise hand
            // the keyboard to the operator's window first, and the desktop would close that one instead.
            if (isOwn(*key) || isModifierKey(key->key()))
                return false;
            if (QGuiApplication::focusWindow() != to_.windowHandle())
                to_.activateWindow();
            if (QApplication::activeWindow() != &to_) {
                QT_WARNING_PUSH
                QT_WARNING_DISABLE_DEPRECATED
                QApplication::setActiveWindow(&to_);
                QT_WARNING_POP
            }
            // What the focused widget there takes before any shortcut (the name box: every key that types, and
            // its own Ctrl+C) it takes from here too: no shortcut then, and the key press goes on to it.
            QKeyEvent override(QEvent::ShortcutOverride, key->key(), key->modifiers(), key->nativeScanCode(),
                               key->nativeVirtualKey(), key->nativeModifiers(), key->text(), key->isAutoRepeat(),
                               key->count());
            override.ignore();
            if (QWidget* focus = to_.focusWidget(); focus != nullptr) {
                QCoreApplication::sendEvent(focus, &override);
                if (override.isAccepted()) {
                    key->accept();
                    return true;
                }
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

} // namespace

AudienceScreens::AudienceScreens(Session& session, QWidget& operatorWindow, StayAwake& awake)
    : session_(session), operator_(operatorWindow), awake_(awake), guardTime_(new QTimer(this))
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
        if (window_ == w) {
            window_ = nullptr;
            awakeWhileOpen_.reset();
        }
    });
    awakeWhileOpen_ = awake_.hold();
    addKeys(*w);
    new PassKeysOn(*w, operator_);
    connect(oncePerPress(QKeySequence(Qt::Key_F11), *w), &QShortcut::activated, w,
            [w] { w->setFullScreen(!w->isFullScreen()); });
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), w), &QShortcut::activated, w, [w] { w->setFullScreen(false); });
    // The room's picture is the largest other screen; the operator's own screen only when there is no other.
    // A mirror of the operator's screen is that screen: full screen there it would hide the operator's controls.
    const QRect mine = operator_.screen()->geometry();
    QScreen* best = screen;
    for (QScreen* s : distinctScreens())
        if (screen == nullptr && s->geometry() != mine && (best == nullptr || area(s->geometry()) > area(best->geometry())))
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
    // take it back. With one screen the view goes beside the operator's window, so after it; after it also
    // where the desktop would otherwise put the operator's window beside the view, and then the view hands
    // the keyboard back.
    const bool after = viewOpensAfterTheOperator();
    if (distinctScreens().size() > 1 && !after) {
        open();
        return;
    }
    QTimer::singleShot(0, this, [this, after] {
        open();
        if (after && window_ != nullptr && window_->windowHandle() != nullptr && operator_.windowHandle() != nullptr)
            handKeyboardBack(*window_->windowHandle(), *operator_.windowHandle());
    });
}

void AudienceScreens::close()
{
    if (window_ == nullptr)
        return;
    QWindow* had = QGuiApplication::focusWindow();
    AudienceWindow* w = window_;
    window_ = nullptr;
    awakeWhileOpen_.reset();
    // It draws every frame of a spin: hidden while Qt 6.4's Wayland plugin takes the acknowledgement of one,
    // it corrupted the plugin's memory.
    awaitLastFrame(*w);
    w->close();
    // Closed from its own keys: the keyboard goes back to the operator's window.
    if (had == w->windowHandle() && operator_.isVisible())
        operator_.activateWindow();
    keepFocus(had);
}

void AudienceScreens::closeWithTheProgram()
{
    if (window_ == nullptr)
        return;
    // As a window with the keyboard goes, a compositor gives the keyboard to another window and queues a
    // configure event for it; Weston 14 sends such an event even after that window is destroyed too, and
    // crashes, ending the whole desktop session. So the window without the keyboard goes first: with the
    // keyboard in the view, the operator's window, and the view at the next turn of the event loop, or with
    // the program if that ends first.
    if (window_->windowHandle() == nullptr || QGuiApplication::focusWindow() != window_->windowHandle()) {
        close();
        return;
    }
    QTimer::singleShot(0, this, &AudienceScreens::close);
}

void AudienceScreens::moveToNextScreen()
{
    if (window_ == nullptr) {
        open();
        return;
    }
    const QList<QScreen*> screens = distinctScreens();
    const QRect on = window_->screen()->geometry();
    const qsizetype at = std::find_if(screens.begin(), screens.end(), [&](QScreen* s) { return s->geometry() == on; })
                         - screens.begin();
    QScreen* next = screens[(at + 1) % screens.size()];
    if (QGuiApplication::platformName() == QLatin1String("wayland")) {
        // A compositor puts a window full screen on another output only when it maps it anew (Qt 6.4 asks for
        // full screen again only once the compositor has confirmed leaving it, and a window left that way
        // shrank to nothing on GNOME). A new view, as F5 twice would make: GNOME gave the keyboard to the same
        // window shown again and kept it there. Still the same view to the operator: blank if it was.
        const bool blank = isBlank();
        close();
        openOn(next);
        setBlank(blank);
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

void AudienceScreens::setBlank(bool on)
{
    if (window_ != nullptr)
        window_->setBlank(on);
}

bool AudienceScreens::isBlank() const { return window_ != nullptr && window_->isBlank(); }

void AudienceScreens::mirror(const WindowModel& m, const Changes& changes, const Operation& op)
{
    // A closed window waits for its deletion with nothing more to show.
    if (window_ != nullptr)
        window_->mirror(m, changes, op);
}

void AudienceScreens::showBatch()
{
    if (window_ != nullptr)
        window_->showBatch();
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
    // Where it overlaps the operator's window, under it: a window manager puts a new window on top of the
    // others even when it does not give it the keyboard (openbox does), and the operator's controls stay in
    // sight.
    if (!room.isValid() && stackedByTheProgram())
        window_->lower();
    askForNothing(*window_);
}

void AudienceScreens::screenRemoved(QScreen* screen)
{
    // The projector unplugged: the room sees nothing anyway, and no window is left off every screen.
    if (window_ == nullptr || window_->screen() != screen)
        return;
    // Nothing more is drawn, also on the screen that Qt moves the view to. It closes at the next turn of the
    // event loop, outside Qt's removal of the screen, once its last frame is acknowledged (on Qt 6.4's
    // Wayland, see close()); gone at once after that, before anything else can reach it.
    AudienceWindow* w = window_;
    w->setUpdatesEnabled(false);
    QTimer::singleShot(0, w, [this, w] {
        if (window_ == w)
            close();
        delete w;
    });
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
