#pragma once

#include "audience_screens.h"
#include "session.h"

#include <QObject>

class QLineEdit;
class QWidget;

namespace tapsola {

// A presenter's remote in the operator's window (and, passed on, in the room's view): Page Down starts the
// spin where "Aloita arvonta" is shown and stops it where "Pysäytä arvonta" is, and B or "." blanks the room's
// view and brings it back. While the name box has the keyboard they are what they are in a text box: B and
// "." type, Page Down does nothing to the draw. Page Up and a remote's other keys have no use here; F5 and Esc
// keep their own meanings.
class PresenterRemote : public QObject {
public:
    PresenterRemote(Session& session, AudienceScreens& audience, QWidget& operatorWindow, QLineEdit& nameBox);

    // The name box hidden keeps the keyboard when nothing else in the window can take it (every number
    // taken): B and "." then blank, as the operator sees no box to type into.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool typing() const;
    void pageDown();

    Session& session_;
    QWidget& operator_;
    QLineEdit& nameBox_;
};

} // namespace tapsola
