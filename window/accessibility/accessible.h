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

// What a screen reader is told as the draw goes on, for a window presented below (PresentedWindow): its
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

// Presents a window to assistive technology through the program's own interfaces for as long as it lives: Qt
// asks a factory for each object's interface when an assistive technology (or Qt itself) first needs it. Made
// before the window's first change, which Qt (6.8 with a screen reader listening) may already describe.
class PresentedWindow {
public:
    explicit PresentedWindow(ControlSurface& surface);
    ~PresentedWindow();
    PresentedWindow(const PresentedWindow&) = delete;
    PresentedWindow& operator=(const PresentedWindow&) = delete;

private:
    ControlSurface& surface_;
};

// Keeps a window and everything in it from assistive technology for as long as it lives: a second view of
// what a presented window already tells.
void keepFromAssistiveTechnology(QWidget& window);

} // namespace tapsola
