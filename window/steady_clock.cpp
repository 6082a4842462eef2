#include "steady_clock.h"

namespace tapsola {

SteadyClock::SteadyClock() : origin_(std::chrono::steady_clock::now())
{
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [this] { wake(); });
}

Moment SteadyClock::now() const
{
    return std::chrono::duration_cast<Moment>(std::chrono::steady_clock::now() - origin_);
}

void SteadyClock::wakeAt(std::optional<Moment> at, bool precise)
{
    if (!at) {
        timer_.stop();
        return;
    }
    // The idle wakeup may share the system's wakeup with others.
    timer_.setTimerType(precise ? Qt::PreciseTimer : Qt::CoarseTimer);
    // Rounded up: a wakeup before the due moment would find nothing to deliver.
    timer_.start(std::max(std::chrono::milliseconds(0), std::chrono::ceil<std::chrono::milliseconds>(*at - now())));
}

void SteadyClock::whenRunning(std::function<void()> f)
{
    // Tied to the timer, so that it is dropped with the clock.
    QTimer::singleShot(0, &timer_, std::move(f));
}

} // namespace tapsola
