#pragma once
// Drawing a picture through an affine transformation (rotation, scale, translation) with the
// linear filter, by the source's draw mode: opaque, or blended with its master alpha.
//
// Coordinates are continuous: pixel (x, y) covers [x, x + 1) x [y, y + 1), so its centre is at
// (x + 0.5, y + 0.5). The transformation maps source coordinates to target coordinates.
//
// The rule, in integers so that every implementation gives the same pixels:
//   The inverse transformation's coefficients are rounded to 1/65536: for target pixel (x, y)
//   the source position of its centre is U = U0 + x * Ux + y * Uy and V = V0 + x * Vx + y * Vy,
//   where U0 and V0 are the rounded images of the centre of pixel (0, 0).
//   The target pixel is drawn when srcRect.left <= U < srcRect.right and srcRect.top <= V <
//   srcRect.bottom (in 1/65536). It takes the linear filter's sample (LinearFilter.h) at
//   (U - 1/2, V - 1/2), with taps clamped to srcRect cut to the source picture.

#include "gfx/Bitmap32.h"
#include "gfx/PixelKernels.h"

namespace glimmerbox {

struct PointF {
    double x = 0;
    double y = 0;
};

class AffineTransform {
  public:
    // x' = a x + c y + e, y' = b x + d y + f.
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    // Each step applies after the steps before it.
    AffineTransform& Translate(double dx, double dy);
    AffineTransform& Scale(double sx, double sy);
    // Turns by `degrees` about (cx, cy); a positive angle turns clockwise as seen on screen,
    // where y grows downwards.
    AffineTransform& Rotate(double cx, double cy, double degrees);

    PointF Map(PointF p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
    // False when the transformation squeezes the plane onto a line.
    bool Inverse(AffineTransform& inverse) const;
};

// Draws srcRect of the source (the whole source by default) through the transformation.
void DrawTransformed(Bitmap32& target, const Bitmap32& source, const AffineTransform& transform);
void DrawTransformed(Bitmap32& target, const Bitmap32& source, const Rect& srcRect,
                     const AffineTransform& transform);

// A frame of a moving picture in one pass: the background, then the source drawn over it
// through the transformation. Equal to copying the background into the target and calling
// DrawTransformed, but every target pixel is written once. A background of another size than
// the target is copied as CopyRect would and the drawing follows.
void DrawTransformedOver(Bitmap32& target, const Bitmap32& background, const Bitmap32& source,
                         const AffineTransform& transform);
void DrawTransformedOverAt(SimdLevel level, Bitmap32& target, const Bitmap32& background,
                           const Bitmap32& source, const AffineTransform& transform);

// The same with the vector kernels of one level (Scalar is the reference below).
void DrawTransformedAt(SimdLevel level, Bitmap32& target, const Bitmap32& source,
                       const Rect& srcRect, const AffineTransform& transform);

// One pixel at a time straight from the rule: the reference the fast paths are tested against.
void DrawTransformedReference(Bitmap32& target, const Bitmap32& source, const Rect& srcRect,
                              const AffineTransform& transform);

}  // namespace glimmerbox
