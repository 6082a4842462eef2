#include "operator_board.h"

#include "qt_design.h"
#include "shown_text.h"
#include "widgets.h"

namespace tapsola {

using layout::ControlDesign;

OperatorBoard::OperatorBoard(QWidget& parent, std::function<void(ControlRef)> onClick)
    : panel_(new QWidget(&parent)), onClick_(std::move(onClick))
{
    panel_->setObjectName(QStringLiteral("board"));
}

void OperatorBoard::build()
{
    const QPalette palette = qt::slotPalette();
    for (const ControlDesign& d : layout::controlDesigns()) {
        if (!holds(d.ref))
            continue;
        const auto i = static_cast<std::size_t>(d.ref.index);
        if (d.kind == layout::ControlKind::Line) {
            // A line is a widget one line width wide filled with its colour, not a painter over the whole
            // board: a label repainted under it then repaints only the few lines that cross the label.
            auto* line = new QWidget(panel_);
            line->setObjectName(QString::fromStdString(layout::objectName(d.ref)));
            // Deaf to the mouse, so that clicks on a line reach the slot label beneath.
            line->setAttribute(Qt::WA_TransparentForMouseEvents);
            line->setFocusPolicy(Qt::NoFocus);
            line->setAutoFillBackground(true);
            line->setPalette(qt::withColour(line->palette(), QPalette::Window, qt::colour(d.textColour)));
            line->setVisible(d.visible);
            lines_[i] = line;
            continue;
        }
        std::function<void()> click;
        if (onClick_)
            click = [this, ref = d.ref] { onClick_(ref); };
        auto* label = new SlotLabel(panel_, std::move(click));
        label->setObjectName(QString::fromStdString(layout::objectName(d.ref)));
        (d.ref.control == Control::Lblnro ? numbers_ : names_)[i] = label;
        // Names are shown exactly as typed: no markup, no links, no images, and "&" is just a character.
        label->setTextFormat(Qt::PlainText);
        label->setText(qt::text(d.caption));
        label->setAlignment(qt::alignment(d.alignment));
        label->setAutoFillBackground(true);
        label->setPalette(palette);
        // Fixed, since Qt otherwise derives the text's role from the background role.
        label->setForegroundRole(QPalette::WindowText);
        label->setBackgroundRole(qt::slotRole(Colour::ButtonFace));
        if (d.border == layout::Border::Single)
            label->setFrameStyle(QFrame::Box | QFrame::Plain);
        label->setEnabled(d.enabled);
        label->setVisible(d.visible);
    }
}

QWidget* OperatorBoard::widget(ControlRef r) const
{
    const auto i = static_cast<std::size_t>(r.index);
    switch (r.control) {
    case Control::Lblnro: return i < numbers_.size() ? numbers_[i] : nullptr;
    case Control::Lblnimi: return i < names_.size() ? names_[i] : nullptr;
    case Control::Line1: return i < lines_.size() ? lines_[i] : nullptr;
    default: return nullptr;
    }
}

std::optional<ControlRef> OperatorBoard::controlOf(const QWidget* w) const
{
    if (w == nullptr || w->parentWidget() != panel_)
        return std::nullopt;
    for (int i = 0; i < slotCount; ++i) {
        if (numbers_[static_cast<std::size_t>(i)] == w)
            return Lblnro(i);
        if (names_[static_cast<std::size_t>(i)] == w)
            return Lblnimi(i);
    }
    for (int k = 0; k < lineCount; ++k)
        if (lines_[static_cast<std::size_t>(k)] == w)
            return ControlRef{Control::Line1, static_cast<std::int16_t>(k)};
    return std::nullopt;
}

void OperatorBoard::place(const Placement& p, const WindowModel& m)
{
    QRect boardRect;
    for (const ControlDesign& d : layout::controlDesigns())
        if (holds(d.ref))
            boardRect |= p.rect(d);
    panel_->setGeometry(boardRect.translated(p.origin));
    for (const ControlDesign& d : layout::controlDesigns()) {
        if (!holds(d.ref))
            continue;
        QWidget* w = widget(d.ref);
        w->setGeometry(p.rect(d).translated(-boardRect.topLeft()));
        if (d.kind == layout::ControlKind::Line)
            continue;
        w->setFont(p.font(d.font));
        if (d.border == layout::Border::Single)
            static_cast<QLabel*>(w)->setLineWidth(p.lineWidth());
    }
    // What a name label shows of a long name depends on its width and font.
    for (int i = 0; i < slotCount; ++i)
        if (!m.controls.caption(Lblnimi(i)).empty())
            showCaption(Lblnimi(i), m);
}

void OperatorBoard::showCaption(ControlRef r, const WindowModel& m)
{
    // Only what can be seen of a name is laid out and painted: a pasted name of a million characters then
    // costs nothing more after its commit. The model keeps the whole name.
    auto* label = static_cast<QLabel*>(widget(r));
    label->setText(shownText(*label, QString::fromStdString(m.controls.caption(r))));
}

void OperatorBoard::beginShows(int shows)
{
    hiddenForShows_ = shows >= manyShows && panel_->isVisible();
    if (hiddenForShows_)
        panel_->hide();
}

void OperatorBoard::endShows()
{
    if (hiddenForShows_)
        panel_->show();
    hiddenForShows_ = false;
}

void OperatorBoard::apply(const Change& change, const WindowModel& m)
{
    const ControlRef r = change.ref;
    const Controls& c = m.controls;
    switch (change.property) {
    case Property::Visible: widget(r)->setVisible(c.visible(r)); break;
    case Property::Enabled: widget(r)->setEnabled(c.enabled(r)); break;
    case Property::BackColor: {
        auto* label = static_cast<SlotLabel*>(widget(r));
        if (label->setBack(qt::slotRole(c.backColor(r))))
            coloursToShow_.push_back(label);
        break;
    }
    case Property::Caption: showCaption(r, m); break;
    case Property::Left:
    case Property::Top:
    case Property::Text: break; // no board control has them
    }
}

void OperatorBoard::showColours()
{
    for (SlotLabel* label : coloursToShow_)
        label->showBack();
    coloursToShow_.clear();
}

} // namespace tapsola
