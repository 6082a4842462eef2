#include "keys_card.h"

#include "keys.h"
#include "qt_design.h"
#include "widgets.h"
#include "window_model.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace tapsola {

namespace {

QString text(std::string_view t) { return qt::text(t); }

// Margins and gaps in twips, so that they grow with the zoom as the fonts do.
constexpr layout::Twips margin = 180;
constexpr layout::Twips rowGap = 15;
constexpr layout::Twips columnGap = 150;
constexpr layout::Twips groupGap = 480;
constexpr layout::Twips headingGap = 90;

} // namespace

KeysCard::KeysCard(QWidget& window) : QFrame(&window), window_(window), grid_(new QGridLayout(this))
{
    setObjectName(QStringLiteral("keysCard"));
    hide();
}

KeysCard::~KeysCard() { watchWindow(false); }

void KeysCard::build()
{
    setFocusPolicy(Qt::NoFocus);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    const QColor back = qt::colour(layout::windowDesign().backColour);
    // The looks of the window's own labels on its grey: the version's for the title, a prompt's for the
    // headings and the keys, a name's for what they do.
    const layout::ControlDesign& title = layout::controlDesign({Control::Lblver});
    const layout::ControlDesign& heading = layout::controlDesign({Control::Lblpoista});
    const layout::ControlDesign& key = layout::controlDesign({Control::Lblsyota});
    const layout::ControlDesign& name = layout::controlDesign(Lblnimi(0));
    const layout::FontDesign& plain = layout::windowDesign().font;
    setPalette(qt::labelPalette(back, qt::colour(name.textColour)));
    setAutoFillBackground(true);

    auto add = [this, back](std::string_view t, const layout::FontDesign& font, const layout::DesignColour& colour,
                            int row, int column, int columns) {
        auto* label = new QLabel(text(t), this);
        label->setTextFormat(Qt::PlainText);
        label->setPalette(qt::labelPalette(back, qt::colour(colour)));
        // A key and what it does are of two sizes, side by side.
        grid_->addWidget(label, row, column, 1, columns, Qt::AlignLeft | Qt::AlignVCenter);
        texts_.push_back({label, font});
    };
    // Two columns of groups, the first half of the groups on the left.
    const std::span<const keys::Group> groups = keys::groups();
    const std::size_t leftGroups = (groups.size() + 1) / 2;
    add(keys::cardTitle, title.font, title.textColour, 0, 0, 5);
    constexpr int firstRow = 2; // after a gap
    int lastRow = 0;
    for (int side = 0; side < 2; ++side) {
        int row = firstRow;
        const int column = side * 3;
        for (std::size_t g = side == 0 ? 0 : leftGroups; g < (side == 0 ? leftGroups : groups.size()); ++g) {
            if (row > firstRow)
                ++row; // a gap, sized in place()
            add(groups[g].finnish, heading.font, heading.textColour, row++, column, 2);
            for (const keys::Key& k : groups[g].keys) {
                add(k.shown, key.font, key.textColour, row, column, 1);
                add(k.finnish, plain, name.textColour, row++, column + 1, 1);
            }
        }
        lastRow = std::max(lastRow, row);
    }
    add(keys::cardClosing, plain, name.textColour, lastRow + 1, 0, 5);
}

void KeysCard::place(const Placement& p)
{
    for (const Text& t : texts_) {
        const QFont font = p.font(t.font);
        t.label->setFont(font);
        // A label's own size hint, from the text's bounding box, falls a few pixels short of the letters'
        // advance at some fractional sizes, and a descender or the first letter's edge reaches the label's own
        // edge, where the paint is cut: the whole text always has room, and a line's width around it.
        const QFontMetrics metrics(font);
        const QString shown = t.label->text();
        const int room = p.lineWidth();
        t.label->setMargin(room);
        t.label->setMinimumSize(
            std::max(metrics.horizontalAdvance(shown), metrics.boundingRect(shown).width()) + 1 + 2 * room,
            metrics.height() + 2 * room);
    }
    setLineWidth(p.lineWidth());
    const int m = p.pixels(margin) + p.lineWidth();
    grid_->setContentsMargins(m, m, m, m);
    grid_->setVerticalSpacing(p.pixels(rowGap));
    grid_->setHorizontalSpacing(p.pixels(columnGap));
    // The gap between the two columns of groups, the rows between a title, groups and the last line.
    grid_->setColumnMinimumWidth(2, p.pixels(groupGap));
    for (int row = 0; row < grid_->rowCount(); ++row)
        if (grid_->itemAtPosition(row, 0) == nullptr && grid_->itemAtPosition(row, 3) == nullptr)
            grid_->setRowMinimumHeight(row, p.pixels(headingGap));
    grid_->invalidate();
    grid_->activate();
    const QSize client = p.clientSize();
    const QSize size = grid_->sizeHint().boundedTo(client);
    setGeometry(QRect(p.origin + QPoint((client.width() - size.width()) / 2, (client.height() - size.height()) / 2),
                      size));
}

void KeysCard::open()
{
    spentClick_ = Click::None;
    raise();
    show();
    watchWindow(true);
}

void KeysCard::dismiss()
{
    hide();
    if (spentClick_ == Click::None)
        watchWindow(false);
}

void KeysCard::watchWindow(bool on)
{
    if (on == watching_)
        return;
    watching_ = on;
    // The window's events before it or any of its widgets sees them: a press reaches the window first, which
    // gives the focus to the widget clicked before the widget's own filters see it.
    if (on)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool KeysCard::eventFilter(QObject* watched, QEvent* event)
{
    // Every event of the program passes here while the card is watching; the spin's repaints among them.
    switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::ContextMenu: break;
    default: return false;
    }
    const bool inWindow = watched == window_.windowHandle() ||
                          (watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == &window_);
    if (!inWindow)
        return false;
    const bool shown = !isHidden();
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // No shortcut of the window acts for it: the press comes to the card as a key.
        if (!shown)
            return false;
        event->accept();
        return true;
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (!shown || isModifierKey(key->key()))
            return false;
        // A key held since before the card opened (F1 itself) closes nothing.
        if (!key->isAutoRepeat())
            dismiss();
        return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (shown) {
            spentClick_ = Click::Pressed;
            spentAt_.start();
            dismiss();
            return true;
        }
        // The second click of a double click that closed the card is the same gesture.
        if (spentClick_ == Click::Released && spentAt_.elapsed() <= QApplication::doubleClickInterval()) {
            spentClick_ = Click::Pressed;
            return true;
        }
        if (spentClick_ != Click::Pressed) {
            spentClick_ = Click::None;
            watchWindow(false);
        }
        return spentClick_ == Click::Pressed;
    case QEvent::MouseButtonRelease:
        if (spentClick_ != Click::Pressed)
            return false;
        // Not watched for longer than a double click takes.
        spentClick_ = Click::Released;
        QTimer::singleShot(QApplication::doubleClickInterval(), this, [this] {
            if (spentClick_ == Click::Released && isHidden()) {
                spentClick_ = Click::None;
                watchWindow(false);
            }
        });
        return true;
    case QEvent::MouseMove:
    case QEvent::ContextMenu: return spentClick_ == Click::Pressed;
    default: return false;
    }
}

} // namespace tapsola
