#pragma once
// What a long headless show holds of the system, sampled on virtual time so that a leak shows
// as a slope per virtual hour: resident memory, open descriptors and threads.

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>

namespace glimmerbox {

struct ResourceSample {
    uint64_t residentKb = 0;
    int32_t descriptors = 0;
    int32_t threads = 0;
};

// This process's figures, read from the process file system; nothing where there is none.
std::optional<ResourceSample> SampleOwnResources();

// Writes one JSON object per line, every `intervalMs` of virtual time from 0 to the end time:
//   {"virtual_s": 60, "wall_s": 1.52, "rss_kb": 51234, "fds": 9, "threads": 3}
class ResourceSampler {
  public:
    ResourceSampler(const std::string& file, uint64_t intervalMs, uint64_t endMs);

    bool Good() const { return out_.good(); }
    // From the loop's idle handler: nothing changes between `now` and `next`, so what holds
    // now holds at every sample time up to `next`.
    void Reach(uint64_t next);

  private:
    void Write(uint64_t virtualMs, const ResourceSample& sample);

    std::ofstream out_;
    uint64_t intervalMs_;
    uint64_t endMs_;
    uint64_t nextMs_ = 0;
    double wallStart_;
};

}  // namespace glimmerbox
