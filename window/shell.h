#pragma once

#include "accessible.h"
#include "layout.h"
#include "tick_scheduler.h"
#include "window_model.h"
#include "zoom.h"

#include <QPalette>
#include <QWidget>

#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QTimer;

namespace tapsola {

// Where the shell's time comes from. The program uses Timers: the monotonic clock, and one single-shot
// timer that wakes the shell when a person will see something. Tests use Manual: the clock stands still
// until advanceClock() moves it, nothing wakes by itself, and fireTick() delivers single ticks.
enum class TickSource { Timers, Manual };

// The window Frmtapsola: builds one widget per layout record, owns the window model, forwards each
// click and tick to its one operation and mirrors what the operation changed onto the widgets.
class WindowShell : public QWidget {
    Q_OBJECT

public:
    // Builds the hidden window, runs the load operation and mirrors it.
    explicit WindowShell(TickSource ticks = TickSource::Timers);
    ~WindowShell() override;

    // Shows the window centred on its screen with the focus on the first visible control of the tab order.
    void showCentred();

    // The view, never the model: how many times its design size the window is drawn (1 at start), and
    // full screen. Each works in every state of the draw and changes nothing else.
    double zoom() const { return zoom_; }
    // Draws everything at that many times the design size; a normal window keeps its top-left corner where
    // it fits the screen. Ignored in full screen, which has its own zoom.
    void setZoom(double zoom);
    // Before the window is shown: `zoom`, or the largest step below it at which the window fits the screen.
    void startZoomed(double zoom);
    // Ctrl+Plus, Ctrl+Minus and Ctrl+0: the next step that fits the screen, the step below, the design size.
    void zoomIn();
    void zoomOut();
    void zoomReset();
    // F11: the whole screen at the largest zoom that fits, centred; again (or Escape) the window as it was.
    void setFullScreen(bool on);
    bool fullScreen() const { return restore_.has_value(); }
    // Where the design's top-left corner is in the client area: centred in full screen, else (0, 0).
    QPoint origin() const { return origin_; }
    // Ctrl+C outside the name box: the taken numbers and their names to the clipboard as text. False, and
    // the clipboard left alone, when no number is taken.
    bool copyDrawnOrder();

    // A click by another route (an assistive technology's press): delivered under the same rules as a click.
    void press(ControlRef r) { deliverClick(r); }
    // The control whose widget this is; none for the board's panel and for widgets of Qt's own.
    std::optional<ControlRef> controlOf(const QWidget* w) const;

    // The transparent panel that holds the slot labels and the grid lines.
    const QWidget* board() const { return board_; }

    // The model, with the text typed into the name box so far.
    const WindowModel& model() const;
    // The widget of a label, push button, the text box or a line; nullptr for timers.
    QWidget* widget(ControlRef r) const;
    // Whether the shell delivers ticks of the timer: it has due times for it.
    bool timerRunning(Control timer) const { return scheduler_.running(timer); }
    const TickScheduler& scheduler() const { return scheduler_; }

    // The shell's clock; with Manual ticks it starts at 0 when the window is built.
    Moment now() const;
    // When the shell wakes next by itself (with Manual ticks: would wake); empty when nothing is due or
    // the window has closed.
    std::optional<Moment> nextWakeup() const;
    // The display frame: one refresh period of the window's screen, 60 Hz where the screen does not say.
    Moment frameInterval() const;
    // Manual ticks only: moves the clock on and wakes as the timer would, delivering every tick due.
    void advanceClock(Moment by);
    // One tick of the timer as if it fell due now; dropped while the model has the timer off.
    void fireTick(Control timer);

    // Widget properties set by mirroring so far; a tick that changes nothing leaves it unchanged.
    long widgetUpdates() const { return widgetUpdates_; }
    // Times the shell has woken by itself to deliver ticks.
    long wakeups() const { return wakeups_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void buildWidgets();
    void buildLabel(const layout::ControlDesign& d);
    void buildLine(const layout::ControlDesign& d);
    void buildPushButton(const layout::ControlDesign& d);
    void buildTextBox(const layout::ControlDesign& d);
    void setTabOrder();
    void addViewKeys();
    // The zoom and origin that fill the client area in full screen.
    void fitFullScreen();
    // The room a normal window of the screen has for its client area.
    zoom::Size clientRoom() const;

    // Device-independent pixels at the zoom, from twips.
    int pixels(layout::Twips t) const;
    int lineWidth() const;
    // Where a control stands at the zoom: in the board for its controls, otherwise in the design's area.
    QRect designRect(const layout::ControlDesign& d) const;
    // Places, sizes, fonts and line widths of every widget at the zoom; the model is not touched.
    void placeWidgets();
    void showCaption(ControlRef r);

    // Copies the name box's text into the model if it was edited since the last copy.
    void syncTypedText();
    void deliverClick(ControlRef r);
    void deliverTick(Control timer);
    // Delivers every tick due by now, each followed by its mirroring.
    void catchUp(Moment now);
    // The first due times, once, when the event loop starts (at once with Manual ticks).
    void startTimers();
    void wake();
    std::optional<Moment> wakeupAfter(Moment moment) const;
    void armWakeup();
    // The one place where model changes become widget updates.
    void mirror();
    void apply(const Change& change);
    // Shows the slot colours that mirroring set since the last call: once per batch of operations.
    void showColours();

    // The palette of every slot label: each of its colours in its own role, the text in the design's.
    static QPalette slotPalette();

    static constexpr int controlKinds = static_cast<int>(Control::Tmr3) + 1;

    WindowModel model_;
    TickSource ticks_;
    bool closed_ = false;
    bool typedPending_ = false; // the name box was edited since its text was last copied into the model
    bool started_ = false;
    long widgetUpdates_ = 0;
    long wakeups_ = 0;
    std::array<std::vector<QWidget*>, controlKinds> widgets_{};
    TickScheduler scheduler_;
    std::chrono::steady_clock::time_point clockOrigin_;
    Moment manualNow_{};
    QTimer* wakeTimer_ = nullptr;
    QWidget* board_ = nullptr; // parent of the slot labels and the grid lines
    double zoom_ = 1.0;
    QPoint origin_;
    struct Restore {
        QRect geometry;
        double zoom;
    };
    std::optional<Restore> restore_; // the normal window, while in full screen
    int wheelAngle_ = 0;             // Ctrl+wheel turned since the last step, in eighths of a degree
    // From this many slot labels shown in one batch, they are shown with the board.
    static constexpr int manyShows = 8;
    QPalette slotPalette_;
    std::unique_ptr<AccessibleView> accessible_;
    std::vector<QLabel*> coloursToShow_; // slot labels whose colour differs from the one shown
};

} // namespace tapsola
