#include "gfx/RowParallel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace glimmerbox {

namespace {

// Rows go out in runs small enough that a thread held up by the rest of the machine leaves the
// remainder to the other, and large enough that taking a run costs nothing worth counting.
constexpr int32_t kRunsPerDrawing = 64;

// The shared state of one split drawing.
struct SplitDrawing {
    const RowRangeDrawing* draw = nullptr;
    int32_t rowCount = 0;
    int32_t runRows = 1;
    std::atomic<int32_t> nextRow{0};

    void DrawRuns() {
        for (;;) {
            int32_t first = nextRow.fetch_add(runRows, std::memory_order_relaxed);
            if (first >= rowCount) {
                return;
            }
            (*draw)(first, std::min(rowCount, first + runRows));
        }
    }
};

// One helper thread for the whole program, started on first use.
class RowHelper {
  public:
    static RowHelper& Instance() {
        static RowHelper helper;
        return helper;
    }

    ~RowHelper() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) {
            thread_.join();
        }
    }

    // Held by the caller whose drawing the helper shares; a second caller meanwhile draws alone.
    std::mutex& InUse() { return inUse_; }

    void Share(SplitDrawing& drawing) {
        {
            std::lock_guard lock(mutex_);
            if (!thread_.joinable()) {
                thread_ = std::thread([this] { Serve(); });
            }
            drawing_ = &drawing;
            finished_ = false;
        }
        wake_.notify_one();
    }

    // Waits until the helper has left the drawing (it may not have started on it at all).
    void Finish() {
        std::unique_lock lock(mutex_);
        if (drawing_ != nullptr && !taken_) {
            // Not started yet: the caller has drawn every row, so the helper need not come.
            drawing_ = nullptr;
            return;
        }
        done_.wait(lock, [this] { return finished_; });
    }

  private:
    RowHelper() = default;

    void Serve() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || drawing_ != nullptr; });
            if (stopping_) {
                return;
            }
            SplitDrawing* drawing = drawing_;
            taken_ = true;
            lock.unlock();
            drawing->DrawRuns();
            lock.lock();
            drawing_ = nullptr;
            taken_ = false;
            finished_ = true;
            done_.notify_all();
        }
    }

    std::mutex inUse_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::thread thread_;
    SplitDrawing* drawing_ = nullptr;
    bool taken_ = false;
    bool finished_ = false;
    bool stopping_ = false;
};

thread_local bool drawsAlone = false;

bool HasSecondCore() {
    static const bool second = std::thread::hardware_concurrency() >= 2;
    return second;
}

}  // namespace

void DrawRowsOnThisThreadOnly() {
    drawsAlone = true;
}

void DrawRowsInParallel(int32_t rowCount, int64_t work, const RowRangeDrawing& draw) {
    if (rowCount <= 0) {
        return;
    }
    if (rowCount < 2 || work < kRowParallelWork || drawsAlone || !HasSecondCore()) {
        draw(0, rowCount);
        return;
    }
    RowHelper& helper = RowHelper::Instance();
    std::unique_lock inUse(helper.InUse(), std::try_to_lock);
    if (!inUse.owns_lock()) {
        draw(0, rowCount);
        return;
    }
    SplitDrawing drawing;
    drawing.draw = &draw;
    drawing.rowCount = rowCount;
    drawing.runRows = std::max(1, rowCount / kRunsPerDrawing);
    helper.Share(drawing);
    // The helper must be done with the rows before `drawing` goes, even when a row throws.
    struct Join {
        RowHelper& helper;
        ~Join() { helper.Finish(); }
    } join{helper};
    drawing.DrawRuns();
}

}  // namespace glimmerbox
