#pragma once

#include "controls.h"
#include "spoken.h"

#include <QAccessible>
#include <QPointer>

#include <array>
#include <bitset>
#include <optional>

class QWidget;

namespace tapsola {

class WindowShell;

// The window as a screen reader meets it. Qt asks a factory for each object's interface when an assistive
// technology (or Qt itself) first needs it; ours presents the window with only what is shown, without the
// grid lines, each slot as one pressable object named and described from the model, the restart label as
// pressable and a prompt with its number. Nothing of ours is set or sent while no assistive technology is
// active, and nothing at all during a spin.
class AccessibleView : public QAccessible::ActivationObserver {
public:
    explicit AccessibleView(WindowShell& shell);
    ~AccessibleView() override;
    AccessibleView(const AccessibleView&) = delete;
    AccessibleView& operator=(const AccessibleView&) = delete;

    // Mirroring changed the committed name of slot i. Cheap: one bit, whether or not anyone listens.
    void renamed(int i) { renamed_.set(static_cast<std::size_t>(i)); }
    // After an operation other than a tick of the spin or the random source: `clicked` is the click it
    // ran for, none for the tick that opens the name box. Tells what changed and what happened.
    void present(std::optional<ControlRef> clicked);

    void accessibilityActiveChanged(bool active) override;

private:
    // The texts that Qt's own interfaces of the name box and the prompt buttons read from their widgets.
    void updateTexts();
    void setDescription(QWidget* widget, const QString& text);
    void tell(const QString& news);

    WindowShell& shell_;
    std::bitset<slotCount> renamed_;
    std::array<spoken::SlotState, slotCount> told_{}; // each slot's state as last told
    QPointer<QWidget> newsHolder_;                     // where the news was put, without announcements
};

// Installs the factory of the window's interfaces, once per process.
void installAccessibleFactory();

} // namespace tapsola
