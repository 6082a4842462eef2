#include "accessible.h"

#include "keys.h"
#include "spoken.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QLabel>

#include <algorithm>
#include <optional>
#include <vector>

namespace tapsola {

namespace {

QString qtText(const std::string& text) { return QString::fromStdString(text); }

// The order a screen reader walks: F1's card of the keys while it is shown, the top row, the board by number
// with the name box after the number it is open over, the bottom row. Hidden controls are left out; the grid
// lines, the name labels (each slot is its number's object) and the board's own panel are never in it.
std::vector<QWidget*> presented(ControlSurface& surface)
{
    std::vector<QWidget*> shown;
    if (QWidget* card = surface.keysCard(); card != nullptr && !card->isHidden())
        shown.push_back(card);
    auto add = [&](ControlRef r) {
        QWidget* w = surface.widget(r);
        if (w != nullptr && !w->isHidden())
            shown.push_back(w);
    };
    for (Control c : {Control::Lblots, Control::Lblver, Control::Lblsyota, Control::Lblpoista, Control::Cmdyes,
                      Control::Cmdno, Control::Cmdyes2, Control::Cmdno2, Control::Cmdstart, Control::Cmdstop})
        add({c});
    const WindowModel& m = surface.model();
    for (int i = 0; i < slotCount; ++i) {
        add(Lblnro(i));
        if (i == m.targetSlot) {
            add({Control::Txtnimi});
            add({Control::Cmdok});
        }
    }
    for (Control c : {Control::Lblpelaajat1, Control::Lblpelaajat2, Control::Cmdless})
        add({c});
    for (int k = 0; k < presetCount; ++k)
        add(Cmdmaara(k));
    for (Control c : {Control::Cmdmore, Control::Cmdcont, Control::Lblalusta})
        add({c});
    return shown;
}

class WindowAccessible : public QAccessibleWidget {
public:
    explicit WindowAccessible(ControlSurface& surface)
        : QAccessibleWidget(&surface.surface(), QAccessible::Window), surface_(surface)
    {
    }

    int childCount() const override { return static_cast<int>(presented(surface_).size()); }
    QAccessibleInterface* child(int index) const override
    {
        const std::vector<QWidget*> shown = presented(surface_);
        if (index < 0 || static_cast<std::size_t>(index) >= shown.size())
            return nullptr;
        return QAccessible::queryAccessibleInterface(shown[static_cast<std::size_t>(index)]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (child == nullptr)
            return -1;
        const std::vector<QWidget*> shown = presented(surface_);
        const auto at = std::find(shown.begin(), shown.end(), child->object());
        return at == shown.end() ? -1 : static_cast<int>(at - shown.begin());
    }

private:
    ControlSurface& surface_;
};

// A label that takes clicks, presented as a button whose press is a click by another route: delivered under
// the same rules, so it does nothing while the label may not be clicked.
class PressableAccessible : public QAccessibleWidget {
public:
    PressableAccessible(ControlSurface& surface, QWidget* label, ControlRef ref)
        : QAccessibleWidget(label, QAccessible::Button), surface_(surface), ref_(ref)
    {
    }

    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(&surface_.surface()); }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return static_cast<QLabel*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override
    {
        if (action == pressAction())
            surface_.press(ref_);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

protected:
    ControlSurface& surface_;
    ControlRef ref_;
};

// A slot: its number's label, standing for the name label beside it as well.
class SlotAccessible : public PressableAccessible {
public:
    SlotAccessible(ControlSurface& surface, QWidget* number, int i)
        : PressableAccessible(surface, number, Lblnro(i)), i_(i)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        const WindowModel& m = surface_.model();
        switch (t) {
        case QAccessible::Name: return qtText(spoken::slotName(m, i_));
        // Qt 6.4 gives UI Automation the description as its full description only; readers that read the
        // help text hear the state there.
        case QAccessible::Description:
        case QAccessible::Help: {
            const std::string_view word = spoken::stateWord(spoken::slotState(m, i_));
            return QString::fromUtf8(word.data(), static_cast<qsizetype>(word.size()));
        }
        default: return QAccessibleWidget::text(t);
        }
    }
    QRect rect() const override
    {
        const QWidget* name = surface_.widget(Lblnimi(i_));
        const QRect nameRect(name->mapToGlobal(QPoint(0, 0)), name->size());
        return QAccessibleWidget::rect().united(nameRect);
    }

private:
    int i_;
};

// A prompt's question, with the number it is about: the label shows only the question, beside the lit number.
class PromptAccessible : public QAccessibleWidget {
public:
    PromptAccessible(ControlSurface& surface, QWidget* label)
        : QAccessibleWidget(label, QAccessible::StaticText), surface_(surface)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return qtText(spoken::promptQuestion(surface_.model()));
        return QAccessibleWidget::text(t);
    }

private:
    ControlSurface& surface_;
};

// F1's card of the keys, as help that has popped up: its words from the table of keys, as a slot's come from
// the model, and Qt's own interfaces for the texts it shows.
class KeysCardAccessible : public QAccessibleWidget {
public:
    explicit KeysCardAccessible(QWidget* card) : QAccessibleWidget(card, QAccessible::HelpBalloon) {}

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name: return QString::fromUtf8(keys::cardTitle.data(), qsizetype(keys::cardTitle.size()));
        case QAccessible::Description:
        case QAccessible::Help: return qtText(keys::cardText());
        default: return QAccessibleWidget::text(t);
        }
    }
};

// What is never presented: the name labels (their slot speaks for them), the grid lines and the board's panel.
// Qt reports each change of a widget (a slot label greyed at every start, for example); an interface that
// says it is not valid makes Qt drop those reports instead of sending them to a reader that cannot find
// the object anyway.
class UnpresentedAccessible : public QAccessibleWidget {
public:
    explicit UnpresentedAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::NoRole) {}
    bool isValid() const override { return false; }
};

// The windows presented, each with its controls.
std::vector<ControlSurface*>& surfaces()
{
    static std::vector<ControlSurface*> all;
    return all;
}

ControlSurface* surfaceOf(const QWidget* window)
{
    for (ControlSurface* s : surfaces())
        if (&s->surface() == window)
            return s;
    return nullptr;
}

// The windows kept from assistive technology.
std::vector<const QWidget*>& keptAway()
{
    static std::vector<const QWidget*> all;
    return all;
}

bool isKeptAway(const QWidget* window)
{
    return std::find(keptAway().begin(), keptAway().end(), window) != keptAway().end();
}

// A window kept away: no children, nothing to say, and not valid, so that Qt sends nothing of it.
class KeptAwayAccessible : public QAccessibleWidget {
public:
    explicit KeptAwayAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::NoRole) {}
    bool isValid() const override { return false; }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text) const override { return {}; }
};

QAccessibleInterface* accessibleFactory(const QString&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr)
        return nullptr;
    if (isKeptAway(widget->window()))
        return new KeptAwayAccessible(widget);
    if (ControlSurface* surface = surfaceOf(widget))
        return new WindowAccessible(*surface);
    ControlSurface* surface = surfaceOf(widget->window());
    if (surface == nullptr)
        return nullptr;
    if (widget == surface->keysCard())
        return new KeysCardAccessible(widget);
    const std::optional<ControlRef> ref = surface->controlOf(widget);
    if (!ref)
        return surface->isUnpresentedPart(widget) ? new UnpresentedAccessible(widget) : nullptr;
    switch (ref->control) {
    case Control::Lblnimi:
    case Control::Line1: return new UnpresentedAccessible(widget);
    case Control::Lblnro: return new SlotAccessible(*surface, widget, ref->index);
    case Control::Lblalusta: return new PressableAccessible(*surface, widget, *ref);
    case Control::Lblsyota:
    case Control::Lblpoista: return new PromptAccessible(*surface, widget);
    default: return nullptr; // Qt's own
    }
}

void installAccessibleFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(accessibleFactory);
        return true;
    }();
    static_cast<void>(installed);
}

} // namespace

PresentedWindow::PresentedWindow(ControlSurface& surface) : surface_(surface)
{
    installAccessibleFactory();
    surfaces().push_back(&surface_);
}

PresentedWindow::~PresentedWindow() { std::erase(surfaces(), &surface_); }

void keepFromAssistiveTechnology(QWidget& window)
{
    installAccessibleFactory();
    keptAway().push_back(&window);
    QObject::connect(&window, &QObject::destroyed, [w = &window] { std::erase(keptAway(), w); });
}

} // namespace tapsola
