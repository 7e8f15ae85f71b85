// Regions along pixel edges: masks traced into polygons with holes, polygons filled back into
// masks, the region form of find_contours and the region form of morphology.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/detail/errors.h"
#include "imgproc/contours/detail/regions.h"
#include "meridex/geometry/sequences.h"
#include "ovix/imgproc/contours.h"
#include "ovix/imgproc/morphology.h"

namespace ovix {
namespace detail {

namespace mg = meridex::geometry;

Mat rasterise_region(const mg::MultiPolygon2i& region, int rows, int cols, Point origin) {
  Mat mask(rows, cols, OV_8UC1, Scalar(0, 0, 0, 0));
  if (rows <= 0 || cols <= 0) return mask;
  std::vector<std::vector<double> > xs(static_cast<size_t>(rows));
  auto add_ring = [&](const std::vector<mg::Point2i>& ring) {
    const size_t n = ring.size();
    for (size_t k = 0; k < n; ++k) {
      const mg::Point2i& p = ring[k];
      const mg::Point2i& q = ring[k + 1 == n ? 0 : k + 1];
      if (p.y == q.y) continue;
      // Rows whose centre line y + 0.5 lies in [min y, max y) of the edge, in mask rows.
      const double py = static_cast<double>(p.y) - origin.y, qy = static_cast<double>(q.y) - origin.y;
      const double lo = std::min(py, qy), hi = std::max(py, qy);
      const long first = std::max<long>(0, static_cast<long>(std::ceil(lo - 0.5)));
      const long last = std::min<long>(rows, static_cast<long>(std::ceil(hi - 0.5)));
      const double px = static_cast<double>(p.x) - origin.x;
      const double slope = (static_cast<double>(q.x) - p.x) / (qy - py);
      for (long y = first; y < last; ++y) xs[static_cast<size_t>(y)].push_back(px + (y + 0.5 - py) * slope);
    }
  };
  for (const mg::Polygon2i& polygon : region) {
    add_ring(polygon.outer);
    for (const mg::Ring2i& inner : polygon.inners) add_ring(inner);
  }
  for (int y = 0; y < rows; ++y) {
    std::vector<double>& row = xs[static_cast<size_t>(y)];
    std::sort(row.begin(), row.end());
    unsigned char* d = mask.ptr(y);
    for (size_t k = 0; k + 1 < row.size(); k += 2) {
      // Pixels whose centre x + 0.5 lies in [row[k], row[k + 1]).
      const double a = std::max(0.0, std::ceil(row[k] - 0.5));
      const double b = std::min(static_cast<double>(cols), std::ceil(row[k + 1] - 0.5));
      if (a < b) std::memset(d + static_cast<size_t>(a), 255, static_cast<size_t>(b - a));
    }
  }
  return mask;
}

void trace_region(const Mat& mask, mg::MultiPolygon2i& region, Point origin, bool external_only) {
  const char* func = "ovix::find_contours";
  if (mask.type() != OV_8UC1 || mask.dims > 2) throw_arguments_error("the image must be 8UC1", func);
  mg::MultiPolygon2i out;
  const int w = mask.cols, h = mask.rows;
  if (w == 0 || h == 0) {
    region = out;
    return;
  }
  Mat labels;
  connected_components(mask, labels, 8, OV_32S);
  auto fg = [&](int x, int y) -> bool { return x >= 0 && y >= 0 && x < w && y < h && mask.ptr(y)[x] != 0; };
  auto label_at = [&](int x, int y) { return reinterpret_cast<const int*>(labels.ptr(y))[x]; };
  // Horizontal edges (x, y)-(x + 1, y) already walked.
  std::vector<unsigned char> walked(static_cast<size_t>(w) * static_cast<size_t>(h + 1), 0);
  std::vector<int> polygon_of;  // label -> polygon index
  // Directions clockwise on the screen: east, south, west, north.
  static const int kDx[4] = {1, 0, -1, 0};
  static const int kDy[4] = {0, 1, 0, -1};
  mg::Ring2i ring;
  for (int y = 0; y <= h; ++y) {
    for (int x = 0; x < w; ++x) {
      const bool below = fg(x, y), above = fg(x, y - 1);
      if (below == above || walked[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)]) continue;
      // The object lies on the right of the walk.
      int vx = below ? x : x + 1, vy = y, d = below ? 0 : 2;
      const int sx = vx, sy = vy, sd = d;
      const int label = below ? label_at(x, y) : label_at(x, y - 1);
      ring.clear();
      long long twice_area = 0;
      int px = vx, py = vy;
      do {
        if (d == 0) walked[static_cast<size_t>(vy) * static_cast<size_t>(w) + static_cast<size_t>(vx)] = 1;
        if (d == 2) walked[static_cast<size_t>(vy) * static_cast<size_t>(w) + static_cast<size_t>(vx - 1)] = 1;
        vx += kDx[d];
        vy += kDy[d];
        bool ahead_left, ahead_right;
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
        const int nd = ahead_left ? (d + 3) & 3 : ahead_right ? d : (d + 1) & 3;
        if (nd != d) {
          ring.emplace_back(vx + origin.x, vy + origin.y);
          twice_area += static_cast<long long>(px) * vy - static_cast<long long>(vx) * py;
          px = vx;
          py = vy;
        }
        d = nd;
      } while (!(vx == sx && vy == sy && d == sd));
      const bool outer = twice_area > 0;
      if (outer) {
        if (polygon_of.size() <= static_cast<size_t>(label)) polygon_of.resize(static_cast<size_t>(label) + 1, -1);
        polygon_of[static_cast<size_t>(label)] = static_cast<int>(out.size());
        out.emplace_back();
        out.back().outer = ring;
      } else if (!external_only) {
        out[static_cast<size_t>(polygon_of[static_cast<size_t>(label)])].inners.push_back(ring);
      }
    }
  }
  region = std::move(out);
}

}  // namespace detail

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
  if (ksize.width <= 0 || ksize.height <= 0 || ksize.width % 2 == 0 || ksize.height % 2 == 0)
    detail::throw_arguments_error("ksize must be positive and odd", func);
  if (ksize.width > 8191 || ksize.height > 8191) detail::throw_arguments_error("ksize is too large", func);
  long long x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool any = false;
  auto visit = [&](const std::vector<meridex::geometry::Point2i>& ring) {
    for (const auto& p : ring) {
      if (!any) {
        x0 = x1 = p.x;
        y0 = y1 = p.y;
        any = true;
      }
      x0 = std::min<long long>(x0, p.x);
      x1 = std::max<long long>(x1, p.x);
      y0 = std::min<long long>(y0, p.y);
      y1 = std::max<long long>(y1, p.y);
    }
  };
  for (const auto& polygon : src) {
    visit(polygon.outer);
    for (const auto& inner : polygon.inners) visit(inner);
  }
  if (!any) {
    res.clear();
    return;
  }
  // A canvas wide enough that a dilation never reaches its edge; outside it is background.
  const long long mx = ksize.width, my = ksize.height;
  const long long cols = x1 - x0 + 2 * mx, rows = y1 - y0 + 2 * my;
  if (cols > 65536 || rows > 65536 || cols * rows > (1LL << 30))
    detail::throw_arguments_error("the regions span too many pixels", func);
  const Point origin(static_cast<int>(x0 - mx), static_cast<int>(y0 - my));
  const Mat mask = detail::rasterise_region(src, static_cast<int>(rows), static_cast<int>(cols), origin);
  const Mat kernel = get_structuring_element(shape, ksize);
  Mat out;
  morphology(mask, out, op, kernel, Point(-1, -1), 1, kBorderConstant, Scalar(0, 0, 0, 0));
  detail::trace_region(out, res, origin);
}

}  // namespace ovix
