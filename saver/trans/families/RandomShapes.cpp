// Random shapes: the new picture appears in random order, line by line (96, 97) or through
// rectangles and ellipses on a grid of cells (98-100). The order is a shuffle made on the first
// frame; each later pause spreads what is left over the remaining time.

#include <algorithm>
#include <array>
#include <vector>

#include "common/Random.h"
#include "saver/trans/EffectFamilies.h"
#include "saver/trans/families/MaskedReveal.h"
#include "saver/trans/families/MemberGeometry.h"

namespace glimmerbox {

namespace {

enum class Shape { HorizontalLines, VerticalLines, Rectangles, Ellipses, LargeEllipses };

constexpr std::array<Shape, 5> kMembers = {
    Shape::HorizontalLines,  // 96 Random Horizontal Lines
    Shape::VerticalLines,    // 97 Random Vertical Lines
    Shape::Rectangles,       // 98 Random Rectangles
    Shape::Ellipses,         // 99 Random Ellipses
    Shape::LargeEllipses,    // 100 Random Large Ellipses
};

// For every position in order, swaps its element with one at a uniformly random position.
template <typename T>
void Shuffle(std::vector<T>& items, RandomSource& random) {
    int32_t n = int32_t(items.size());
    for (int32_t k = 0; k < n; ++k) {
        std::swap(items[size_t(k)], items[size_t(random.Random(n))]);
    }
}

struct Cell {
    int32_t x;
    int32_t y;
};

// The state of one member between frames.
class RandomReveal {
  public:
    RandomReveal(TTransThread& t, Shape shape)
        : t_(t), shape_(shape), g_(GeometryOf(t)), masked_(t, MaskShapes::Fresh) {}

    // Draws one frame (unless there is nothing to draw) and returns the pause after it.
    int32_t Frame(double remaining);
    bool Done() const { return done_; }

  private:
    bool IsLines() const {
        return shape_ == Shape::HorizontalLines || shape_ == Shape::VerticalLines;
    }
    void Prepare();
    int32_t LineFrame(double remaining);
    int32_t ShapeFrame(double remaining);

    TTransThread& t_;
    Shape shape_;
    MemberGeometry g_;
    MaskedReveal masked_;
    bool prepared_ = false;
    bool done_ = false;
    int32_t lineCount_ = 0;
    std::vector<int32_t> lines_;
    int32_t grid_ = 0;
    size_t perFrame_ = 1;
    std::vector<Cell> cells_;
};

void RandomReveal::Prepare() {
    prepared_ = true;
    if (IsLines()) {
        lineCount_ = shape_ == Shape::HorizontalLines ? g_.H / 2 : g_.W / 4;
        for (int32_t i = 0; i < lineCount_; ++i) {
            lines_.push_back(i);
        }
        Shuffle(lines_, t_.Random());
    } else {
        grid_ = shape_ == Shape::Rectangles ? g_.H / 4 : shape_ == Shape::Ellipses ? g_.H / 8 : 10;
        perFrame_ = shape_ == Shape::LargeEllipses ? 1 : size_t(std::max(1, (grid_ / 4) * 4));
        // A grid of no cells (a picture too small for it) would divide by zero: nothing to draw.
        for (int32_t x = 0; grid_ > 0 && x <= grid_; ++x) {
            for (int32_t y = 0; y <= grid_; ++y) {
                cells_.push_back({x, y});
            }
        }
        Shuffle(cells_, t_.Random());
    }
}

int32_t RandomReveal::Frame(double remaining) {
    if (!prepared_) {
        Prepare();
    }
    if (IsLines() ? lines_.empty() : cells_.empty()) {
        done_ = true;
        return 0;
    }
    return IsLines() ? LineFrame(remaining) : ShapeFrame(remaining);
}

int32_t RandomReveal::LineFrame(double remaining) {
    t_.RestoreFrame();
    int32_t l = lines_.back();
    lines_.pop_back();
    done_ = lines_.empty();
    int32_t n = lineCount_;
    if (shape_ == Shape::HorizontalLines) {
        t_.SrcRect = t_.DstRect = {0, g_.H * l / n, g_.W, g_.H * (l + 1) / n};
    } else {
        t_.SrcRect = t_.DstRect = {g_.W * l / n, 0, g_.W * (l + 1) / n, g_.H};
    }
    t_.DrawNewPart();
    // The remaining time spread over the lines still to come.
    int32_t pause = done_ ? 2 : FloorToInt(remaining * g_.D / double(lines_.size()));
    t_.PresentFrame();
    return pause;
}

int32_t RandomReveal::ShapeFrame(double remaining) {
    std::vector<Region> shapes;
    size_t take = std::min(perFrame_, cells_.size());
    int32_t g = grid_;
    for (size_t k = 0; k < take; ++k) {
        Cell c = cells_.back();
        cells_.pop_back();
        if (shape_ == Shape::Rectangles) {
            shapes.emplace_back(
                Rect{g_.W * c.x / g, g_.H * c.y / g, g_.W * (c.x + 1) / g, g_.H * (c.y + 1) / g});
        } else {
            shapes.push_back(Region::Ellipse(Rect{g_.W * (c.x - 1) / g, g_.H * (c.y - 1) / g,
                                                  g_.W * (c.x + 1) / g, g_.H * (c.y + 1) / g}));
        }
    }
    done_ = cells_.empty();
    int32_t pause =
        done_ ? 2 : FloorToInt(g_.D * remaining / (double(cells_.size()) / double(perFrame_)));
    masked_.DrawFrame(shapes);
    t_.PresentFrame();
    return pause;
}

}  // namespace

void RunRandomShapes(TTransThread& t, int32_t member) {
    if (NothingToDraw(t) || member < 1 || member > int32_t(kMembers.size())) {
        return;
    }
    RandomReveal reveal(t, kMembers[size_t(member - 1)]);
    // A bound on the frames, whatever happens to the order.
    int64_t quarter = t.Height / 4;
    int64_t iterationLimit = quarter * quarter * quarter;
    for (int64_t iteration = 0; !t.StopRequested() && !reveal.Done() && iteration < iterationLimit;
         ++iteration) {
        int32_t pause = reveal.Frame(1 - t.Progress());
        t.Pause(pause);
    }
}

}  // namespace glimmerbox
