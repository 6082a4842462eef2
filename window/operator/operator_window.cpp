#include "operator_window.h"

#include "application.h"
#include "drawn_order.h"
#include "last_frame.h"
#include "qt_design.h"
#include "restate_geometry.h"
#include "shown_text.h"
#include "widgets.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QShortcut>
#include <QStyle>

#include <algorithm>
#include <limits>
#include <utility>

namespace tapsola {

using layout::ControlDesign;
using layout::ControlKind;

OperatorWindow::OperatorWindow(Session& session)
    : session_(session), presented_(*this), zoomControls_(*this, [this] { place(); })
{
    const layout::WindowDesign& w = layout::windowDesign();
    setObjectName(qt::text(w.name));
    setWindowTitle(qt::text(w.caption));
    setFont(designFont(w.font));
    setPalette(qt::withColour(palette(), QPalette::Window, qt::colour(w.backColour)));
    setAutoFillBackground(true);
    resize(zoomControls_.placement().clientSize());
    restateGeometryWhenExposed(*this);

    buildWidgets();
    keysCard_ = new KeysCard(*this);
    keysCard_->build();
    place();
    setTabOrder();
    zoomControls_.addKeys();
    // The name box keeps Ctrl+C for its own text.
    connect(new QShortcut(QKeySequence::Copy, this), &QShortcut::activated, this, &OperatorWindow::copyDrawnOrder);
    // Likewise Ctrl+Z: in the name box it takes back the typing. Ctrl+Z alone, not the platform's other undo
    // keys (Alt+Backspace), which an operator would not expect to bring back a board.
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), this), &QShortcut::activated, this,
            [this] { session_.undo(); });
    connect(oncePerPress(QKeySequence(Qt::Key_F1), *this), &QShortcut::activated, keysCard_, &KeysCard::open);
}

OperatorWindow::~OperatorWindow() = default;

std::string OperatorWindow::typedName() const
{
    return static_cast<QLineEdit*>(widget({Control::Txtnimi}))->text().toStdString();
}

Moment OperatorWindow::frameInterval() const { return refreshPeriod(screen() != nullptr ? screen()->refreshRate() : 0); }

void OperatorWindow::buildWidgets()
{
    // Qt stacks a later child above an earlier one, so the order of the designs is the stacking
    // order and must be kept.
    for (const ControlDesign& d : layout::controlDesigns()) {
        if (OperatorBoard::holds(d.ref)) {
            // The whole board where its first control stands in the stacking order.
            if (board_ == nullptr) {
                board_ = std::make_unique<OperatorBoard>(*this, [this](ControlRef r) { session_.click(r); });
                board_->build();
            }
            continue;
        }
        auto& members = widgets_[static_cast<int>(d.ref.control)];
        // Filled with nulls: a timer gets its entry but no widget, and widget() then returns null
        // for it.
        members.resize(static_cast<std::size_t>(arraySize(d.ref.control)), nullptr);
        switch (d.kind) {
        case ControlKind::Label: buildLabel(d); break;
        case ControlKind::PushButton: buildPushButton(d); break;
        case ControlKind::TextBox: buildTextBox(d); break;
        case ControlKind::Timer: break; // the session keeps their due times
        case ControlKind::Line: break;  // all on the board
        }
    }
}

void OperatorWindow::buildLabel(const ControlDesign& d)
{
    const ControlRef ref = d.ref;
    // Lblalusta is the one label outside the board that takes clicks; the others are plain labels.
    QLabel* label = ref.control == Control::Lblalusta
                        ? new ClickableLabel(this, [this, ref] { session_.click(ref); })
                        : new QLabel(this);
    label->setObjectName(QString::fromStdString(layout::objectName(ref)));
    // Known before its first change, when Qt may already ask for its accessible interface.
    widgets_[static_cast<int>(ref.control)][static_cast<std::size_t>(ref.index)] = label;
    label->setTextFormat(Qt::PlainText);
    label->setText(qt::text(d.caption));
    label->setAlignment(qt::alignment(d.alignment));
    label->setAutoFillBackground(true);
    label->setPalette(qt::labelPalette(qt::colour(d.backColour), qt::colour(d.textColour)));
    if (d.border == layout::Border::Single)
        label->setFrameStyle(QFrame::Box | QFrame::Plain);
    label->setEnabled(d.enabled);
    label->setVisible(d.visible);
}

void OperatorWindow::buildPushButton(const ControlDesign& d)
{
    const ControlRef ref = d.ref;
    auto* button = new AccessKeyButton(qt::text(d.caption), this);
    button->setObjectName(QString::fromStdString(layout::objectName(ref)));
    // Enter clicks the focused button as Space does; yet no button is the window's default button.
    button->setAutoDefault(true);
    button->setDefault(false);
    if (d.style == layout::ButtonStyle::Coloured)
        button->setPalette(qt::withColour(button->palette(), QPalette::Button, qt::colour(d.backColour)));
    button->setVisible(d.visible);
    connect(button, &QPushButton::clicked, this, [this, ref] { session_.click(ref); });
    widgets_[static_cast<int>(ref.control)][static_cast<std::size_t>(ref.index)] = button;
}

void OperatorWindow::buildTextBox(const ControlDesign& d)
{
    auto* box = new NameBox(qt::text(d.caption), this);
    box->setObjectName(QString::fromStdString(layout::objectName(d.ref)));
    box->setMaxLength(std::numeric_limits<int>::max());
    box->setVisible(d.visible);
    // The operator's typing is the model's Text, and so is a text that a screen reader sets (Qt sets it
    // without textEdited); the model's own setting is copied back unchanged.
    connect(box, &QLineEdit::textChanged, this, [this] { session_.textEdited(); });
    widgets_[static_cast<int>(d.ref.control)][0] = box;
}

// Follows the design's tab places, where 0 means outside the tab order. A control with a tab place
// must have a widget.
void OperatorWindow::setTabOrder()
{
    std::vector<std::pair<int, QWidget*>> order;
    for (const ControlDesign& d : layout::controlDesigns())
        if (d.tabPlace != 0)
            order.emplace_back(d.tabPlace, widget(d.ref));
    std::sort(order.begin(), order.end());
    // Links neighbours from the front, each call building on the one before: places 1, 2, 3 give
    // (1, 2), then (2, 3). With fewer than two controls nothing is linked.
    for (std::size_t k = 1; k < order.size(); ++k)
        QWidget::setTabOrder(order[k - 1].second, order[k].second);
}

// The name box and Cmdok take their position from the model, since operations move them; other
// controls stay where the design has them. The origin is added here because these widgets are
// children of the window itself, while the board moves its panel by it once.
QRect OperatorWindow::placedRect(const ControlDesign& d, const WindowModel& m) const
{
    const bool placed = d.ref.control == Control::Txtnimi || d.ref.control == Control::Cmdok;
    const Placement& p = zoomControls_.placement();
    return (placed ? p.rect(d, m.controls.left(d.ref), m.controls.top(d.ref)) : p.rect(d)).translated(p.origin);
}

void OperatorWindow::place()
{
    const Placement& p = zoomControls_.placement();
    setFont(p.font(layout::windowDesign().font));
    const WindowModel& m = session_.model();
    board_->place(p, m);
    keysCard_->place(p);
    for (const ControlDesign& d : layout::controlDesigns()) {
        if (OperatorBoard::holds(d.ref))
            continue;
        QWidget* widget = this->widget(d.ref);
        if (widget == nullptr)
            continue;
        widget->setGeometry(placedRect(d, m));
        widget->setFont(p.font(d.font));
        if (auto* label = qobject_cast<QLabel*>(widget); label != nullptr && d.border == layout::Border::Single)
            label->setLineWidth(p.lineWidth());
    }
}

// Returns whether anything was copied; with no drawn order to copy, the clipboard keeps what it
// had.
bool OperatorWindow::copyDrawnOrder()
{
    const std::string text = drawnOrder(model());
    if (text.empty())
        return false;
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
    return true;
}

void OperatorWindow::showCentred()
{
    // The size was set from the placement in the constructor, so only the position is new here.
    // The available geometry leaves out task bars and docks.
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen()->availableGeometry()));
    show();
    std::vector<std::pair<int, ControlRef>> order;
    for (const ControlDesign& d : layout::controlDesigns())
        if (d.tabPlace != 0)
            order.emplace_back(d.tabPlace, d.ref);
    // Compares the tab places alone, so a ControlRef needs no ordering of its own.
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const WindowModel& m = model();
    for (const auto& [place, ref] : order) {
        // The first control in tab order that the model shows gets the focus; if it shows none,
        // the focus is left alone.
        if (m.controls.visible(ref)) {
            widget(ref)->setFocus(Qt::OtherFocusReason);
            break;
        }
    }
}

// Null for a timer, for an index out of range, and for a board control before the board exists.
// Callers that may meet a timer must test the result.
QWidget* OperatorWindow::widget(ControlRef r) const
{
    if (OperatorBoard::holds(r))
        return board_ != nullptr ? board_->widget(r) : nullptr;
    const auto& members = widgets_[static_cast<int>(r.control)];
    // A negative index is refused before the cast, which would turn it into a huge one. A kind not
    // built yet has no members, so every index is out of range.
    if (r.index < 0 || static_cast<std::size_t>(r.index) >= members.size())
        return nullptr;
    return members[static_cast<std::size_t>(r.index)];
}

// The reverse of widget(): finds the control by comparing pointers, on the board first, then kind
// by kind. The position in the kind's list is the control's index. A widget that is no control's
// own gives empty.
std::optional<ControlRef> OperatorWindow::controlOf(const QWidget* w) const
{
    if (board_ != nullptr)
        if (const std::optional<ControlRef> onBoard = board_->controlOf(w))
            return onBoard;
    for (int k = 0; k < controlKinds; ++k) {
        const auto& members = widgets_[static_cast<std::size_t>(k)];
        const auto at = std::find(members.begin(), members.end(), w);
        // A null w would match the empty entry of a timer, hence the second test.
        if (at != members.end() && w != nullptr)
            return ControlRef{static_cast<Control>(k), static_cast<std::int16_t>(at - members.begin())};
    }
    return std::nullopt;
}

void OperatorWindow::closeEvent(QCloseEvent* event)
{
    // Nothing is asked and nothing saved: the board ends with the window, and so does the room's view.
    emit closing();
    // Before the wait below, which can run an event loop: a tick or click arriving during it would
    // otherwise still change the model and the widgets.
    session_.close();
    // Must be done before this handler returns, since Qt hides the window once the close event is
    // accepted.
    awaitLastFrame(*this);
    event->accept();
}

void OperatorWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    zoomControls_.resized();
}

void OperatorWindow::wheelEvent(QWheelEvent* event) { zoomControls_.wheel(event); }

void OperatorWindow::mirror(const WindowModel& m, const Changes& changes, const Operation&)
{
    // Walked in place, twice, so that the ticks build no list. Shows first: when an operation hides the
    // focused button, the toolkit moves the focus on to the next control in the tab order that this same
    // operation leaves visible.
    auto isShow = [&m](const Change& c) { return c.property == Property::Visible && m.controls.visible(c.ref); };
    // Counted in a walk of its own, because the board must know the number before the first
    // change: from 8 shows on, a visible panel is hidden while they are applied.
    int boardShows = 0;
    changes.forEach([&](const Change& c) { boardShows += isShow(c) && OperatorBoard::holds(c.ref) ? 1 : 0; });
    board_->beginShows(boardShows);
    changes.forEach([&](const Change& c) {
        if (isShow(c))
            apply(c, m);
    });
    // Everything else, hides included. Both walks test the same condition on an unchanged model,
    // so each change is applied exactly once.
    changes.forEach([&](const Change& c) {
        if (!isShow(c))
            apply(c, m);
    });
    // Only after both walks, so that a hidden panel comes back with all of the operation's changes
    // made.
    board_->endShows();
}

// The change names only the control and the property; the value is read from the model, which
// already holds the operation's result. Applying the same change twice therefore does no harm.
void OperatorWindow::apply(const Change& change, const WindowModel& m)
{
    const ControlRef r = change.ref;
    if (OperatorBoard::holds(r)) {
        // A slot's new back colour is only noted here; it is shown when the board's showColours()
        // runs.
        board_->apply(change, m);
        return;
    }
    const Controls& c = m.controls;
    switch (change.property) {
    case Property::Visible: widget(r)->setVisible(c.visible(r)); break;
    // A timer has no widget, so without the test widget() would give null and the call would go
    // through it.
    case Property::Enabled:
        // The session reads the timers from the model after each operation.
        if (r.control != Control::Tmr1 && r.control != Control::Tmr2 && r.control != Control::Tmr3)
            widget(r)->setEnabled(c.enabled(r));
        break;
    case Property::BackColor: break; // only slot labels change colour
    // The cast is unchecked, so outside the board only a label may have its Caption changed.
    case Property::Caption: {
        auto* label = static_cast<QLabel*>(widget(r));
        label->setText(shownText(*label, QString::fromStdString(c.caption(r))));
        break;
    }
    // Either one sets the whole rectangle from the model, so when both change, the first already
    // moves the widget to its final place and the second repeats it.
    case Property::Left:
    case Property::Top: widget(r)->setGeometry(placedRect(layout::controlDesign(r), m)); break;
    case Property::Text: static_cast<QLineEdit*>(widget(r))->setText(QString::fromStdString(c.txtnimiText())); break;
    }
}

} // namespace tapsola
