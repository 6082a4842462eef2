#include "stay_awake.h"

#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <iterator>
#include <optional>

#ifdef TAPSOLA_FREEDESKTOP
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#endif

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace tapsola {

#ifdef TAPSOLA_FREEDESKTOP

namespace {

// The ways a session bus may offer to keep the screens awake, in the order asked: the first that answers is
// the one used until the release.
struct Inhibitor {
    const char* service;
    const char* path;
    const char* interface;
    QDBusMessage (*inhibit)(const Inhibitor&);
};

QDBusMessage call(const Inhibitor& i, const char* method)
{
    return QDBusMessage::createMethodCall(QLatin1String(i.service), QLatin1String(i.path), QLatin1String(i.interface),
                                          QLatin1String(method));
}

const QString reason = QStringLiteral("Arvonta näkyy yleisölle");

const Inhibitor inhibitors[] = {
    {"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver",
     [](const Inhibitor& i) { return call(i, "Inhibit") << QGuiApplication::applicationDisplayName() << reason; }},
    // 8: idle, which the screen saver and the blanking follow.
    {"org.gnome.SessionManager", "/org/gnome/SessionManager", "org.gnome.SessionManager",
     [](const Inhibitor& i) {
         return call(i, "Inhibit") << QGuiApplication::desktopFileName() << 0u << reason << 8u;
     }},
    {"org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Inhibit",
     [](const Inhibitor& i) {
         return call(i, "Inhibit") << QString() << 8u << QVariantMap{{QStringLiteral("reason"), reason}};
     }},
};
constexpr int inhibitorCount = int(std::size(inhibitors));

// Gives back what inhibitor `by` held with `token`: its cookie, or the portal's request.
void giveBack(int by, const QVariant& token)
{
    const Inhibitor& i = inhibitors[by];
    QDBusMessage message;
    if (by == 0)
        message = call(i, "UnInhibit") << token.toUInt();
    else if (by == 1)
        message = call(i, "Uninhibit") << token.toUInt();
    else
        message = QDBusMessage::createMethodCall(QLatin1String(i.service), qvariant_cast<QDBusObjectPath>(token).path(),
                                                 QStringLiteral("org.freedesktop.portal.Request"),
                                                 QStringLiteral("Close"));
    QDBusConnection::sessionBus().call(message, QDBus::NoBlock);
}

// The hold that a reply gives, or nothing when the inhibitor refused.
std::optional<QVariant> heldBy(const QDBusMessage& reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return reply.arguments().constFirst();
}

} // namespace

class StayAwake::Desktop : public QObject {
public:
    ~Desktop() override
    {
        // An answer still on its way at the end is given back when it comes, for as long as the program lasts.
        if (asking_ && pending_ != nullptr) {
            pending_->disconnect(this);
            pending_->setParent(nullptr);
            const int by = pendingBy_;
            connect(pending_, &QDBusPendingCallWatcher::finished, pending_, [by](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                if (const std::optional<QVariant> token = heldBy(w->reply()))
                    giveBack(by, *token);
            });
        }
    }

    void inhibit()
    {
        wanted_ = true;
        if (Display* x = x11Display()) {
            // Counted by the server: each suspension is undone by one resumption, and by the end of the program.
            XScreenSaverSuspend(x, True);
            XFlush(x);
            suspended_ = true;
        }
        if (!asking_ && !held_)
            ask(0);
    }

    void uninhibit()
    {
        wanted_ = false;
        if (suspended_) {
            if (Display* x = x11Display()) {
                XScreenSaverSuspend(x, False);
                XFlush(x);
            }
            suspended_ = false;
        }
        // An answer still on its way is released when it comes.
        if (held_)
            letGo();
    }

private:
    // The X server's, where it has the screen saver extension (Xlib would complain on stderr otherwise).
    static Display* x11Display()
    {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        if (QGuiApplication::platformName() != QLatin1String("xcb") || x11 == nullptr || x11->display() == nullptr)
            return nullptr;
        static const bool extension = [x11] {
            int event = 0, error = 0;
            return XScreenSaverQueryExtension(x11->display(), &event, &error) != 0;
        }();
        return extension ? x11->display() : nullptr;
    }

    // Asks the bus's inhibitors from `first` on; the first one that answers holds.
    void ask(int first)
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (first >= inhibitorCount || !bus.isConnected())
            return;
        asking_ = true;
        const Inhibitor& i = inhibitors[first];
        pending_ = new QDBusPendingCallWatcher(bus.asyncCall(i.inhibit(i)), this);
        pendingBy_ = first;
        connect(pending_, &QDBusPendingCallWatcher::finished, this, [this, first](QDBusPendingCallWatcher* w) {
            w->deleteLater();
            asking_ = false;
            const std::optional<QVariant> token = heldBy(w->reply());
            if (!token) {
                if (wanted_)
                    ask(first + 1);
                return;
            }
            held_ = Held{first, *token};
            if (!wanted_)
                letGo();
        });
    }

    void letGo()
    {
        const Held held = *held_;
        held_.reset();
        giveBack(held.by, held.token);
    }

    struct Held {
        int by;         // which inhibitor
        QVariant token; // its cookie, or the portal's request
    };

    bool wanted_ = false;
    bool asking_ = false;
    bool suspended_ = false;
    QPointer<QDBusPendingCallWatcher> pending_; // the last question asked
    int pendingBy_ = 0;
    std::optional<Held> held_;
};

#elif defined(Q_OS_WIN)

class StayAwake::Desktop {
public:
    // The display stays on and no screen saver starts while the flag stands; ES_CONTINUOUS alone clears it.
    void inhibit() { SetThreadExecutionState(ES_CONTINUOUS | ES_DISPLAY_REQUIRED); }
    void uninhibit() { SetThreadExecutionState(ES_CONTINUOUS); }
};

#else

class StayAwake::Desktop {
public:
    void inhibit() {}
    void uninhibit() {}
};

#endif

StayAwake::StayAwake() : desktop_(std::make_unique<Desktop>()) {}

StayAwake::~StayAwake()
{
    if (holds_ > 0)
        desktop_->uninhibit();
}

StayAwake::Hold& StayAwake::Hold::operator=(Hold&& other) noexcept
{
    if (this != &other) {
        reset();
        owner_ = other.owner_;
        other.owner_ = nullptr;
    }
    return *this;
}

void StayAwake::Hold::reset()
{
    if (owner_ != nullptr)
        owner_->release();
    owner_ = nullptr;
}

StayAwake::Hold StayAwake::hold()
{
    acquire();
    return Hold(*this);
}

void StayAwake::acquire()
{
    if (holds_++ == 0)
        desktop_->inhibit();
}

void StayAwake::release()
{
    if (--holds_ == 0)
        desktop_->uninhibit();
}

void StayAwake::whileFullScreen(QWidget& window)
{
    class Watch : public QObject {
    public:
        Watch(QWidget& window, StayAwake& awake) : QObject(&window), window_(window), awake_(awake)
        {
            window.installEventFilter(this);
        }

        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::WindowStateChange || event->type() == QEvent::Show
                || event->type() == QEvent::Hide) {
                const bool full = window_.isVisible() && window_.isFullScreen();
                if (full && !hold_)
                    hold_ = awake_.hold();
                else if (!full)
                    hold_.reset();
            }
            return false;
        }

    private:
        QWidget& window_;
        StayAwake& awake_;
        Hold hold_;
    };
    new Watch(window, *this);
}

} // namespace tapsola
