/*
 * Keeps virtual time as milliseconds elapsed since a start date, and schedules registered worker
 * threads around it with one mutex and one condition variable. Each worker is marked running,
 * sleeping until a wake time, or waiting on the main thread. AdvanceTo waits until no worker is
 * running, wakes the earliest due sleeper at its wake time, and waits again. Now adds the elapsed
 * time to the start through the std::chrono civil calendar, so days, months and years roll over.
 */
#include "platform/headless/VirtualClock.h"

#include <chrono>

namespace glimmerbox {

namespace {

// The classic tick count starts well above zero; so does ours, so that code which treats 0 as
// "never" keeps working on virtual time.
constexpr uint32_t kTickAtStart = 100000;

}  // namespace

VirtualClock::VirtualClock(LocalDateTime start) : start_(start) {}

uint64_t VirtualClock::ElapsedMs() const {
    std::lock_guard lock(mutex_);
    return elapsed_;
}

uint32_t VirtualClock::MsClock() {
    // The cast keeps the low 32 bits, so the tick wraps modulo 2^32. With the start offset of
    // 100000, it wraps after 4294867296 ms of virtual time.
    return static_cast<uint32_t>(kTickAtStart + ElapsedMs());
}

LocalDateTime VirtualClock::Now() {
    using namespace std::chrono;
    // Starting at 2026-01-01 12:00:00.000 with 43200000 ms elapsed gives 2026-01-02 00:00:00.000.
    // dayOfWeek is recomputed from the date (Sunday is 0), and the start's own dayOfWeek is not
    // read.
    sys_days startDay =
        year_month_day{year{start_.year}, month{static_cast<unsigned>(start_.month)},
                       day{static_cast<unsigned>(start_.day)}};
    milliseconds startOfDay = hours{start_.hour} + minutes{start_.minute} + seconds{start_.second} +
                              milliseconds{start_.millisecond};
    sys_time<milliseconds> now = startDay + startOfDay + milliseconds{ElapsedMs()};
    sys_days today = floor<days>(now);
    year_month_day date{today};
    hh_mm_ss<milliseconds> time{now - today};
    LocalDateTime result;
    result.year = static_cast<int32_t>(date.year());
    result.month = static_cast<int32_t>(static_cast<unsigned>(date.month()));
    result.day = static_cast<int32_t>(static_cast<unsigned>(date.day()));
    result.hour = static_cast<int32_t>(time.hours().count());
    result.minute = static_cast<int32_t>(time.minutes().count());
    result.second = static_cast<int32_t>(time.seconds().count());
    result.millisecond = static_cast<int32_t>(time.subseconds().count());
    result.dayOfWeek = static_cast<int32_t>(weekday{today}.c_encoding());
    return result;
}

void VirtualClock::Advance(uint64_t ms) {
    std::lock_guard lock(mutex_);
    elapsed_ += ms;
}

void VirtualClock::Sleep(uint32_t ms) {
    std::unique_lock lock(mutex_);
    auto self = workers_.find(std::this_thread::get_id());
    if (self != workers_.end()) {
        // A worker: block until the main loop has moved time to the wake time.
        self->second.state = WorkerState::Sleeping;
        self->second.wake = elapsed_ + ms;
        changed_.notify_all();
        changed_.wait(lock, [&] { return self->second.state == WorkerState::Running; });
        return;
    }
    uint64_t target = elapsed_ + ms;
    // Main thread: every sleeper due within this sleep runs first. A 50 ms sleep with a worker due
    // at 20 lets that worker run at 20. The lock is dropped because AdvanceTo takes the same
    // non-recursive mutex.
    if (mainThread_ == std::this_thread::get_id()) {
        lock.unlock();
        AdvanceTo(target);
        return;
    }
    // Any other thread just moves time forward, without waking anyone.
    elapsed_ = target;
}

void VirtualClock::SetMainThread(std::thread::id id) {
    std::lock_guard lock(mutex_);
    mainThread_ = id;
}

void VirtualClock::RegisterWorker(std::thread::id id) {
    std::lock_guard lock(mutex_);
    // A new worker starts as Running, so the next wait for idle waits until it first blocks.
    // `order` grows by one with each registration and never repeats.
    workers_[id] = Worker{WorkerState::Running, 0, registrations_++};
}

void VirtualClock::WorkerEnded() {
    std::lock_guard lock(mutex_);
    // Erasing the worker and notifying lets a main thread waiting for idle count one running
    // worker fewer.
    workers_.erase(std::this_thread::get_id());
    changed_.notify_all();
}

void VirtualClock::WorkerWaits() {
    std::lock_guard lock(mutex_);
    auto self = workers_.find(std::this_thread::get_id());
    if (self != workers_.end()) {
        self->second.state = WorkerState::Waiting;
        changed_.notify_all();
    }
}

void VirtualClock::ReleaseWorker(std::thread::id id) {
    std::lock_guard lock(mutex_);
    auto worker = workers_.find(id);
    if (worker != workers_.end()) {
        // Only the state is changed, with no notify. The released worker counts as running again,
        // so the next wait for idle waits for it.
        worker->second.state = WorkerState::Running;
    }
}

bool VirtualClock::IsRegisteredWorker() const {
    std::lock_guard lock(mutex_);
    return workers_.contains(std::this_thread::get_id());
}

void VirtualClock::WaitIdleLocked(std::unique_lock<std::mutex>& lock) {
    // Idle means every worker is sleeping or waiting; with no workers, the wait returns at once.
    changed_.wait(lock, [&] {
        for (const auto& [id, worker] : workers_) {
            if (worker.state == WorkerState::Running) {
                return false;
            }
        }
        return true;
    });
}

void VirtualClock::WaitUntilWorkersIdle() {
    std::unique_lock lock(mutex_);
    WaitIdleLocked(lock);
}

std::optional<uint64_t> VirtualClock::EarliestWake() const {
    std::lock_guard lock(mutex_);
    std::optional<uint64_t> earliest;
    for (const auto& [id, worker] : workers_) {
        if (worker.state == WorkerState::Sleeping && (!earliest || worker.wake < *earliest)) {
            earliest = worker.wake;
        }
    }
    // nullopt when no worker is sleeping.
    return earliest;
}

size_t VirtualClock::WorkerCount() const {
    std::lock_guard lock(mutex_);
    return workers_.size();
}

void VirtualClock::AdvanceTo(uint64_t ms) {
    std::unique_lock lock(mutex_);
    // Waiting first makes every worker's wake time known before the earliest one is chosen.
    WaitIdleLocked(lock);
    while (true) {
        // The sleeper due first; among equals the one registered first.
        Worker* next = nullptr;
        for (auto& [id, worker] : workers_) {
            if (worker.state == WorkerState::Sleeping && worker.wake <= ms &&
                (next == nullptr || worker.wake < next->wake ||
                 (worker.wake == next->wake && worker.order < next->order))) {
                next = &worker;
            }
        }
        if (next == nullptr) {
            break;
        }
        // The max keeps time from moving backwards when a wake time is already past. With sleepers
        // due at 30 and 10 and a target of 40, time goes to 10, then 30, then 40.
        elapsed_ = std::max(elapsed_, next->wake);
        next->state = WorkerState::Running;
        changed_.notify_all();
        // The woken worker runs until it blocks again. It may sleep to a new time that is still
        // within the target, and the next pass then picks that time up.
        WaitIdleLocked(lock);
    }
    elapsed_ = std::max(elapsed_, ms);
}

}  // namespace glimmerbox
