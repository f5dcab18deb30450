#pragma once
// Memory the allocator keeps after the program freed it. A program's entry may have the
// allocator keep freed blocks for reuse (on Linux it does, so that pictures of a screen's size
// do not fault their pages in again at every slide change) and then says here how to hand what
// is kept back to the system. Without that, a long show's memory would only ever rise: the heap
// stays at its highest mark, and every new hole a picture of another size leaves raises the
// mark a little more.

namespace glimmerbox {

using FreedMemoryHandBack = void (*)();

// Set by the program's entry before its first thread starts; null hands nothing back.
void SetFreedMemoryHandBack(FreedMemoryHandBack handBack);

// Hands what was freed and kept back to the system. Every block handed back faults its pages
// in again when it is next used, so this is called where that costs nothing on screen: on a
// worker, once the next slide has what it needs.
void HandBackFreedMemory();

}  // namespace glimmerbox
