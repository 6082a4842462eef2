#pragma once

#include "placement.h"
#include "window_model.h"

#include <QPalette>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QWidget;

namespace tapsola {

class SlotLabel;

// The board as the design draws it: the 200 slot labels and the 39 grid lines on one transparent panel,
// in the slot palette, placed at a view's placement. Mirrors the board's changes and shows the slot colours
// once per batch. Its labels take clicks only when given somewhere to send them.
class OperatorBoard {
public:
    // The slot labels and the grid lines: the board, which most operations change as a whole.
    static bool holds(ControlRef r)
    {
        return r.control == Control::Lblnro || r.control == Control::Lblnimi || r.control == Control::Line1;
    }

    // Makes the panel as the next child of `parent` (stacked above the children before it).
    OperatorBoard(QWidget& parent, std::function<void(ControlRef)> onClick);
    // Builds the board's controls in their design state, bottom to top as the layout orders them. Apart
    // from the constructor, so that each control is known by widget() before its first change, when Qt
    // may already ask for its accessible interface.
    void build();

    QWidget* panel() const { return panel_; }
    // The widget of a slot label or a grid line.
    QWidget* widget(ControlRef r) const;
    std::optional<ControlRef> controlOf(const QWidget* w) const;

    // Places, sizes and fonts every control at `p`, and fits the shown names to their labels.
    void place(const Placement& p, const WindowModel& m);

    // Many slot labels shown at once (the restart) are shown with the board, hidden while they change: Qt
    // asks the display server where the pointer is for each widget shown on its own, one round trip each.
    // Call with the number of slot labels an operation shows, then apply its changes, then endShows().
    void beginShows(int shows);
    void endShows();
    // One change of a board control, which the model already holds.
    void apply(const Change& change, const WindowModel& m);
    // Shows the slot colours that apply() set since the last call.
    void showColours();

private:
    void showCaption(ControlRef r, const WindowModel& m);

    QWidget* panel_;
    std::function<void(ControlRef)> onClick_;
    std::array<QLabel*, slotCount> numbers_{};
    std::array<QLabel*, slotCount> names_{};
    std::array<QWidget*, lineCount> lines_{};
    std::vector<SlotLabel*> coloursToShow_; // slot labels whose colour differs from the one shown
    bool hiddenForShows_ = false;
    // From this many slot labels shown in one batch, they are shown with the board.
    static constexpr int manyShows = 8;
};

} // namespace tapsola
