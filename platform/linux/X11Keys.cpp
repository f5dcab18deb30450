/*
 * Maps an X keysym to the Windows virtual-key number used elsewhere: first by arithmetic over
 * ranges of consecutive keysyms, then by a table of single keys. Any keysym not covered gives 0.
 */
#include "platform/linux/X11Keys.h"

#include <X11/keysym.h>

namespace glimmerbox {

uint32_t VirtualKeyFromKeysym(unsigned long keysym) {
    // Lower and upper case give the same code, the capital letter, so XK_q and XK_Q both yield
    // 'Q'.
    if (keysym >= XK_a && keysym <= XK_z) {
        return static_cast<uint32_t>('A' + (keysym - XK_a));
    }
    if (keysym >= XK_A && keysym <= XK_Z) {
        return static_cast<uint32_t>('A' + (keysym - XK_A));
    }
    if (keysym >= XK_0 && keysym <= XK_9) {
        return static_cast<uint32_t>('0' + (keysym - XK_0));
    }
    // Function keys count up from 0x70: XK_F5 is four past XK_F1, so it gives 0x74.
    if (keysym >= XK_F1 && keysym <= XK_F24) {
        return static_cast<uint32_t>(0x70 + (keysym - XK_F1));
    }
    // Keypad digits land on 0x60 to 0x69, apart from the top-row digits, so XK_KP_3 gives 0x63.
    if (keysym >= XK_KP_0 && keysym <= XK_KP_9) {
        return static_cast<uint32_t>(0x60 + (keysym - XK_KP_0));
    }
    switch (keysym) {
        case XK_Escape:
            return 0x1B;
        case XK_space:
            return 0x20;
        case XK_Return:
        // Both Enter keys share one code, so a filter cannot tell them apart.
        case XK_KP_Enter:
            return 0x0D;
        case XK_Tab:
            return 0x09;
        case XK_BackSpace:
            return 0x08;
        case XK_Left:
            return 0x25;
        case XK_Up:
            return 0x26;
        case XK_Right:
            return 0x27;
        case XK_Down:
            return 0x28;
        case XK_Shift_L:
        case XK_Shift_R:
            return 0x10;
        case XK_Control_L:
        case XK_Control_R:
            return 0x11;
        case XK_Alt_L:
        case XK_Alt_R:
        case XK_Meta_L:
        case XK_Meta_R:
            return 0x12;
        case XK_Pause:
            return 0x13;
        case XK_Print:
            return 0x2C;
        case XK_Insert:
            return 0x2D;
        case XK_Delete:
            return 0x2E;
        case XK_Home:
            return 0x24;
        case XK_End:
            return 0x23;
        case XK_Prior:
            return 0x21;
        case XK_Next:
            return 0x22;
        default:
            return 0;
    }
}

}  // namespace glimmerbox
