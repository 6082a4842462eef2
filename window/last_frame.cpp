#include "last_frame.h"

#include <QtGlobal>

#if QT_VERSION < QT_VERSION_CHECK(6, 4, 3)
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#endif

namespace tapsola {

#if QT_VERSION < QT_VERSION_CHECK(6, 4, 3)

namespace {

// One requested update of the window at a time: whether it arrived, and whether anything of the window
// was painted since it was requested.
class UpdateRound : public QObject {
public:
    explicit UpdateRound(QWidget& window) : window_(window) { qApp->installEventFilter(this); }
    ~UpdateRound() override { qApp->removeEventFilter(this); }

    // Asks for an update and waits until it arrives or the deadline passes; false when it did not arrive.
    bool run(const QTimer& deadline)
    {
        arrived_ = painted_ = false;
        window_.windowHandle()->requestUpdate();
        QEventLoop loop;
        loop_ = &loop;
        const auto stop = connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
        // exec() returns at once when the application is quitting.
        if (!arrived_ && deadline.isActive())
            loop.exec();
        disconnect(stop);
        loop_ = nullptr;
        return arrived_;
    }
    bool painted() const { return painted_; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::UpdateRequest && o == window_.windowHandle()) {
            arrived_ = true;
            if (loop_ != nullptr)
                loop_->quit();
        } else if (e->type() == QEvent::Paint && o->isWidgetType() && static_cast<QWidget*>(o)->window() == &window_) {
            painted_ = true;
        }
        return false;
    }

private:
    QWidget& window_;
    QEventLoop* loop_ = nullptr;
    bool arrived_ = false;
    bool painted_ = false;
};

} // namespace

void awaitLastFrame(QWidget& window)
{
    // Only a shown window has a surface, and only the Wayland plugin takes its frame callbacks on a thread of
    // its own.
    if (!window.isVisible() || window.windowHandle() == nullptr
        || QGuiApplication::platformName() != QLatin1String("wayland"))
        return;
    // Nothing is drawn from here on but what was already due (a requested update now paints nothing), so
    // the frames waited for are the last ones.
    window.setUpdatesEnabled(false);
    // Qt's own limit for an acknowledgement, after which it takes the window as no longer shown.
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.start(100);
    UpdateRound round(window);
    // The plugin delivers a requested update only once the frame before it is acknowledged and let go of; but
    // one update may still be on its way from an earlier acknowledgement. So two rounds in a row that drew
    // nothing.
    for (int quiet = 0; quiet < 2;) {
        if (!round.run(deadline))
            return;
        quiet = round.painted() ? 0 : quiet + 1;
    }
}

#else

void awaitLastFrame(QWidget&) {}

#endif

} // namespace tapsola
