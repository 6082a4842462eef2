#pragma once

#include "window_model.h"

#include <optional>

class QWidget;

namespace tapsola {

// What an assistive technology needs of a window that shows the controls: the model, each control's widget
// and a press. The window's accessible interfaces depend on this alone.
class ControlSurface {
public:
    virtual ~ControlSurface() = default;

    // The top-level window.
    virtual QWidget& surface() = 0;
    // The model, with the text typed into the name box so far.
    virtual const WindowModel& model() = 0;
    // The widget of a label, push button, the text box or a line; nullptr for timers.
    virtual QWidget* widget(ControlRef r) const = 0;
    // The control whose widget this is; none for widgets that stand for no control.
    virtual std::optional<ControlRef> controlOf(const QWidget* w) const = 0;
    // A widget of the window's own that stands for no control and is never presented (the board's panel).
    virtual bool isUnpresentedPart(const QWidget* w) const = 0;
    // F1's card of the keys (keys.h), a widget of the window's own that stands for no control and is shown
    // over the controls for a while: presented first while shown, read from the table of keys. nullptr when
    // the window has none.
    virtual QWidget* keysCard() const = 0;
    // A click by another route (an assistive technology's press): delivered under the same rules as a click.
    virtual void press(ControlRef r) = 0;
};

} // namespace tapsola
