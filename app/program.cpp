/*
 * Both views are subscribed before load() runs. Closing the operator's window closes the audience
 * view as well, through the closing signal.
 */
#include "program.h"

namespace tapsola {

Program::Program(std::unique_ptr<Clock> clock)
    : session_(std::move(clock)), window_(session_), accessible_(window_), audience_(session_, window_)
{
    audience_.addKeys(window_);
    QObject::connect(&window_, &OperatorWindow::closing, &audience_, &AudienceScreens::close);
    subscriptions_ = {session_.subscribe(window_), session_.subscribe(accessible_)};
    session_.load();
}

} // namespace tapsola
