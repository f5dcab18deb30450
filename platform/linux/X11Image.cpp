#include "platform/linux/X11Image.h"

#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>

#include <cstdlib>
#include <cstring>

// Xlib last: its macros (None, Bool, Status) would clash with names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

namespace glimmerbox {

namespace {

// Where the channels of a 32-bit-per-pixel image lie; the common case needs no conversion.
struct PixelLayout {
    bool direct = false;
    int redShift = 16;
    int greenShift = 8;
    int blueShift = 0;
};

int ShiftOf(unsigned long mask) {
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

PixelLayout LayoutOf(const XImage* image) {
    PixelLayout layout;
    layout.redShift = ShiftOf(image->red_mask);
    layout.greenShift = ShiftOf(image->green_mask);
    layout.blueShift = ShiftOf(image->blue_mask);
    layout.direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst &&
                    image->red_mask == 0xFF0000 && image->green_mask == 0xFF00 &&
                    image->blue_mask == 0xFF;
    return layout;
}

// Copies the image's top-left width x height pixels into the picture at `to`, opaque. Through
// Xlib's pixel accessor a screen's worth takes tens of milliseconds; the usual layout is the
// picture's own but for the top byte.
void CopyImagePixels(XImage* image, int32_t width, int32_t height, Bitmap32& picture, Point to) {
    PixelLayout layout = LayoutOf(image);
    for (int32_t y = 0; y < height; ++y) {
        Color32* row = picture.Row(y + to.y) + to.x;
        if (layout.direct) {
            const auto* from =
                reinterpret_cast<const uint32_t*>(image->data + y * image->bytes_per_line);
            for (int32_t x = 0; x < width; ++x) {
                row[x] = from[x] | 0xFF000000u;
            }
            continue;
        }
        for (int32_t x = 0; x < width; ++x) {
            unsigned long p = XGetPixel(image, x, y);
            row[x] = MakeColor32(uint8_t(p >> layout.redShift), uint8_t(p >> layout.greenShift),
                                 uint8_t(p >> layout.blueShift));
        }
    }
}

// The segment's pages are made and mapped in one call rather than one fault at a time as the
// pixels are first copied: a screen's segment is some 2,000 pages, and on a virtual machine each
// fault costs more than copying its page. Kernels older than 5.14 ignore the advice.
void PopulatePages(void* start, size_t length) {
#ifdef MADV_POPULATE_WRITE
    ::madvise(start, length, MADV_POPULATE_WRITE);
#else
    (void)start;
    (void)length;
#endif
}

}  // namespace

struct X11Image::State {
    Visual* visual = nullptr;
    int depth = 24;
    GC gc = nullptr;
    XImage* image = nullptr;
    XShmSegmentInfo shmInfo{};
    bool shm = false;
    PixelLayout layout;
};

X11Image::X11Image(X11Connection& connection, XWindowId window)
    : connection_(connection), window_(window), state_(std::make_unique<State>()) {
    ::Display* dpy = connection_.Display();
    XWindowAttributes attributes;
    XGetWindowAttributes(dpy, window_, &attributes);
    state_->visual = attributes.visual;
    state_->depth = attributes.depth;
    state_->gc = XCreateGC(dpy, window_, 0, nullptr);
}

X11Image::~X11Image() {
    Free();
    XFreeGC(connection_.Display(), state_->gc);
}

bool X11Image::Put(const Bitmap32& picture, int32_t x, int32_t y, const Rect& area,
                   int32_t windowWidth, int32_t windowHeight) {
    if (!Ensure(windowWidth, windowHeight)) {
        return false;
    }
    XImage* image = state_->image;
    const PixelLayout& layout = state_->layout;
    for (int32_t row = area.top; row < area.bottom; ++row) {
        const Color32* from = picture.Row(row - y) + (area.left - x);
        auto* to =
            reinterpret_cast<uint32_t*>(image->data + row * image->bytes_per_line) + area.left;
        if (layout.direct) {
            std::memcpy(to, from, size_t(area.Width()) * 4);
        } else {
            for (int32_t i = 0; i < area.Width(); ++i) {
                XPutPixel(image, area.left + i, row,
                          (unsigned long)RedOf(from[i]) << layout.redShift |
                              (unsigned long)GreenOf(from[i]) << layout.greenShift |
                              (unsigned long)BlueOf(from[i]) << layout.blueShift);
            }
        }
    }
    ::Display* dpy = connection_.Display();
    if (state_->shm) {
        XShmPutImage(dpy, window_, state_->gc, image, area.left, area.top, area.left, area.top,
                     unsigned(area.Width()), unsigned(area.Height()), False);
        // The server reads the shared pixels after the call returns; wait for it before the
        // next frame overwrites them.
        XSync(dpy, False);
    } else {
        XPutImage(dpy, window_, state_->gc, image, area.left, area.top, area.left, area.top,
                  unsigned(area.Width()), unsigned(area.Height()));
        XFlush(dpy);
    }
    return true;
}

bool X11Image::Ensure(int32_t width, int32_t height) {
    State& s = *state_;
    if (s.image && s.image->width == width && s.image->height == height) {
        return true;
    }
    Free();
    if (width <= 0 || height <= 0) {
        return false;
    }
    ::Display* dpy = connection_.Display();
    if (connection_.ShmAvailable()) {
        s.image = XShmCreateImage(dpy, s.visual, unsigned(s.depth), ZPixmap, nullptr, &s.shmInfo,
                                  unsigned(width), unsigned(height));
        if (s.image) {
            s.shmInfo.shmid =
                shmget(IPC_PRIVATE, size_t(s.image->bytes_per_line) * height, IPC_CREAT | 0600);
            if (s.shmInfo.shmid >= 0) {
                s.shmInfo.shmaddr = s.image->data =
                    static_cast<char*>(shmat(s.shmInfo.shmid, nullptr, 0));
                s.shmInfo.readOnly = False;
                if (s.image->data != reinterpret_cast<char*>(-1)) {
                    PopulatePages(s.image->data, size_t(s.image->bytes_per_line) * height);
                }
                bool attached = s.image->data != reinterpret_cast<char*>(-1) &&
                                connection_.Checked([&] { XShmAttach(dpy, &s.shmInfo); });
                // Marked for removal now: it goes when both sides have detached.
                shmctl(s.shmInfo.shmid, IPC_RMID, nullptr);
                if (attached) {
                    s.shm = true;
                    s.layout = LayoutOf(s.image);
                    return true;
                }
                if (s.image->data != reinterpret_cast<char*>(-1)) {
                    shmdt(s.image->data);
                }
            }
            s.image->data = nullptr;
            XDestroyImage(s.image);
            s.image = nullptr;
        }
    }
    // A remote display: plain images through the connection.
    s.image = XCreateImage(dpy, s.visual, unsigned(s.depth), ZPixmap, 0, nullptr,
                           unsigned(width), unsigned(height), 32, 0);
    if (!s.image) {
        return false;
    }
    s.image->data =
        static_cast<char*>(std::calloc(size_t(s.image->bytes_per_line), size_t(height)));
    s.shm = false;
    s.layout = LayoutOf(s.image);
    return s.image->data != nullptr;
}

bool X11Image::ReadRoot(const Rect& area, Bitmap32& picture) {
    if (!Ensure(area.Width(), area.Height()) || !state_->shm) {
        return false;
    }
    ::Display* dpy = connection_.Display();
    bool read = false;
    connection_.Checked([&] {
        read = XShmGetImage(dpy, connection_.Root(), state_->image, area.left, area.top,
                            AllPlanes) != 0;
    });
    if (read) {
        CopyImagePixels(state_->image, area.Width(), area.Height(), picture, {0, 0});
    }
    return read;
}

void X11Image::Free() {
    State& s = *state_;
    if (!s.image) {
        return;
    }
    if (s.shm) {
        XShmDetach(connection_.Display(), &s.shmInfo);
        XSync(connection_.Display(), False);
        shmdt(s.shmInfo.shmaddr);
        s.image->data = nullptr;
    }
    XDestroyImage(s.image);  // frees a plain image's pixels too
    s.image = nullptr;
    s.shm = false;
}

bool ReadRootArea(X11Connection& connection, const Rect& inside, Bitmap32& picture, Point to) {
    ::Display* dpy = connection.Display();
    XImage* image = nullptr;
    connection.Checked([&] {
        image = XGetImage(dpy, connection.Root(), inside.left, inside.top,
                          unsigned(inside.Width()), unsigned(inside.Height()), AllPlanes, ZPixmap);
    });
    if (!image) {
        return false;
    }
    CopyImagePixels(image, inside.Width(), inside.Height(), picture, to);
    XDestroyImage(image);
    return true;
}

}  // namespace glimmerbox
