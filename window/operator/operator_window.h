#pragma once

#include "accessible.h"
#include "keys_card.h"
#include "operator_board.h"
#include "control_surface.h"
#include "session.h"
#include "zoom_controls.h"

#include <QWidget>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tapsola {

// The operator's window, Frmtapsola: one widget per layout record, built hidden in the design state, with
// the tab order, the access keys, the view's keys, Ctrl+C, Ctrl+Z and F1's card of the keys; a view of the
// session that forwards each click to it and mirrors each operation's changes; presented to assistive
// technology. Closing it ends the program. What it types and the frame it is drawn at are the session's to ask.
class OperatorWindow : public QWidget, public View, public ControlSurface {
    Q_OBJECT

public:
    // Builds the hidden window on a session that has not loaded yet; it shows the model once subscribed.
    explicit OperatorWindow(Session& session);
    ~OperatorWindow() override;

    // Zoom and full screen.
    ZoomControls& zoomControls() { return zoomControls_; }

    // Shows the window centred on its screen with the focus on the first visible control of the tab order.
    void showCentred();
    // Ctrl+C outside the name box: the taken numbers and their names to the clipboard as text. False, and
    // the clipboard left alone, when no number is taken.
    bool copyDrawnOrder();
    // What the name box holds now, typed or not.
    std::string typedName() const;
    // One display frame of the screen the window is on.
    Moment frameInterval() const;

    QWidget& surface() override { return *this; }
    const WindowModel& model() override { return session_.model(); }
    QWidget* widget(ControlRef r) const override;
    std::optional<ControlRef> controlOf(const QWidget* w) const override;
    bool isUnpresentedPart(const QWidget* w) const override { return board_ != nullptr && w == board_->panel(); }
    QWidget* keysCard() const override { return keysCard_; }
    void press(ControlRef r) override { session_.click(r); }

    void mirror(const WindowModel& m, const Changes& changes, const Operation& op) override;
    void showBatch() override { board_->showColours(); }

signals:
    // The window is closing, and the program with it.
    void closing();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void buildWidgets();
    void buildLabel(const layout::ControlDesign& d);
    void buildPushButton(const layout::ControlDesign& d);
    void buildTextBox(const layout::ControlDesign& d);
    void setTabOrder();
    // Where a control stands at the view's placement; the name box and its button where the model put them.
    QRect placedRect(const layout::ControlDesign& d, const WindowModel& m) const;
    // Places, sizes, fonts and line widths of every widget at the view's placement; the model is not touched.
    void place();
    void apply(const Change& change, const WindowModel& m);

    static constexpr int controlKinds = static_cast<int>(Control::Tmr3) + 1;

    Session& session_;
    // Before the window's first change.
    PresentedWindow presented_;
    ZoomControls zoomControls_;
    std::unique_ptr<OperatorBoard> board_;
    KeysCard* keysCard_ = nullptr; // a child, above every control
    std::array<std::vector<QWidget*>, controlKinds> widgets_{}; // every control's but the board's
};

} // namespace tapsola
