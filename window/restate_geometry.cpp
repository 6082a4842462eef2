#include "restate_geometry.h"

#include <QtGlobal>

#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <qpa/qplatformwindow.h>
#endif

namespace tapsola {

#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)

namespace {

// Watches the widget for its native window, which Qt makes when the widget is first shown, and that window
// for its exposures.
class GeometryRestater : public QObject {
public:
    explicit GeometryRestater(QWidget& window) : QObject(&window), widget_(window) { window.installEventFilter(this); }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o == &widget_ && e->type() == QEvent::Show && widget_.windowHandle() != watched_) {
            watched_ = widget_.windowHandle();
            watched_->installEventFilter(this);
        } else if (o == watched_ && e->type() == QEvent::Expose && watched_->isExposed()) {
            // Before the window paints at its new size: the plugin sends the geometry with that frame. An
            // unchanged geometry changes nothing else in the plugin.
            if (QPlatformWindow* native = watched_->handle())
                native->setGeometry(native->geometry());
        }
        return false;
    }

private:
    QWidget& widget_;
    QPointer<QWindow> watched_;
};

} // namespace

void restateGeometryWhenExposed(QWidget& window)
{
    if (QGuiApplication::platformName() == QLatin1String("wayland"))
        new GeometryRestater(window);
}

#else

void restateGeometryWhenExposed(QWidget&) {}

#endif

} // namespace tapsola
