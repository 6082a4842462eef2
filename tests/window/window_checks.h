#pragma once

#include "application.h"
#include "clock.h"
#include "invariants.h"
#include "operator_window.h"
#include "program.h"
#include "session.h"
#include "watched_time.h"

#include <QColor>
#include <QString>
#include <QTest>

#include <functional>
#include <memory>

namespace tapsola::test {

// The colour a slot label shows for a model colour.
QColor expectedBackColour(Colour c);

// Every property that the operator's window mirrors, widget against model: visible, enabled, back colour (in every
// colour group), captions, the places of Txtnimi and Cmdok, the text of Txtnimi and the timers (through the
// wakeup the session asked of its clock, see timerMismatches).
// One line per difference; empty when the widgets show the model.
QString widgetModelMismatches(OperatorWindow& operatorWindow);

// Where the session's wakeup disagrees with the timers that the model has on; empty when they agree.
QString timerMismatches(OperatorWindow& operatorWindow);

// The model has `timer` on or off, and the session's wakeup agrees.
#define CHECK_TIMER(operatorWindow, timer, on)                                                                   \
    do {                                                                                                         \
        QCOMPARE(timerOn((operatorWindow).model(), timer), on);                                                  \
        const QString disagree = timerMismatches(operatorWindow);                                                \
        QVERIFY2(disagree.isEmpty(), qPrintable(disagree));                                                      \
    } while (false)

// Every operation of a test ends with this: the widgets show exactly what the model holds.
#define CHECK_MIRROR(operatorWindow)                                                                                      \
    do {                                                                                                         \
        const QString mismatches = widgetModelMismatches(operatorWindow);                                                 \
        QVERIFY2(mismatches.isEmpty(), qPrintable(mismatches));                                                  \
        const std::string broken = invariantViolations((operatorWindow).model());                                         \
        QVERIFY2(broken.empty(), broken.c_str());                                                                \
    } while (false)

// Where a window's time comes from: the steady clock and a real timer, as in the program, or a ManualClock
// that stands still until advanceClock() moves it.
enum class Time { Real, Manual };

// The program as `main` makes it, on a clock of the test's choice, read as its operator's window. Its clock is
// watched (WatchedClock) and so are its timers (TimerWatch). When it goes, the window is closed as the
// program's window is closed, and the program is destroyed. On Wayland with Qt 6.4.2 the window's close first
// waits for its last frame to be acknowledged (see last_frame.h).
class OpenWindow {
public:
    // The program made, its windows not shown yet.
    explicit OpenWindow(Time time);
    OpenWindow(OpenWindow&& other) noexcept;
    OpenWindow& operator=(OpenWindow&& other) noexcept;
    ~OpenWindow();

    OperatorWindow* operator->() const { return &program_->operatorWindow(); }
    OperatorWindow& operator*() const { return program_->operatorWindow(); }
    OperatorWindow* get() const { return &program_->operatorWindow(); }
    // Where the audience view opens, moves and goes, as the program wires it.
    AudienceScreens& audience() const { return program_->audience(); }
    // The program's session, for a test's own views.
    Session& session() const { return program_->session(); }
    // The program, left open: the caller closes and destroys it. Its clock is no longer watched or reachable.
    std::unique_ptr<Program> release();

    // The window's watched clock and timers.
    struct Watched;

private:
    void close();

    std::unique_ptr<Program> program_;
    std::unique_ptr<Watched> watched_; // subscribed to the program's session: goes first
};

// The window's manual clock moved on by `by`: every tick due by then is delivered, as the timer would.
void advanceClock(OperatorWindow& operatorWindow, Moment by);
// Time passes to the timer's next tick, which the session delivers as the program does, with every other tick
// due by then: the manual clock moves on to it, or the test waits for it on the real clock (false when it did
// not come). Nothing while the model has the timer off.
bool advanceToTick(OperatorWindow& operatorWindow, Control timer);
// The time of the window's clock.
Moment clockNow(OperatorWindow& operatorWindow);
// When the session asked its clock to wake it next; empty when nothing is due and once closed.
std::optional<Moment> nextWakeup(OperatorWindow& operatorWindow);
// Calls `f` each time the session has asked its clock for the next wakeup, at the end of each click and wakeup;
// empty: nothing is called.
void onWakeupAsked(OperatorWindow& operatorWindow, std::function<void()> f);
// Times the window's clock has woken its session.
long wakeups(OperatorWindow& operatorWindow);
// The display frame that the session spins at: one refresh period of the operator window's screen.
Moment frameInterval(OperatorWindow& operatorWindow);

// The window as the program shows it, exposed and active, so that access keys work.
OpenWindow openWindow(Time time);

// A control's place in the window's client area (a slot label or a grid line sits in the board widget).
QRect windowRect(const QWidget* w);

// Runs the real event loop (so 2 ms timers keep ticking) until done() holds or the timeout passes.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000);

// Lets the pending repaints and posted events run.
void settle();

// A left click at the middle of the control, delivered to the window as a real click would be.
void clickControl(OperatorWindow& operatorWindow, ControlRef r);
// A left click at a point of the window's client area, in device-independent pixels.
void clickAt(OperatorWindow& operatorWindow, QPoint p);
// A key press and release delivered to the window (shortcuts first, then the focused widget).
void pressKey(OperatorWindow& operatorWindow, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// A key held down on the window: its press, then the keyboard's repeats of it (presses - 1), then its release.
void holdKey(QWindow& window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, int presses = 4);
// An access key: Alt with the letter; the button is clicked at the key press.
void pressAccessKey(OperatorWindow& operatorWindow, Qt::Key letter, Qt::KeyboardModifiers extra = Qt::NoModifier);
// Replaces the text of Txtnimi as the operator would: click into it, select all, type.
void typeName(OperatorWindow& operatorWindow, const QString& name);

// From Setup with the default count: Cmdcont clicked, phase Ready.
void openBoard(OperatorWindow& operatorWindow);
// Opens the name box over a free slot by hand, from Ready: slot, Cmdyes, Tmr3 tick.
void openNameBoxByHand(OperatorWindow& operatorWindow, int slot);
// Gives a free slot a name by hand, from Ready: the name box opened, type, Cmdok.
void giveByHand(OperatorWindow& operatorWindow, int slot, const QString& name);

// A widget's picture as its window shows it: what the paints so far left in the window's backing store (in
// device pixels, with the widget's device pixel ratio), after the pending ones have run. Unlike grab(), which
// paints the widget afresh, it shows what partial repaints left behind.
QImage shownPicture(QWidget& w);

// Letters checked as the eye sees them. The ink of a text is where the picture differs from the ground
// under it; where it should be comes from the letters' outlines, which no glyph cache takes part in, so a
// text that is drawn nowhere, or drawn at another size or place, shows.

// The device pixels that `text` in `font` covers with its baseline starting at `baseline`, cut at `within`
// (both in logical pixels), in a picture of `ratio` device pixels per logical pixel.
QRect outlineInk(const QString& text, const QFont& font, QPointF baseline, const QRectF& within, qreal ratio);
// The bounding box of the pixels of `area` (device pixels) in `picture` that are not `ground`.
QRect inkIn(const QImage& picture, const QRect& area, QColor ground);
// Whether some pixel of `area` in `picture` is `colour`, to within anti-aliasing: solid letters, not a haze.
bool inkReaches(const QImage& picture, const QRect& area, QColor colour);
// Empty when the ink `found` lies where `expected` says to within the rounding of hinting and anti-aliasing
// at the letters' size; else what differs.
QString inkMismatch(const QRect& found, const QRect& expected);

} // namespace tapsola::test

// A window test's main: the program's own application, set up as `main` sets it up, then the test, ending as
// the program ends. Not QTEST_MAIN, whose application differs from the program's (it fixes every screen at
// 96 dots per inch). On Wayland a test that met Qt 6.4.2's teardown race of a window ("QMutex: destroying
// locked mutex") otherwise hung at its end for 10 minutes, after all its cases had passed.
#define TAPSOLA_TEST_MAIN(TestObject)                                                                            \
    int main(int argc, char* argv[])                                                                             \
    {                                                                                                            \
        tapsola::Application app(argc, argv);                                                                    \
        TestObject test;                                                                                         \
        return tapsola::Application::finish(QTest::qExec(&test, argc, argv));                                    \
    }
