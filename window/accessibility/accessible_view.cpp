#include "accessible_view.h"

#include <QApplication>
#include <QWidget>

namespace tapsola {

AccessibleView::AccessibleView(ControlSurface& surface) : surface_(surface)
{
    QAccessible::installActivationObserver(this);
}

AccessibleView::~AccessibleView() { QAccessible::removeActivationObserver(this); }

void AccessibleView::mirror(const WindowModel& m, const Changes& changes, const Operation& op)
{
    changes.forEach([this](const Change& c) {
        if (c.property == Property::Caption && c.ref.control == Control::Lblnimi)
            renamed_.set(static_cast<std::size_t>(c.ref.index));
    });
    std::string news;
    if (op.kind == Operation::Kind::Click)
        news = spoken::news(op.source, m);
    else if (op.kind == Operation::Kind::Undo)
        news = spoken::undoneNews(op.source.control, m);
    else if (!op.isTick(Control::Tmr3))
        return;
    // A batch's click comes after its ticks: its news is the batch's.
    if (!news_ || !news.empty())
        news_ = std::move(news);
}

void AccessibleView::showBatch()
{
    if (!news_)
        return;
    const std::string news = std::move(*news_);
    news_.reset();
    present(surface_.model(), news);
}

void AccessibleView::accessibilityActiveChanged(bool active)
{
    if (!active)
        return;
    // What was not told while no one listened is simply the state now.
    const WindowModel& m = surface_.model();
    for (int i = 0; i < slotCount; ++i)
        told_[static_cast<std::size_t>(i)] = spoken::slotState(m, i);
    renamed_.reset();
    updateTexts(m);
}

void AccessibleView::present(const WindowModel& m, const std::string& news)
{
    if (!QAccessible::isActive()) {
        renamed_.reset();
        return;
    }
    updateTexts(m);
    for (int i = 0; i < slotCount; ++i) {
        QWidget* slot = surface_.widget(Lblnro(i));
        if (renamed_.test(static_cast<std::size_t>(i))) {
            QAccessibleEvent event(slot, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&event);
        }
        const spoken::SlotState state = spoken::slotState(m, i);
        if (state != told_[static_cast<std::size_t>(i)]) {
            told_[static_cast<std::size_t>(i)] = state;
            QAccessibleEvent event(slot, QAccessible::DescriptionChanged);
            QAccessible::updateAccessibility(&event);
        }
    }
    renamed_.reset();
    if (!news.empty())
        tell(QString::fromStdString(news));
}

void AccessibleView::updateTexts(const WindowModel& m)
{
    QWidget* box = surface_.widget({Control::Txtnimi});
    if (const QString name = QString::fromStdString(spoken::nameBoxName(m)); box->accessibleName() != name)
        box->setAccessibleName(name);
    // The news stood on the focused control until now.
    if (newsHolder_ != nullptr)
        setDescription(newsHolder_, QString());
    newsHolder_ = nullptr;
    const QString question = QString::fromStdString(spoken::promptQuestion(m));
    for (Control c : {Control::Cmdyes, Control::Cmdno, Control::Cmdyes2, Control::Cmdno2}) {
        QWidget* button = surface_.widget({c});
        setDescription(button, button->isHidden() ? QString() : question);
    }
}

void AccessibleView::setDescription(QWidget* widget, const QString& text)
{
    if (widget->accessibleDescription() != text)
        widget->setAccessibleDescription(text);
}

void AccessibleView::tell(const QString& news)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QAccessibleAnnouncementEvent event(&surface_.surface(), news);
    QAccessible::updateAccessibility(&event);
#else
    // No announcements before Qt 6.8: a screen reader speaks a change of the focused control's description,
    // so the news stands there until the next operation.
    QWidget* focused = QApplication::focusWidget();
    if (focused == nullptr || focused->window() != &surface_.surface())
        return;
    // A prompt's button that has the focus has just been given the question as its description.
    if (focused->accessibleDescription() != news)
        focused->setAccessibleDescription(news);
    newsHolder_ = focused;
#endif
}

} // namespace tapsola
