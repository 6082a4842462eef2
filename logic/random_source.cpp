/*
 * Builds a RandomSource that replays a checked list of values before the engine's own sequence.
 */
#include "random_source.h"

#include <stdexcept>

namespace tapsola {

RandomSource RandomSource::scripted(std::vector<float> values)
{
    for (float r : values) {
        // Written as a negation so that NaN, which fails both comparisons, is rejected too.
        if (!(r >= 0.0f && r < 1.0f))
            throw std::invalid_argument("scripted random value outside [0, 1)");
    }
    RandomSource source;
    source.script_ = std::move(values);
    return source;
}

} // namespace tapsola
