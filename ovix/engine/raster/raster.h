#pragma once
// The rasteriser behind every drawing function: shapes become sets of pixels (solid spans, or
// per-pixel coverage for anti-aliasing) clipped to the image, and a painter writes each set into
// the image once, so overlapping parts of one shape are never blended twice.
//
// Coordinates are doubles in pixel units; pixel (x, y) is the unit square centred on the point
// (x, y), the one frame of the library.  The generators accept any value: whatever lies outside
// the image is cut before any loop, so the work is bounded by the image size, and non-finite
// input produces nothing.
//
// The fill rule, shared with the run-length sets (ovix/region/run_set.h): a filled shape covers
// the pixels whose point (x, y) lies inside it; a point on the boundary is inside when the shape
// goes on to its right along its row, or below it along a horizontal edge (left and top edges
// inside, right and bottom edges outside), so two shapes sharing an edge never share a pixel.  On
// integer corners this is the half-open rule of an integer rectangle: the ring (x0, y0) - (x1, y1)
// covers the pixels x0 <= x < x1, y0 <= y < y1.  The solid fills add nothing else, so a filled
// drawing covers exactly the pixels of the region made from the same geometry; outlines and thick
// lines are strokes, and anti-aliased fills add their anti-aliased outline.

#include <cstdint>
#include <vector>

#include "ovix/core/mat.h"
#include "ovix/core/types.h"

namespace ovix {
namespace draw_detail {

struct Pt {
  double x;
  double y;
};

using Ring = std::vector<Pt>;

// A run of pixels x0..x1 (inclusive) of row y.
struct Span {
  int y;
  int x0;
  int x1;
};

// One pixel with a coverage in (0, 1].
struct Cover {
  int y;
  int x;
  float a;
};

enum class FillRule { kEvenOdd, kNonZero };

// Writes runs of one solid pixel value straight into an image (see make_span_writer).
struct SpanWriter {
  void (*write)(const SpanWriter& w, int y, int x0, int x1);
  unsigned char* data;
  size_t step;
  size_t elem_size;
  unsigned char pixel[32];
  unsigned char run[120];  // the pixel repeated (pixels of 1, 2, 3, 4 or 8 bytes)
};

// Pixels of one shape, clipped to a width x height image.
class PixelSet {
 public:
  PixelSet(int width, int height) : width_(width), height_(height) {}
  int width() const { return width_; }
  int height() const { return height_; }

  // Pixels x0..x1 of row y, cut to the image.
  void span(int64_t y, int64_t x0, int64_t x1) {
    if (y < 0 || y >= height_) return;
    x0 = x0 < 0 ? 0 : x0;
    x1 = x1 >= width_ ? width_ - 1 : x1;
    if (x0 > x1) return;
    if (direct_) {
      direct_->write(*direct_, static_cast<int>(y), static_cast<int>(x0), static_cast<int>(x1));
      return;
    }
    if (!spans_.empty()) {
      Span& last = spans_.back();
      if (last.y == y && x0 <= last.x1 + 1 && x1 >= last.x0 - 1) {
        last.x0 = x0 < last.x0 ? static_cast<int>(x0) : last.x0;
        last.x1 = x1 > last.x1 ? static_cast<int>(x1) : last.x1;
        return;
      }
    }
    spans_.push_back({static_cast<int>(y), static_cast<int>(x0), static_cast<int>(x1)});
  }
  // Pixels whose centres lie in [xl, xr] on row y.
  void span_closed(int64_t y, double xl, double xr);
  void pixel(int64_t x, int64_t y) { span(y, x, x); }
  // Anti-aliased pixel; coverage outside (0, 1] is cut or dropped.
  void cover(int64_t x, int64_t y, double a);

  // Solid runs go straight to the writer instead of being kept (painting at full opacity, where
  // writing a pixel twice changes nothing).
  void write_directly(const SpanWriter* writer) { direct_ = writer; }
  const SpanWriter* writer() const { return direct_; }

  std::vector<Span>& spans() { return spans_; }
  std::vector<Cover>& covers() { return covers_; }
  bool empty() const { return spans_.empty() && covers_.empty(); }

 private:
  int width_;
  int height_;
  std::vector<Span> spans_;
  std::vector<Cover> covers_;
  const SpanWriter* direct_ = nullptr;
};

// --- generators --------------------------------------------------------------------------------

// Liang-Barsky: narrows [t0, t1] to the parameters t of the points p + t * d inside the box
// [x0, x1] x [y0, y1]; false when none is.
bool clip_to_box(Pt p, Pt d, double x0, double y0, double x1, double y1, double& t0, double& t1);

// One-pixel line between the pixels nearest to the two ends, 4- or 8-connected, both ends
// included; the pixels are those of the whole line, also where only a part lies in the image.
void line(PixelSet& out, Pt a, Pt b, int connectivity);
// Everything within radius r of the segment ab (a round-capped stroke); r >= 0.
void capsule(PixelSet& out, Pt a, Pt b, double r);
// The same with anti-aliased edges: coverage clamp(r + 0.5 - distance, 0, 1).
void capsule_aa(PixelSet& out, Pt a, Pt b, double r);
// Pixels whose points lie inside the rings by the rule (each ring closed implicitly), by the fill
// rule above.  With an origin (ox, oy), pixel (x, y) of out is the pixel (x + ox, y + oy) of the
// rings' coordinates: the same pixels, from the same arithmetic, as on a canvas at 0.
void fill_rings(PixelSet& out, const std::vector<Ring>& rings, FillRule rule, int64_t ox = 0, int64_t oy = 0);
// Pixels whose points lie inside the true ellipse centre c, semi-axes a and b (> 0), the first
// axis at angle rotation, by the fill rule above: each row the pixels lo <= x < hi of its chord.
// The origin as for fill_rings.
void fill_ellipse(PixelSet& out, Pt c, double a, double b, double rotation, int64_t ox = 0, int64_t oy = 0);
// The corners of the rectangle w x h centred on c, turned by rotation: (-w/2, -h/2), (w/2, -h/2),
// (w/2, h/2), (-w/2, h/2) in the rectangle's own axes.
Ring rotated_rect_ring(Pt c, double w, double h, double rotation);

// A stroke: the polyline (closed: back to its first point) with thickness and line type, as the
// shape functions define them.
void stroke(PixelSet& out, const Ring& points, bool closed, int thickness, int line_type);
// A filled area: the rings' inside by the rule, with kLineAA (16) also their anti-aliased
// one-pixel outline.
void fill(PixelSet& out, const std::vector<Ring>& rings, FillRule rule, int line_type);

// Points of the elliptic arc centre c, semi-axes a and b, major axis at angle rotation, from
// angle t0 to t1 (radians, t0 <= t1, measured on the ellipse's own parameter), dense enough that
// no chord strays more than a tenth of a pixel from the curve (at most 1 << 16 points).
Ring ellipse_arc(Pt c, double a, double b, double rotation, double t0, double t1);

// --- painting ----------------------------------------------------------------------------------

// True when img can be drawn into: two dimensions, not empty, 1 to 4 channels.
bool drawable(const Mat& img);
// A writer of the colour's pixel value into img (drawable).
SpanWriter make_span_writer(Mat& img, const Scalar& color);
// Writes the set into img (drawable) with the colour and opacity (clamped to [0, 1]).
void paint(Mat& img, PixelSet& set, const Scalar& color, double opacity);

}  // namespace draw_detail
}  // namespace ovix
