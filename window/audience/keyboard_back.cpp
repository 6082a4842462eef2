#include "keyboard_back.h"

#include <QGuiApplication>
#include <QWindow>

#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
#include <QtGui/qpa/qplatformwindow_p.h>
#if QT_CONFIG(wayland)
#define TAPSOLA_ACTIVATION_TOKEN
#include <QTimer>
#endif
#endif

namespace tapsola {

bool viewOpensAfterTheOperator()
{
#ifdef TAPSOLA_ACTIVATION_TOKEN
    // Plasma's session names its desktop so; Qt picks its KDE platform theme by the same word.
    const QStringList desktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'));
    return QGuiApplication::platformName() == QLatin1String("wayland")
        && desktops.contains(QLatin1String("KDE"), Qt::CaseInsensitive);
#else
    return false;
#endif
}

void handKeyboardBack([[maybe_unused]] QWindow& view, [[maybe_unused]] QWindow& to)
{
#ifdef TAPSOLA_ACTIVATION_TOKEN
    using WaylandWindow = QNativeInterface::Private::QWaylandWindow;
    auto* wayland = view.nativeInterface<WaylandWindow>();
    if (wayland == nullptr)
        return;
    // Lives while the hand-over may still come: the desktop activates the view a moment after it is shown.
    auto* watch = new QObject(&view);
    QTimer::singleShot(5000, watch, &QObject::deleteLater);
    QObject::connect(wayland, &WaylandWindow::xdgActivationTokenCreated, watch, [watch, &to](const QString& token) {
        watch->deleteLater();
        if (token.isEmpty())
            return;
        // Qt activates with the token that a launcher leaves in the environment, and takes it out again.
        qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
        to.requestActivate();
        qunsetenv("XDG_ACTIVATION_TOKEN");
    });
    auto ask = [wayland] {
        auto* app = qGuiApp->nativeInterface<QNativeInterface::QWaylandApplication>();
        wayland->requestXdgActivationToken(app != nullptr ? app->lastInputSerial() : 0);
    };
    if (QGuiApplication::focusWindow() == &view) {
        ask();
        return;
    }
    QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, watch, [&view, &to, watch, ask](QWindow* now) {
        if (now == &view)
            ask();
        else if (now == &to)
            watch->deleteLater(); // it went where it belongs without help
    });
#endif
}

} // namespace tapsola
