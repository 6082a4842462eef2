#include "presenter_remote.h"

#include "widgets.h"

#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QShortcut>
#include <QWidget>

#include <algorithm>
#include <iterator>

namespace tapsola {

namespace {

constexpr Qt::Key blankKeys[] = {Qt::Key_B, Qt::Key_Period};

} // namespace

PresenterRemote::PresenterRemote(Session& session, AudienceScreens& audience, QWidget& operatorWindow,
                                 QLineEdit& nameBox)
    : session_(session), operator_(operatorWindow), nameBox_(nameBox)
{
    // Once per press: a key held on a keyboard would start and stop the spin as often as it repeats. The name
    // box takes B and "." before any shortcut sees them, as it takes every key that types.
    connect(oncePerPress(QKeySequence(Qt::Key_PageDown), operatorWindow), &QShortcut::activated, this,
            [this] { pageDown(); });
    for (Qt::Key key : blankKeys)
        connect(oncePerPress(QKeySequence(key), operatorWindow), &QShortcut::activated, &audience,
                [&audience] { audience.setBlank(!audience.isBlank()); });
    nameBox.installEventFilter(this);
}

bool PresenterRemote::eventFilter(QObject*, QEvent* event)
{
    if (event->type() != QEvent::ShortcutOverride || typing())
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool blankKey = key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier;
    return blankKey && std::find(std::begin(blankKeys), std::end(blankKeys), key->key()) != std::end(blankKeys);
}

bool PresenterRemote::typing() const { return nameBox_.isVisible() && operator_.focusWidget() == &nameBox_; }

void PresenterRemote::pageDown()
{
    // A text box has no use for Page Down; the name box is shown only while neither button is, anyway.
    if (typing())
        return;
    const WindowModel& m = session_.model();
    if (m.controls.visible({Control::Cmdstart}))
        session_.click({Control::Cmdstart});
    else if (m.controls.visible({Control::Cmdstop}))
        session_.click({Control::Cmdstop});
}

} // namespace tapsola
