/*
 * Turns raw Qt mouse, focus and shortcut events into the behaviour of the window's small widgets.
 * A label builds its click from press to release through pressed_, while a button's access key
 * reaches clickByKey either as Qt's shortcut event or through an extra shortcut with Shift. The
 * free functions serve code that sets up or waits for keys.
 */
#include "widgets.h"

#include <QFocusEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QShortcut>
#include <QShortcutEvent>

namespace tapsola {

void ClickableLabel::mousePressEvent(QMouseEvent* e)
{
    if (!onClick_)
        return QLabel::mousePressEvent(e);
    // Another button's press clears it: left down, right down, left up is no click.
    pressed_ = e->button() == Qt::LeftButton;
}

void ClickableLabel::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (!onClick_)
        return QLabel::mouseDoubleClickEvent(e);
    // Qt sends press, release, double click, release; the last release then finds no press.
    pressed_ = false;
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent* e)
{
    if (!onClick_)
        return QLabel::mouseReleaseEvent(e);
    // Qt sends the release here even after a drag off the label, hence the position test.
    const bool click = pressed_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
    pressed_ = false;
    if (click)
        onClick_();
}

AccessKeyButton::AccessKeyButton(const QString& text, QWidget* parent) : QPushButton(text, parent)
{
    const QKeySequence mnemonic = QKeySequence::mnemonic(text);
    if (mnemonic.isEmpty())
        return;
    // For "&Draw" the mnemonic is Alt+D, and this adds Alt+Shift+D.
    auto* upper = new QShortcut(QKeySequence(mnemonic[0].toCombined() | Qt::SHIFT), this);
    connect(upper, &QShortcut::activated, this, &AccessKeyButton::clickByKey);
}

void AccessKeyButton::clickByKey()
{
    setFocus(Qt::ShortcutFocusReason);
    // Lets styles show the focus frame, as after Tab.
    window()->setAttribute(Qt::WA_KeyboardFocusChange);
    click();
}

bool AccessKeyButton::event(QEvent* e)
{
    // A button receives shortcut events only for its own access key. An ambiguous one only moves the
    // focus, which Qt does.
    if (e->type() == QEvent::Shortcut && !static_cast<QShortcutEvent*>(e)->isAmbiguous()) {
        clickByKey();
        return true;
    }
    return QPushButton::event(e);
}

void NameBox::focusInEvent(QFocusEvent* e)
{
    QLineEdit::focusInEvent(e);
    // The model's setting of the text (the prompt) leaves it unmodified; the operator's typing does not.
    if (e->reason() != Qt::MouseFocusReason && !isModified())
        selectAll();
}

bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock: return true;
    default: return false;
    }
}

QShortcut* oncePerPress(const QKeySequence& keys, QWidget& window)
{
    // The window owns it.
    auto* shortcut = new QShortcut(keys, &window);
    shortcut->setAutoRepeat(false);
    return shortcut;
}

} // namespace tapsola
