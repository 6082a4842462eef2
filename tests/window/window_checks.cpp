/*
 * Drives an operator window from a test and compares what it shows with its model. Constructing an
 * OpenWindow builds a Program on a wrapped clock and enters that clock and its timer watch in a
 * map keyed by the window's address. The clock and timer helpers, which are given the window
 * alone, find both through that map, so they work from construction until the window is closed or
 * released. Clicks and keys enter through the native window, and the mismatch functions then
 * return text that is empty when all agrees. The picture helpers measure where letters were
 * painted and compare that with the outlines of the font.
 */
#include "window_checks.h"

#include "layout.h"
#include "shown_text.h"
#include "steady_clock.h"

#include <QApplication>
#include <QBackingStore>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPainterPath>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <qpa/qplatformbackingstore.h>
#include <qpa/qwindowsysteminterface.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace tapsola::test {

// Button face follows the application's palette, while yellow and red are fixed. A value outside
// the enumerators gives an invalid QColor, which equals no valid widget colour and so shows up as
// a mismatch.
QColor expectedBackColour(Colour c)
{
    switch (c) {
    case Colour::ButtonFace: return QApplication::palette().color(QPalette::Active, QPalette::Button);
    case Colour::Yellow: return {255, 255, 0};
    case Colour::Red: return {255, 0, 0};
    }
    return {};
}

namespace {

// Where the model's place of the name box or its button puts it at the window's zoom.
QRect expectedRect(OperatorWindow& operatorWindow, ControlRef r)
{
    const layout::ControlDesign& d = layout::controlDesign(r);
    const WindowModel& m = operatorWindow.model();
    // The design has 15 twips to a pixel at zoom 1, so 300 twips at zoom 1.25 become 25 pixels.
    auto px = [z = operatorWindow.zoomControls().zoom()](int twips) { return qRound(twips * z / 15.0); };
    const int x = px(m.controls.left(r));
    const int y = px(m.controls.top(r));
    // Both edges are rounded and the size is their difference; rounding the size by itself could
    // miss the right edge by a pixel. At zoom 1, a left of 100 twips and a width of 100 give edges
    // 7 and 13, so a width of 6, where the width rounded alone would be 7.
    return QRect(x, y, px(m.controls.left(r) + d.width) - x, px(m.controls.top(r) + d.height) - y)
        .translated(operatorWindow.zoomControls().origin());
}

} // namespace

QString widgetModelMismatches(OperatorWindow& operatorWindow)
{
    const WindowModel& m = operatorWindow.model();
    const Controls& c = m.controls;
    QStringList out;
    auto report = [&out](ControlRef r, const QString& what) {
        out << QString::fromStdString(layout::objectName(r)) + ": " + what;
    };
    for (const layout::ControlDesign& d : layout::controlDesigns()) {
        const ControlRef r = d.ref;
        if (!Controls::holds(r.control))
            continue;
        if (d.kind == layout::ControlKind::Timer)
            continue; // below, all three together
        QWidget* w = operatorWindow.widget(r);
        if (w == nullptr) {
            report(r, QStringLiteral("no widget"));
            continue;
        }
        // isHidden() reports the widget's own flag, not whether it is on screen, so a control in a
        // window not yet shown still compares correctly. The two values have opposite senses:
        // being equal is the mismatch.
        if (w->isHidden() == c.visible(r))
            report(r, QStringLiteral("visible %1, model %2").arg(!w->isHidden()).arg(c.visible(r)));
        if (w->isEnabled() != c.enabled(r))
            report(r, QStringLiteral("enabled %1, model %2").arg(w->isEnabled()).arg(c.enabled(r)));
        const bool slot = r.control == Control::Lblnro || r.control == Control::Lblnimi;
        if (slot) {
            const QColor want = expectedBackColour(c.backColor(r));
            // Qt takes the colour from the group that fits the widget's state, so a colour set in
            // one group only would turn wrong once the window loses focus or the label is
            // disabled.
            for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
                const QColor got = w->palette().color(g, w->backgroundRole());
                if (got != want)
                    report(r, QStringLiteral("back colour %1 in group %2, model %3").arg(got.name()).arg(int(g)).arg(want.name()));
            }
        }
        if (r.control == Control::Lblnimi || r.control == Control::Lblpelaajat2) {
            const auto* label = static_cast<QLabel*>(w);
            const QString got = label->text();
            // The model's caption goes through shownText for this label first, so the label's text
            // is compared with that result and not with the raw caption.
            const QString want = shownText(*label, QString::fromStdString(c.caption(r)));
            if (got != want)
                report(r, QStringLiteral("caption \"%1\", model \"%2\"").arg(got, want));
        }
        if (r.control == Control::Txtnimi || r.control == Control::Cmdok) {
            if (w->geometry() != expectedRect(operatorWindow, r))
                report(r, QStringLiteral("geometry differs from the model's place"));
        }
        if (r.control == Control::Txtnimi) {
            const QString got = static_cast<QLineEdit*>(w)->text();
            const QString want = QString::fromStdString(c.txtnimiText());
            if (got != want)
                report(r, QStringLiteral("text \"%1\", model \"%2\"").arg(got, want));
        }
    }
    const QString timers = timerMismatches(operatorWindow);
    if (!timers.isEmpty())
        out << timers;
    return out.join(QLatin1Char('\n'));
}

// Refers to a clock that the program owns, so it has to be destroyed before the program is.
struct OpenWindow::Watched {
    Watched(Session& session, WatchedClock& clock) : clock(clock), timers(session, clock) {}

    WatchedClock& clock; // the session's
    TimerWatch timers;
};

namespace {

// What is watched of each open test window, for the functions that take the window alone.
std::map<const OperatorWindow*, OpenWindow::Watched*>& watchedWindows()
{
    // The map owns nothing. An entry must be erased before its Watched or its window is destroyed,
    // or a lookup would follow a dangling pointer.
    static std::map<const OperatorWindow*, OpenWindow::Watched*> all;
    return all;
}

// Ends the test run through qFatal when the window has no entry, for instance after release(), so
// callers need no null check.
OpenWindow::Watched& watchedOf(OperatorWindow& operatorWindow)
{
    const auto found = watchedWindows().find(&operatorWindow);
    if (found == watchedWindows().end())
        qFatal("not the window of an open test window");
    return *found->second;
}

} // namespace

OpenWindow::OpenWindow(Time time)
{
    std::unique_ptr<Clock> inner;
    if (time == Time::Manual)
        inner = std::make_unique<ManualClock>();
    else
        inner = std::make_unique<SteadyClock>();
    auto clock = std::make_unique<WatchedClock>(std::move(inner));
    // Taken before the pointer moves into the program. Moving a unique_ptr leaves the clock itself
    // at the same address, so the reference stays good.
    WatchedClock& watchedClock = *clock;
    program_ = std::make_unique<Program>(std::move(clock));
    // Before the manual clock first moves: the timers on at the load count from now.
    watched_ = std::make_unique<Watched>(program_->session(), watchedClock);
    // Keyed by the window and pointing at the Watched, both of which stay in place when the
    // OpenWindow is moved, so a move needs no new entry.
    watchedWindows()[&program_->operatorWindow()] = watched_.get();
}

// Leaves the source with null pointers, so its destructor's close() returns at once.
OpenWindow::OpenWindow(OpenWindow&& other) noexcept = default;

OpenWindow& OpenWindow::operator=(OpenWindow&& other) noexcept
{
    // Without this test, assigning an object to itself would close and destroy its own program.
    if (this != &other) {
        close();
        watched_ = std::move(other.watched_);
        program_ = std::move(other.program_);
    }
    return *this;
}

OpenWindow::~OpenWindow() { close(); }

// The entry is erased while program_ can still supply its key, and the watch ends before the
// program is handed over. Afterwards this object is empty and its destructor closes nothing; a
// second call returns null.
std::unique_ptr<Program> OpenWindow::release()
{
    if (program_ != nullptr)
        watchedWindows().erase(&program_->operatorWindow());
    watched_.reset();
    return std::move(program_);
}

void OpenWindow::close()
{
    if (program_ == nullptr)
        return;
    // The window closes while its clock and timers are still watched. The entry goes next, since
    // its key comes from the program, then the watch that refers to the program's clock, and the
    // program last.
    program_->operatorWindow().close();
    watchedWindows().erase(&program_->operatorWindow());
    watched_.reset();
    program_.reset();
}

// Passes the window's watched clock, timers and frame length to the overload that compares them
// with the model.
QString timerMismatches(OperatorWindow& operatorWindow)
{
    const OpenWindow::Watched& watched = watchedOf(operatorWindow);
    return QString::fromStdString(
        test::timerMismatches(operatorWindow.model(), watched.clock, watched.timers, frameInterval(operatorWindow)));
}

// A window on the real clock has no manual clock to move, and the run is ended there so that a
// test cannot carry on with time unmoved.
void advanceClock(OperatorWindow& operatorWindow, Moment by)
{
    ManualClock* manual = watchedOf(operatorWindow).clock.manual();
    if (manual == nullptr)
        qFatal("advanceClock: the window runs on the real clock");
    manual->advance(by);
}

bool advanceToTick(OperatorWindow& operatorWindow, Control timer)
{
    const OpenWindow::Watched& watched = watchedOf(operatorWindow);
    if (ManualClock* manual = watched.clock.manual()) {
        test::advanceToTick(*manual, watched.timers, timer);
        return true;
    }
    // Read once, before the wait: a repeating timer's next tick moves on with each delivery, so
    // reading it again inside the condition would chase a moving target.
    const std::optional<Moment> tick = watched.timers.nextTick(timer);
    if (!tick)
        return true;
    // Delivered once the session has woken at or after its moment; a timer that ticks once is off by then.
    return waitUntil([&] { return !timerOn(operatorWindow.model(), timer) || watched.clock.wokeAt() >= *tick; });
}

Moment clockNow(OperatorWindow& operatorWindow) { return watchedOf(operatorWindow).clock.now(); }

std::optional<Moment> nextWakeup(OperatorWindow& operatorWindow) { return watchedOf(operatorWindow).clock.asked(); }

void onWakeupAsked(OperatorWindow& operatorWindow, std::function<void()> f)
{
    watchedOf(operatorWindow).clock.setAskedHandler(std::move(f));
}

long wakeups(OperatorWindow& operatorWindow) { return watchedOf(operatorWindow).clock.wakeups(); }

// Without a screen the rate passed is 0, and the period is whatever refreshPeriod gives for that.
Moment frameInterval(OperatorWindow& operatorWindow)
{
    const QScreen* screen = operatorWindow.screen();
    return refreshPeriod(screen != nullptr ? screen->refreshRate() : 0);
}

// A failed wait for exposure or focus only warns, so the test goes on and any consequence appears
// in its own checks.
OpenWindow openWindow(Time time)
{
    OpenWindow operatorWindow(time);
    operatorWindow->showCentred();
    if (!QTest::qWaitForWindowExposed(operatorWindow.get()))
        qWarning("window not exposed");
    operatorWindow->activateWindow();
    // On Wayland the compositor gives a new window the keyboard a moment after it is shown, and Qt cannot
    // ask for it: wait until the window has the keyboard focus rather than for a request.
    if (!QTest::qWaitFor([&operatorWindow] { return QGuiApplication::focusWindow() == operatorWindow->windowHandle(); }))
        qWarning("window not active");
    return operatorWindow;
}

QRect windowRect(const QWidget* w) { return {w->mapTo(w->window(), QPoint()), w->size()}; }

// Tests the condition first, then every millisecond from inside the event loop. The result is the
// condition's value after the loop ends, so one that comes true just at the timeout still counts,
// and one that turns false again does not. It is called many times and should have no side
// effects.
bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    // The loop is the timer's context object, so after an early finish the pending timeout is
    // dropped when the loop is destroyed.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    poll.start();
    loop.exec();
    return done();
}

// Handling one event can post others, such as a repaint, and the further passes pick these up. No
// pass waits for new events, so a timer that is not yet due is not waited for.
void settle()
{
    for (int k = 0; k < 3; ++k)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Goes to the native window, not to a chosen widget, so Qt itself decides which widget lies under
// the point.
void clickAt(OperatorWindow& operatorWindow, QPoint p)
{
    QTest::mouseClick(operatorWindow.windowHandle(), Qt::LeftButton, Qt::NoModifier, p);
}

// A control covered at its centre does not get the click; whatever lies on top there does.
void clickControl(OperatorWindow& operatorWindow, ControlRef r)
{
    QWidget* w = operatorWindow.widget(r);
    clickAt(operatorWindow, w->mapTo(&operatorWindow, w->rect().center()));
}

void pressKey(OperatorWindow& operatorWindow, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(operatorWindow.windowHandle(), key, modifiers);
}

void holdKey(QWindow& window, Qt::Key key, Qt::KeyboardModifiers modifiers, int presses)
{
    // Only the first press is sent without the auto-repeat flag: 4 presses are one real press and
    // three repeats. Delivery is synchronous, so each event is handled before the next is sent.
    for (int press = 0; press < presses; ++press)
        QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::SynchronousDelivery>(
            &window, QEvent::KeyPress, key, modifiers, QString(), press > 0);
    QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::SynchronousDelivery>(&window, QEvent::KeyRelease,
                                                                                        key, modifiers);
}

void pressAccessKey(OperatorWindow& operatorWindow, Qt::Key letter, Qt::KeyboardModifiers extra)
{
    pressKey(operatorWindow, letter, Qt::AltModifier | extra);
}

// The old text is deleted by itself, so an empty name leaves the box empty. The box must already
// be open, since it is clicked first.
void typeName(OperatorWindow& operatorWindow, const QString& name)
{
    clickControl(operatorWindow, {Control::Txtnimi});
    pressKey(operatorWindow, Qt::Key_A, Qt::ControlModifier);
    pressKey(operatorWindow, Qt::Key_Delete);
    if (!name.isEmpty())
        QTest::keyClicks(operatorWindow.widget({Control::Txtnimi}), name);
}

void openBoard(OperatorWindow& operatorWindow) { clickControl(operatorWindow, {Control::Cmdcont}); }

void openNameBoxByHand(OperatorWindow& operatorWindow, int slot)
{
    clickControl(operatorWindow, Lblnro(slot));
    clickControl(operatorWindow, {Control::Cmdyes});
    advanceToTick(operatorWindow, Control::Tmr3);
}

void giveByHand(OperatorWindow& operatorWindow, int slot, const QString& name)
{
    openNameBoxByHand(operatorWindow, slot);
    typeName(operatorWindow, name);
    clickControl(operatorWindow, {Control::Cmdok});
}

QImage shownPicture(QWidget& w)
{
    settle();
    const qreal ratio = w.devicePixelRatioF();
    const QImage window = w.window()->backingStore()->handle()->toImage();
    const QPoint at = w.mapTo(w.window(), QPoint());
    // The backing store is in device pixels, so place and size are scaled: at ratio 1.5 a widget
    // at 10,20 of 100x40 is cut out at 15,30 as 150x60.
    QImage picture = window.copy(QRect(QPointF(at * ratio).toPoint(), QSizeF(w.size() * ratio).toSize()));
    picture.setDevicePixelRatio(ratio);
    return picture.convertToFormat(QImage::Format_RGB32);
}

QRect outlineInk(const QString& text, const QFont& font, QPointF baseline, const QRectF& within, qreal ratio)
{
    QPainterPath path;
    path.addText(baseline, font, text);
    if (!within.contains(path.boundingRect())) {
        // The letters themselves are cut, not just their bounding box, so the result reaches only
        // as far as the ink left inside `within`.
        QPainterPath cut;
        cut.addRect(within);
        path = path.intersected(cut);
    }
    const QRectF r = path.boundingRect();
    if (r.isEmpty())
        return {};
    // Rounds outwards to whole pixels: at ratio 1.5, a span from 10.2 to 20.4 becomes 15.3 to 30.6
    // and is returned as 15 to 31, 16 pixels wide.
    return QRectF(r.topLeft() * ratio, r.size() * ratio).toAlignedRect();
}

QRect inkIn(const QImage& picture, const QRect& area, QColor ground)
{
    const QRect inside = area & picture.rect();
    const QRgb back = ground.rgb() & RGB_MASK;
    // The box starts inside out, so the first ink pixel sets all four edges. For columns 10 to 19,
    // left starts at 20 and right at 9; a single pixel at 12 makes both 12, a width of 1. With no
    // ink, or an empty area, left stays greater than right and the result is a null rectangle.
    int left = inside.right() + 1, right = inside.left() - 1, top = inside.bottom() + 1, bottom = inside.top() - 1;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if ((picture.pixel(x, y) & RGB_MASK) == back)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    return left > right ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

bool inkReaches(const QImage& picture, const QRect& area, QColor colour)
{
    const QRect inside = area & picture.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            // The three channel differences are summed: for black letters a grey of 32,32,32 gives
            // 96 and counts, while 33,33,33 gives 99 and does not.
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                    std::abs(c.blue() - colour.blue()) <= 96)
                return true;
        }
    return false;
}

QString inkMismatch(const QRect& found, const QRect& expected)
{
    if (expected.isEmpty())
        return found.isEmpty() ? QString() : QStringLiteral("ink where no text should be");
    if (found.isEmpty())
        return QStringLiteral("no ink where the text should be");
    // Hinting moves an edge by up to a pixel and anti-aliasing blurs it by one; a little more for large
    // letters, whose outlines are rounded at their size.
    const int slack = 2 + expected.height() / 25;
    // Each edge is compared by itself, so ink of the right size in the wrong place is caught too.
    // At a height of 20 the slack is 2 and a shift of 3 pixels fails; at 50 the slack is 4 and it
    // passes.
    const int edges[] = {found.left() - expected.left(), found.right() - expected.right(),
                         found.top() - expected.top(), found.bottom() - expected.bottom()};
    for (int d : edges)
        if (std::abs(d) > slack)
            return QStringLiteral("ink at %1,%2 %3x%4, its outline at %5,%6 %7x%8")
                .arg(found.x()).arg(found.y()).arg(found.width()).arg(found.height())
                .arg(expected.x()).arg(expected.y()).arg(expected.width()).arg(expected.height());
    return {};
}

} // namespace tapsola::test
