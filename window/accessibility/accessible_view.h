#pragma once

#include "control_surface.h"
#include "session.h"
#include "spoken.h"

#include <QAccessible>
#include <QPointer>

#include <array>
#include <bitset>
#include <optional>
#include <string>

class QWidget;

namespace tapsola {

// What a screen reader is told as the draw goes on, for a window that PresentedWindow presents: its
// interfaces show only what is shown, without the grid lines, each slot as one pressable object named and
// described from the model, the restart label as pressable and a prompt with its number. Nothing of ours is
// set or sent while no assistive technology is active, and nothing at all during a spin. A view of the
// session that tells at the end of each batch, when every view has mirrored it: what it reads of the window
// is what the window shows, whatever order the views were subscribed in.
class AccessibleView : public View, public QAccessible::ActivationObserver {
public:
    // Presents `surface` until destroyed.
    explicit AccessibleView(ControlSurface& surface);
    ~AccessibleView() override;
    AccessibleView(const AccessibleView&) = delete;
    AccessibleView& operator=(const AccessibleView&) = delete;

    // Notes each committed name that changed (cheap: one bit, whether or not anyone listens), and after a
    // click, an undo, and the tick that opens the name box (a spin's stop, or a number given by hand), what
    // happened. Nothing during a spin or for the random source.
    void mirror(const WindowModel& m, const Changes& changes, const Operation& op) override;
    // Tells what changed and what happened, when the batch had any of those.
    void showBatch() override;

    void accessibilityActiveChanged(bool active) override;

private:
    // `news` is what the operation tells at once, empty when it tells nothing.
    void present(const WindowModel& m, const std::string& news);
    // The texts that Qt's own interfaces of the name box and the prompt buttons read from their widgets.
    void updateTexts(const WindowModel& m);
    void setDescription(QWidget* widget, const QString& text);
    void tell(const QString& news);

    ControlSurface& surface_;
    std::bitset<slotCount> renamed_;
    std::optional<std::string> news_; // what this batch tells, once mirrored; empty when it tells nothing
    std::array<spoken::SlotState, slotCount> told_{}; // each slot's state as last told
    QPointer<QWidget> newsHolder_;                     // where the news was put, without announcements
};

} // namespace tapsola
