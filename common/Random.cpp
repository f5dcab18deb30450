/*
 * Wraps one 64-bit Mersenne Twister behind a mutex, so each draw and each reseed is a single
 * locked step on the shared engine.
 */
#include "common/Random.h"

namespace glimmerbox {

void RandomSource::Seed(uint64_t seed) {
    std::lock_guard lock(mutex_);
    engine_.seed(seed);
}

int32_t RandomSource::Random(int32_t n) {
    // Returns before locking, so a call with n of 0 or less leaves the sequence unchanged.
    if (n <= 0) {
        return 0;
    }
    std::lock_guard lock(mutex_);
    return std::uniform_int_distribution<int32_t>(0, n - 1)(engine_);
}

double RandomSource::RandomFraction() {
    std::lock_guard lock(mutex_);
    return std::uniform_real_distribution<double>(0.0, 1.0)(engine_);
}

RandomSource& ProgramRandom() {
    static RandomSource source;
    return source;
}

}  // namespace glimmerbox
