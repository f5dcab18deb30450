#pragma once
// The show allocates and frees pictures of a screen's size all the time: every slide change
// composes a new screen picture and a transition takes copies of the old and the new one. By
// default the C library hands such blocks back to the system when they are freed, and the next
// picture then pays a page fault for every 4 kB it touches again; on a virtual machine that is
// most of a slide change's cost. The show's memory peaks at a few screens' worth of pictures
// anyway, so the program keeps freed blocks up to that size for reuse instead, and hands them
// back to the system when the show says it can spare them (HandBackFreedMemory). Large pictures
// also ask for large pages, so that a new one faults in a few times rather than once every 4 kB
// (gfx/PixelMemory.h).

namespace glimmerbox {

// Called once at the program's start, before the first picture is allocated.
void SetUpPictureMemory();

}  // namespace glimmerbox
