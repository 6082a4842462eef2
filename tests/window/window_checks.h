#pragma once

#include "invariants.h"
#include "shell.h"

#include <QString>

#include <functional>
#include <memory>

namespace tapsola::test {

// Every property that the shell mirrors, widget against model: visible, enabled, back colour (in every
// colour group), captions, the places of Txtnimi and Cmdok, the text of Txtnimi and the timers.
// One line per difference; empty when the widgets show the model.
QString widgetModelMismatches(const WindowShell& shell);

// Every operation of a test ends with this: the widgets show exactly what the model holds.
#define CHECK_MIRROR(shell)                                                                                      \
    do {                                                                                                         \
        const QString mismatches = widgetModelMismatches(shell);                                                 \
        QVERIFY2(mismatches.isEmpty(), qPrintable(mismatches));                                                  \
        const std::string broken = invariantViolations((shell).model());                                         \
        QVERIFY2(broken.empty(), broken.c_str());                                                                \
    } while (false)

// Closes a window that openWindow opened, as the program's window is closed, and destroys it. On Wayland
// with Qt 6.4.2 the window's close first waits for its last frame to be acknowledged (see last_frame.h).
struct CloseWindow {
    void operator()(WindowShell* shell) const;
};
using OpenWindow = std::unique_ptr<WindowShell, CloseWindow>;

// The window as the program shows it, exposed and active, so that access keys work.
OpenWindow openWindow(TickSource ticks);

// A control's place in the window's client area (a slot label or a grid line sits in the board widget).
QRect windowRect(const QWidget* w);

// Runs the real event loop (so 2 ms timers keep ticking) until done() holds or the timeout passes.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000);

// Lets the pending repaints and posted events run.
void settle();

// A left click at the middle of the control, delivered to the window as a real click would be.
void clickControl(WindowShell& shell, ControlRef r);
// A left click at a point of the window's client area, in device-independent pixels.
void clickAt(WindowShell& shell, QPoint p);
// A key press and release delivered to the window (shortcuts first, then the focused widget).
void pressKey(WindowShell& shell, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// An access key: Alt with the letter; the button is clicked at the key press.
void pressAccessKey(WindowShell& shell, Qt::Key letter, Qt::KeyboardModifiers extra = Qt::NoModifier);
// Replaces the text of Txtnimi as the operator would: click into it, select all, type.
void typeName(WindowShell& shell, const QString& name);

// From Setup with the default count: Cmdcont clicked, phase Ready.
void openBoard(WindowShell& shell);
// Opens the name box over a free slot by hand, from Ready (Manual ticks): slot, Cmdyes, Tmr3 tick.
void openNameBoxByHand(WindowShell& shell, int slot);
// Gives a free slot a name by hand, from Ready (Manual ticks): the name box opened, type, Cmdok.
void giveByHand(WindowShell& shell, int slot, const QString& name);

} // namespace tapsola::test
