/*
 * Checks that an OverlayStack draws its overlays grouped by layer, in the order logo, caption,
 * clock, calendar, presentation bar, whatever order the layers were added in. Overlays of one
 * layer keep the order they were added in. Only overlays added with TransitionFrames::Draw draw on
 * a transition frame, and removing all of them makes DrawsOnTransitionFrames false.
 */
#include <gtest/gtest.h>

#include <string>

#include "saver/overlays/OverlayStack.h"

namespace glimmerbox {
namespace {

// Writes its name into a shared log, so the order of drawing shows.
class NamedOverlay : public ShowOverlay {
  public:
    NamedOverlay(std::string name, std::string& log) : name_(std::move(name)), log_(log) {}
    void DrawOverlay(Bitmap32&, int32_t screen) override {
        // Appending the screen number as well shows that each overlay receives the screen passed
        // to the stack.
        log_ += name_ + std::to_string(screen) + " ";
    }

  private:
    std::string name_;
    std::string& log_;
};

TEST(OverlayStack, DrawsByLayerThenInOrderOfAdding) {
    std::string log;
    NamedOverlay clock("clock", log), logo("logo", log), caption("caption", log),
        calendar("calendar", log), bar("bar", log), logo2("logo2", log);
    OverlayStack stack;
    stack.Add(OverlayLayer::Clock, clock, TransitionFrames::Draw);
    stack.Add(OverlayLayer::PresentationBar, bar);
    stack.Add(OverlayLayer::Logo, logo);
    stack.Add(OverlayLayer::Calendar, calendar, TransitionFrames::Draw);
    stack.Add(OverlayLayer::Caption, caption);
    stack.Add(OverlayLayer::Logo, logo2);
    Bitmap32 picture(4, 4, kBlack32);

    stack.DrawAll(picture, 1);
    EXPECT_EQ(log, "logo1 logo21 caption1 clock1 calendar1 bar1 ");

    log.clear();
    EXPECT_TRUE(stack.DrawsOnTransitionFrames());
    stack.DrawOnTransitionFrame(picture, 0);
    EXPECT_EQ(log, "clock0 calendar0 ");

    log.clear();
    stack.Remove(clock);
    stack.Remove(calendar);
    EXPECT_FALSE(stack.DrawsOnTransitionFrames());
    stack.DrawAll(picture, 0);
    EXPECT_EQ(log, "logo0 logo20 caption0 bar0 ");
}

}  // namespace
}  // namespace glimmerbox
