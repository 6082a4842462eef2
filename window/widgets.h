#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

#include <functional>

class QFocusEvent;
class QKeySequence;
class QMouseEvent;
class QShortcut;

// The few widgets of the window's own: Qt's, each with one behaviour that the window needs.
namespace tapsola {

// A label that reports a click: left button pressed and released over it. The second press of a double
// click is no click. Without a handler it takes no clicks at all.
class ClickableLabel : public QLabel {
public:
    ClickableLabel(QWidget* parent, std::function<void()> onClick) : QLabel(parent), onClick_(std::move(onClick)) {}

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    std::function<void()> onClick_;
    bool pressed_ = false;
};

// A slot label, whose back colour is one role of its palette. Mirroring sets the colour after every
// operation, but the label shows it (and so asks for a repaint) only when told, once per batch of
// operations: a slot lit and put out again between two frames is then not painted at all.
class SlotLabel : public ClickableLabel {
public:
    using ClickableLabel::ClickableLabel;

    // True when the colour now differs from the one shown and the label was not yet waiting to show one.
    bool setBack(QPalette::ColorRole role)
    {
        back_ = role;
        const bool newlyWaiting = !waiting_ && role != backgroundRole();
        waiting_ = waiting_ || newlyWaiting;
        return newlyWaiting;
    }
    void showBack()
    {
        waiting_ = false;
        if (back_ != backgroundRole())
            setBackgroundRole(back_);
    }

private:
    QPalette::ColorRole back_ = QPalette::Window;
    bool waiting_ = false;
};

// An access key clicks its button at the key press. Qt's own handling shows the button pressed for
// 100 ms and clicks after that, which loses a second key pressed within that time. Alt with Shift and the
// letter is the same access key.
class AccessKeyButton : public QPushButton {
public:
    AccessKeyButton(const QString& text, QWidget* parent);

    // What Qt does for an access key, with the click at once.
    void clickByKey();

protected:
    bool event(QEvent* e) override;
};

// The name box: whatever brings the keyboard into it but a click (Tab, the window coming back from the room's
// view or from another program, a screen reader), a prompt not yet typed over is selected, so that typing
// replaces it. Qt selects only for Tab and access keys; a click places the caret where it falls, and a name
// half typed keeps its caret.
class NameBox : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void focusInEvent(QFocusEvent* e) override;
};

// A window-wide key that opens, closes or moves a window: it acts once however long it is held. The
// keyboard's repeat made the audience view go from screen to screen a dozen times while a busy program saw
// Shift+F5 held.
QShortcut* oncePerPress(const QKeySequence& keys, QWidget& window);

// A key pressed alone that only changes what the next one means (Shift, Ctrl, Alt, AltGr, Meta/Super, Hyper,
// the Lock keys): what waits for a key waits for the next one, so that Alt+F4 and Ctrl+C act as themselves.
bool isModifierKey(int key);

} // namespace tapsola
