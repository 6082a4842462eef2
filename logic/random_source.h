#pragma once

#include <cstddef>
#include <random>
#include <vector>

namespace tapsola {

// The one pseudo-random sequence of the program. It always starts from the same state and is never
// seeded: the steady consumption by the Tmr1 tick is what makes a draw depend on time.
class RandomSource {
public:
    RandomSource() = default;

    // For tests: these values come first, in order, then the ordinary sequence.
    // Each value must satisfy 0 <= r < 1 (std::invalid_argument otherwise).
    static RandomSource scripted(std::vector<float> values);

    // 0 <= r < 1, uniform, 24 significant bits: exactly representable as float, never 1.
    float next()
    {
        if (scriptPos_ < script_.size()) [[unlikely]]
            return script_[scriptPos_++];
        return static_cast<float>(engine_() >> 8) * 0x1p-24f;
    }

    bool operator==(const RandomSource&) const = default;

private:
    // The standard engine's output is specified bit for bit, unlike the library's distributions.
    std::mt19937 engine_;
    std::vector<float> script_;
    std::size_t scriptPos_ = 0;
};

} // namespace tapsola
