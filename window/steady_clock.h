#pragma once

#include "clock.h"

#include <QTimer>

#include <algorithm>
#include <chrono>

namespace tapsola {

// The program's time: the steady clock, counted from when this was made, and one single-shot timer.
class SteadyClock : public Clock {
public:
    SteadyClock();

    Moment now() const override;
    void wakeAt(std::optional<Moment> at, bool precise) override;
    void whenRunning(std::function<void()> f) override;

private:
    std::chrono::steady_clock::time_point origin_;
    QTimer timer_;
};

} // namespace tapsola
