#pragma once
// Which item comes next: the three display orders, the step back of the presentation's Back
// command, and the intro item that is shown once.

#include <cstdint>
#include <vector>

namespace glimmerbox {

class RandomSource;

enum class DisplayOrder : int32_t { Sequential = 0, Random = 1, Shuffle = 2 };

class Sequencer {
  public:
    // Advances NextItem by the order. Returns true when the transitions should stop (the
    // effect list is to be emptied): with fewer than two items, or an intro item and at most
    // two items once the intro is over.
    bool ChooseNextCounter(int32_t itemCount, int32_t displayOrder, bool introFirstItem,
                           RandomSource& random);

    int32_t NextItem = -1;
    int32_t PreviousItem = -1;
    std::vector<int32_t> OrderQueue;
    bool StepBack = false;

  private:
    void Step(int32_t itemCount, int32_t displayOrder, int32_t onEntry, RandomSource& random);
    void RefillQueue(int32_t itemCount, int32_t onEntry, RandomSource& random);
};

}  // namespace glimmerbox
