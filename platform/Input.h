#pragma once
// Input as the exit filter sees it: one event per message taken from the main thread's queue.
// Key codes are the Windows virtual-key numbers, which every platform translates to.

#include <cstdint>

namespace glimmerbox {

enum class InputKind {
    MouseMove,
    ButtonDown,
    ButtonUp,
    KeyDown,
    KeyUp,
    SystemKeyDown,  // a key pressed with Alt held
    SystemKeyUp,
    WindowActivate,
    AppActivate,
    NonClientActivate,
};

enum class MouseButton { None, Left, Right, Middle };

namespace key {
constexpr uint32_t kEscape = 0x1B;
constexpr uint32_t kSpace = 0x20;
constexpr uint32_t kLeft = 0x25;
constexpr uint32_t kRight = 0x27;
constexpr uint32_t kF1 = 0x70;
constexpr uint32_t kF2 = 0x71;
constexpr uint32_t kPrintScreen = 0x2C;
}  // namespace key

struct InputEvent {
    InputKind kind = InputKind::MouseMove;
    MouseButton button = MouseButton::None;
    uint32_t key = 0;
    int32_t screenX = 0;  // pointer position in desktop coordinates
    int32_t screenY = 0;
};

}  // namespace glimmerbox
