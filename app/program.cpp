/*
 * Connects the session to the window and the two other views, loads it once they are subscribed,
 * and unhooks its callbacks before teardown.
 */
#include "program.h"

#include <QLineEdit>

namespace tapsola {

// Members initialise in the header's order, so window_ already exists when its Txtnimi widget is
// fetched; the unchecked cast needs that widget to be a QLineEdit.
Program::Program(std::unique_ptr<Clock> clock)
    : session_(std::move(clock)), window_(session_), accessible_(window_), audience_(session_, window_, awake_),
      remote_(session_, audience_, window_, *static_cast<QLineEdit*>(window_.widget({Control::Txtnimi})))
{
    session_.setTypedTextSource([this] { return window_.typedName(); });
    session_.setFrameSource([this] { return window_.frameInterval(); });
    audience_.addKeys(window_);
    awake_.whileFullScreen(window_);
    QObject::connect(&window_, &OperatorWindow::closing, &audience_, &AudienceScreens::closeWithTheProgram);
    subscriptions_ = {session_.subscribe(window_), session_.subscribe(accessible_), session_.subscribe(audience_)};
    session_.load();
}

Program::~Program()
{
    // The session outlives the window that these read.
    session_.setTypedTextSource(nullptr);
    session_.setFrameSource(nullptr);
}

} // namespace tapsola
