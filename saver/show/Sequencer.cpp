#include "saver/show/Sequencer.h"

#include <algorithm>

#include "common/Random.h"

namespace glimmerbox {

void Sequencer::RefillQueue(int32_t n, int32_t onEntry, RandomSource& random) {
    OrderQueue.resize(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        OrderQueue[static_cast<size_t>(i)] = i;
    }
    // Swap random pairs; after 3 N swaps stop as soon as the queue does not start (from its
    // end) with the item on screen, so that a new round never repeats the last item.
    for (int64_t swaps = 1;; ++swaps) {
        std::swap(OrderQueue[static_cast<size_t>(random.Random(n))],
                  OrderQueue[static_cast<size_t>(random.Random(n))]);
        if (n < 2 || (swaps > 3 * int64_t{n} && OrderQueue.back() != onEntry)) {
            return;
        }
    }
}

void Sequencer::Step(int32_t n, int32_t order, int32_t onEntry, RandomSource& random) {
    if (order == static_cast<int32_t>(DisplayOrder::Random) ||
        order == static_cast<int32_t>(DisplayOrder::Shuffle)) {
        if (OrderQueue.empty()) {
            RefillQueue(n, onEntry, random);
        }
        NextItem = OrderQueue.back();
        if (order == static_cast<int32_t>(DisplayOrder::Random)) {
            OrderQueue.pop_back();
        } else {
            std::rotate(OrderQueue.begin(), OrderQueue.begin() + 1, OrderQueue.end());
        }
        return;
    }
    // Sequential, and any other order value: only a hand-edited setting holds another value,
    // and choosing nothing would never end the intro item's repetition.
    if (!StepBack) {
        NextItem = static_cast<int32_t>((int64_t{NextItem} + 1) % n);
    } else {
        NextItem = static_cast<int32_t>((int64_t{NextItem} - 1) % n);
        if (NextItem < 0) {
            NextItem = n - 1;
        }
    }
}

bool Sequencer::ChooseNextCounter(int32_t n, int32_t order, bool intro, RandomSource& random) {
    const int32_t onEntry = NextItem;
    PreviousItem = onEntry;
    if (n > 0) {
        // Drop queued indices an item table that shrank no longer has.
        std::erase_if(OrderQueue, [n](int32_t item) { return item >= n; });
        do {
            Step(n, order, onEntry, random);
        } while (n > 1 && intro && NextItem <= 0);
    }
    bool stopEffects = n < 2 || (intro && n <= 2 && onEntry != 0);
    StepBack = false;
    return stopEffects;
}

}  // namespace glimmerbox
