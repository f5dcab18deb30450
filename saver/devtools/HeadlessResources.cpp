/*
 * Reads this process's resident memory and thread count from /proc/self/status and counts its open
 * descriptors in /proc/self/fd. It then writes those figures as JSON lines at fixed steps of
 * virtual time. The sampler keeps the next sample time and moves it on by the interval after each
 * line, so a call to Reach reads /proc only when a sample time has been reached. A failed reading
 * marks the output stream failed, and Good then reports it.
 */
#include "saver/devtools/HeadlessResources.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>

namespace glimmerbox {

namespace {

// Only differences of this value mean anything, since the steady clock's epoch is unspecified;
// Write subtracts the value taken when the sampler was made.
double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The number after `key` on its line of /proc/self/status ("VmRSS:   51234 kB").
std::optional<uint64_t> StatusNumber(const std::string& status, const std::string& key) {
    // The caller puts a line break before the whole text, so searching for a line break plus the
    // key also finds a key on the first line and never matches one in the middle of a line.
    size_t at = status.find("\n" + key);
    if (at == std::string::npos) {
        return std::nullopt;
    }
    // Starts just past the line break and the key; the stream skips the spaces and reads the
    // digits, stopping at " kB".
    std::istringstream line(status.substr(at + key.size() + 1));
    uint64_t value = 0;
    if (!(line >> value)) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<ResourceSample> SampleOwnResources() {
    std::ifstream file("/proc/self/status");
    if (!file) {
        return std::nullopt;
    }
    std::stringstream text;
    text << "\n" << file.rdbuf();
    std::optional<uint64_t> resident = StatusNumber(text.str(), "VmRSS:");
    std::optional<uint64_t> threads = StatusNumber(text.str(), "Threads:");
    std::error_code error;
    // Opened before counting, so its own descriptor is among the entries; the subtraction below
    // takes it out.
    std::filesystem::directory_iterator fds("/proc/self/fd", error);
    if (!resident || !threads || error) {
        return std::nullopt;
    }
    ResourceSample sample;
    sample.residentKb = *resident;
    sample.threads = static_cast<int32_t>(*threads);
    for (const auto& entry : fds) {
        (void)entry;
        ++sample.descriptors;
    }
    // The listing itself holds one descriptor open while it runs.
    sample.descriptors -= 1;
    return sample;
}

ResourceSampler::ResourceSampler(const std::string& file, uint64_t intervalMs, uint64_t endMs)
    : out_(file, std::ios::trunc),
      intervalMs_(intervalMs),
      endMs_(endMs),
      wallStart_(WallSeconds()) {}

void ResourceSampler::Reach(uint64_t next) {
    // Either no sample time is due by `next`, or every sample time up to the end has already been
    // written.
    if (nextMs_ > next || nextMs_ > endMs_) {
        return;
    }
    std::optional<ResourceSample> sample = SampleOwnResources();
    if (!sample) {
        // Marks the output failed so that Good reports the lost readings after the run.
        out_.setstate(std::ios::failbit);
        return;
    }
    // A quiet stretch may pass several sample times at once; each gets the same figures.
    while (nextMs_ <= next && nextMs_ <= endMs_) {
        Write(nextMs_, *sample);
        // With a 60000 ms interval and `next` at 185000 on a fresh sampler, lines go out for 0,
        // 60000, 120000 and 180000, and the next sample time becomes 240000.
        nextMs_ += intervalMs_;
    }
    out_.flush();
}

void ResourceSampler::Write(uint64_t virtualMs, const ResourceSample& sample) {
    char line[160];
    // virtual_s is cut to whole seconds, so 59999 ms prints as 59; wall_s is real seconds since
    // the sampler was made.
    std::snprintf(line, sizeof line,
                  "{\"virtual_s\": %llu, \"wall_s\": %.2f, \"rss_kb\": %llu, \"fds\": %d, "
                  "\"threads\": %d}\n",
                  static_cast<unsigned long long>(virtualMs / 1000), WallSeconds() - wallStart_,
                  static_cast<unsigned long long>(sample.residentKb), sample.descriptors,
                  sample.threads);
    out_ << line;
}

}  // namespace glimmerbox
