#pragma once

#include "layout.h"
#include "window_model.h"

#include <QPalette>
#include <QWidget>

#include <array>
#include <vector>

class QTimer;

namespace tapsola {

// Who makes the timers tick. The program uses Timers; tests that must count every tick use Manual and
// deliver ticks with fireTick(), with the QTimers created but never started.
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

    const WindowModel& model() const { return model_; }
    // The widget of a label, push button, the text box or a line; nullptr for timers.
    QWidget* widget(ControlRef r) const;
    const QTimer* timer(Control timer) const;
    // Whether the shell has the timer running: the QTimer's state, or with Manual ticks what it would be.
    bool timerRunning(Control timer) const;
    // One tick of the timer as if it fell due now; dropped while the model has the timer off.
    void fireTick(Control timer);
    // Widget properties set by mirroring so far; a tick that changes nothing leaves it unchanged.
    long widgetUpdates() const { return widgetUpdates_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildWidgets();
    void buildLabel(const layout::ControlDesign& d);
    void buildLine(const layout::ControlDesign& d);
    void buildPushButton(const layout::ControlDesign& d);
    void buildTextBox(const layout::ControlDesign& d);
    void buildTimer(const layout::ControlDesign& d);
    void setTabOrder();

    void deliverClick(ControlRef r);
    void deliverTick(Control timer);
    // The one place where model changes become widget updates.
    void mirror();
    void apply(const Change& change);

    QPalette slotPalette(Colour c) const;

    static constexpr int controlKinds = static_cast<int>(Control::Tmr3) + 1;
    static constexpr int timerCount = 3;

    WindowModel model_;
    TickSource ticks_;
    bool closed_ = false;
    long widgetUpdates_ = 0;
    std::array<std::vector<QWidget*>, controlKinds> widgets_{};
    std::array<QTimer*, timerCount> timers_{};
    std::array<bool, timerCount> running_{};
    std::array<QPalette, 3> slotPalettes_; // by Colour
};

} // namespace tapsola
