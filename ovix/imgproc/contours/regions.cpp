// Regions along pixel edges: masks traced into polygons with holes, polygons filled back into
// masks, the region form of find_contours and the region form of morphology.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/detail/errors.h"
#include "engine/runs/regions.h"
#include "meridex/geometry/sequences.h"
#include "ovix/imgproc/contours.h"
#include "ovix/imgproc/morphology.h"
#include "ovix/region/run_set.h"

namespace ovix {
namespace detail {

namespace mg = meridex::geometry;

// The canvas is the mask's rectangle in region coordinates and shares its origin with the to_mask
// call. If either side is not positive, both become 0, so the canvas is empty.
Mat rasterise_region(const mg::MultiPolygon2i& region, int rows, int cols, Point origin) {
  const Rect canvas(origin.x, origin.y, rows > 0 && cols > 0 ? cols : 0, rows > 0 && cols > 0 ? rows : 0);
  return RunSet::from_polygons(region, &canvas).to_mask(rows, cols, origin);
}

// Scans the horizontal pixel edges for ones that separate object from background, and walks each
// unvisited one around its closed loop. Corners are grid vertices, not pixel centres, so a lone
// pixel at (0,0) yields a square of side 1.
void trace_region(const Mat& mask, mg::MultiPolygon2i& region, Point origin, bool external_only) {
  const char* func = "ovix::find_contours";
  if (mask.type() != OV_8UC1 || mask.dims > 2) throw_arguments_error("the image must be 8UC1", func);
  // Built locally and moved out at the end, so region keeps its old value if something throws on
  // the way.
  mg::MultiPolygon2i out;
  const int w = mask.cols, h = mask.rows;
  if (w == 0 || h == 0) {
    region = out;
    return;
  }
  Mat labels;
  // The 8-connectivity has to agree with the turning rule below, which carries a loop across
  // diagonal contacts. With 4-connected labels, one loop could span several labels.
  connected_components(mask, labels, 8, OV_32S);
  // Coordinates beyond the mask count as background, so loops close along the image border.
  auto fg = [&](int x, int y) -> bool { return x >= 0 && y >= 0 && x < w && y < h && mask.ptr(y)[x] != 0; };
  // Has no bounds test: call it just for pixels that fg has accepted.
  auto label_at = [&](int x, int y) { return reinterpret_cast<const int*>(labels.ptr(y))[x]; };
  // Horizontal edges (x, y)-(x + 1, y) already walked.
  std::vector<unsigned char> walked(static_cast<size_t>(w) * static_cast<size_t>(h + 1), 0);
  std::vector<int> polygon_of;  // label -> polygon index
  // Directions clockwise on the screen: east, south, west, north.
  static const int kDx[4] = {1, 0, -1, 0};
  static const int kDy[4] = {0, 1, 0, -1};
  mg::Ring2i ring;
  // Runs to h inclusive, because the bottom edges of the last pixel row lie on grid line h. This
  // is why walked has h + 1 rows.
  for (int y = 0; y <= h; ++y) {
    for (int x = 0; x < w; ++x) {
      const bool below = fg(x, y), above = fg(x, y - 1);
      if (below == above || walked[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)]) continue;
      // The object lies on the right of the walk.
      int vx = below ? x : x + 1, vy = y, d = below ? 0 : 2;
      // The direction is part of the end condition: where two pixels touch diagonally, a loop
      // passes the same vertex twice with different headings.
      const int sx = vx, sy = vy, sd = d;
      const int label = below ? label_at(x, y) : label_at(x, y - 1);
      ring.clear();
      long long twice_area = 0;
      int px = vx, py = vy;
      do {
        if (d == 0) walked[static_cast<size_t>(vy) * static_cast<size_t>(w) + static_cast<size_t>(vx)] = 1;
        // Walking west, the edge lies to the left of the current vertex, so its index is vx - 1.
        // Marking happens before the step, while vx still names the edge's start.
        if (d == 2) walked[static_cast<size_t>(vy) * static_cast<size_t>(w) + static_cast<size_t>(vx - 1)] = 1;
        vx += kDx[d];
        vy += kDy[d];
        bool ahead_left, ahead_right;
        // Looks at the two pixels in front of the new vertex, one on each side of the heading. The
        // four pixels around it are (vx - 1 or vx, vy - 1 or vy).
        switch (d) {
          case 0:
            ahead_left = fg(vx, vy - 1);
            ahead_right = fg(vx, vy);
            break;
          case 1:
            ahead_left = fg(vx, vy);
            ahead_right = fg(vx - 1, vy);
            break;
          case 2:
            ahead_left = fg(vx - 1, vy);
            ahead_right = fg(vx - 1, vy - 1);
            break;
          default:
            ahead_left = fg(vx - 1, vy - 1);
            ahead_right = fg(vx, vy - 1);
            break;
        }
        // Left is tried first, which joins diagonal neighbours into one loop. Heading east (0), an
        // object pixel ahead on the left turns north (3), one just on the right goes straight on,
        // and none turns south (1).
        const int nd = ahead_left ? (d + 3) & 3 : ahead_right ? d : (d + 1) & 3;
        // Corners alone are stored; straight runs add no points.
        if (nd != d) {
          ring.emplace_back(vx + origin.x, vy + origin.y);
          twice_area += static_cast<long long>(px) * vy - static_cast<long long>(vx) * py;
          px = vx;
          py = vy;
        }
        d = nd;
      } while (!(vx == sx && vy == sy && d == sd));
      // Walking with the object on the right makes outer loops clockwise on the screen and holes
      // the opposite, so the sign tells them apart. A lone pixel at (0,0) sums to 2.
      const bool outer = twice_area > 0;
      if (outer) {
        if (polygon_of.size() <= static_cast<size_t>(label)) polygon_of.resize(static_cast<size_t>(label) + 1, -1);
        polygon_of[static_cast<size_t>(label)] = static_cast<int>(out.size());
        out.emplace_back();
        out.back().outer = ring;
      } else if (!external_only) {
        // The lookup relies on scan order: the top edge of a component lies above the top of its
        // holes, so its outer ring has already been entered for this label.
        out[static_cast<size_t>(polygon_of[static_cast<size_t>(label)])].inners.push_back(ring);
      }
    }
  }
  region = std::move(out);
}

}  // namespace detail

// With external_only, holes are dropped, but a separate component lying inside a hole still
// becomes a polygon of its own.
void find_contours(const Mat& image, meridex::geometry::MultiPolygon2i& regions, bool external_only) {
  detail::trace_region(image, regions, Point(), external_only);
}

void morphology(const meridex::geometry::MultiPolygon2i& src, meridex::geometry::MultiPolygon2i& res,
                MorphologyTypes op, const Size& ksize, MorphShapes shape) {
  const char* func = "ovix::morphology";
  if (op != kMorphologyErode && op != kMorphologyDilate && op != kMorphologyOpen && op != kMorphologyClose)
    detail::throw_arguments_error("regions take erosion, dilation, opening or closing", func);
  if (shape != kMorphologyRect && shape != kMorphologyCircle)
    detail::throw_arguments_error("regions take a rectangular or circular element", func);
  // Odd sides give the element a centre pixel.
  if (ksize.width <= 0 || ksize.height <= 0 || ksize.width % 2 == 0 || ksize.height % 2 == 0)
    detail::throw_arguments_error("ksize must be positive and odd", func);
  if (ksize.width > 8191 || ksize.height > 8191) detail::throw_arguments_error("ksize is too large", func);
  const RunSet element = RunSet::structuring_element(shape, ksize);
  // The result is assigned once src has been fully read, so src and res may be the same object.
  res = RunSet::from_polygons(src).morphology(op, element).trace();
}

}  // namespace ovix
