#pragma once
// The program's one source of randomness. Every choice the show makes at random (order queues,
// random effects, background colours, positions) draws from here, so a test seeds it once and
// gets a repeatable run. Safe to use from the main thread and the workers at the same time.

#include <cstdint>
#include <mutex>
#include <random>

namespace glimmerbox {

class RandomSource {
  public:
    explicit RandomSource(uint64_t seed = 1) : engine_(seed) {}

    void Seed(uint64_t seed);
    // Uniform in 0 .. n - 1; 0 when n is 0 or less.
    int32_t Random(int32_t n);
    // Uniform in [0, 1).
    double RandomFraction();

  private:
    std::mutex mutex_;
    std::mt19937_64 engine_;
};

RandomSource& ProgramRandom();

}  // namespace glimmerbox
