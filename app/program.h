#pragma once

#include "accessible_view.h"
#include "audience_screens.h"
#include "clock.h"
#include "operator_window.h"
#include "presenter_remote.h"
#include "session.h"
#include "stay_awake.h"

#include <array>
#include <memory>

namespace tapsola {

// The program's parts, made and wired here and nowhere else: the session on `clock`, the operator's window
// (which the session asks for the name typed and the display frame), what a screen reader is told, where the
// audience view opens, moves and goes (its keys in the operator's window too), and a presenter's remote; each
// view subscribed; the screens kept awake while the view is open or the operator's window full screen; then
// the load. The windows are not shown yet.
class Program {
public:
    explicit Program(std::unique_ptr<Clock> clock);
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    ~Program();

    Session& session() { return session_; }
    OperatorWindow& operatorWindow() { return window_; }
    AudienceScreens& audience() { return audience_; }

private:
    // Before the windows that hold it.
    StayAwake awake_;
    Session session_;
    OperatorWindow window_;
    AccessibleView accessible_;
    AudienceScreens audience_;
    PresenterRemote remote_;
    // Last, so that they end before any of the views goes.
    std::array<Session::Subscription, 3> subscriptions_;
};

} // namespace tapsola
