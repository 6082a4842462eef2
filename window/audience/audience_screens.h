#pragma once

#include "audience_window.h"
#include "session.h"
#include "stay_awake.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <vector>

class QScreen;

namespace tapsola {

// Where the audience window opens, moves and goes, for the operator's window: F5 opens it and closes it,
// Shift+F5 moves it, full screen, to the next screen. With two or more screens it opens full screen on the
// largest screen other than the operator's; with one, as an ordinary window beside the operator's where
// there is room, else under it. Outputs that show the same picture (mirrored) are one screen. It closes when
// its screen goes away. None of this takes the focus from the operator. As a view of the session, it hands
// each operation's changes to the window while it is open, and to nothing while it is closed.
class AudienceScreens : public QObject, public View {
public:
    // The screens stay awake through `awake` while the view is open.
    AudienceScreens(Session& session, QWidget& operatorWindow, StayAwake& awake);
    ~AudienceScreens() override;

    // F5 and Shift+F5 on `window`, whatever has the focus in it.
    void addKeys(QWidget& window);

    // F5: opens the audience window, or closes it.
    void toggle();
    void open();
    // For a start with the view; called before the operator's window is shown.
    void openAtStart();
    void close();
    // The operator's window is closing, and the program with it: the view goes too, last if it has the
    // keyboard.
    void closeWithTheProgram();
    // The next screen after the one it is on, in the system's order, full screen; opens it if closed.
    void moveToNextScreen();
    // The room's view black, or its picture back; nothing while it is closed. A view opened anew shows the
    // picture.
    void setBlank(bool on);
    bool isBlank() const;

    void mirror(const WindowModel& m, const Changes& changes, const Operation& op) override;
    void showBatch() override;

private:
    // On `screen`, or where open() puts it when that is nullptr.
    void openOn(QScreen* screen);
    void showFullScreenOn(QScreen* screen);
    void showBeside();
    void screenRemoved(QScreen* screen);
    // The operator's window keeps the focus that it had: some platforms and window managers activate every
    // window that is shown (Qt's offscreen platform, Wayland compositors), a moment after it is shown.
    // Within a second, an activation of the audience window goes back to the operator's (a compositor may
    // activate it more than once: when it is mapped, and again when it is full screen); later ones are the
    // operator's own doing (a click on it).
    void keepFocus(QWindow* had);

    Session& session_;
    QWidget& operator_;
    QPointer<AudienceWindow> window_;
    StayAwake& awake_;
    StayAwake::Hold awakeWhileOpen_;
    QMetaObject::Connection focusGuard_;
    QMetaObject::Connection screenSize_; // the full screen follows its screen's size
    QTimer* guardTime_;
    // Every audience window made that still exists: a closed one waits for its deletion, and what is left of
    // them goes with this.
    std::vector<QPointer<AudienceWindow>> made_;
};

} // namespace tapsola
