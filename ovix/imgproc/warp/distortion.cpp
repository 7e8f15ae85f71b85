// Random distortion grids and the piecewise-affine mapping they define.  A lattice of
// (n + 1) x (n + 1) nodes and its displaced copy split every cell into two triangles along the
// top-left to bottom-right diagonal; each source triangle maps affinely onto its displaced twin.
// distort_points evaluates that mapping forwards; image_distortion scans the displaced triangles
// row by row and hands the inverse positions to the sampling engine.

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "core/detail/errors.h"
#include "engine/sampler/sampler.h"
#include "ovix/imgproc/warp.h"

namespace ovix {
namespace {

using GPoint = meridex::geometry::Point2f;

constexpr double kMaxJitterPerMagnitude = 0.12;  // cells per unit of magnitude: 2 stays below 1/4

// The lattice behind a pair of point sets: node (i, j) at index j * n + i.
struct Mesh {
  int n = 0;                  // nodes per side
  std::vector<double> xs;     // source column positions, increasing
  std::vector<double> ys;     // source row positions, increasing
  const std::vector<GPoint>* to = nullptr;

  const GPoint& node(int i, int j) const { return (*to)[static_cast<size_t>(j) * n + i]; }
};

double cross(double ax, double ay, double bx, double by, double cx, double cy) {
  return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

// The two triangles of cell (i, j) as node offsets: (a, b, d) and (a, d, c), a the top-left corner.
constexpr int kTri[2][3][2] = {{{0, 0}, {1, 0}, {1, 1}}, {{0, 0}, {1, 1}, {0, 1}}};

bool build_mesh(const meridex::geometry::MultiPoint2f& src_pts, const meridex::geometry::MultiPoint2f& dst_pts,
                int type, Mesh& mesh) {
  if (type != kDistortionGrid && type != kDistortionStretch) return false;
  const size_t count = src_pts.size();
  const int n = static_cast<int>(std::lround(std::sqrt(static_cast<double>(count))));
  if (n < 2 || static_cast<size_t>(n) * n != count || dst_pts.size() != count) return false;
  mesh.n = n;
  mesh.xs.resize(static_cast<size_t>(n));
  mesh.ys.resize(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    mesh.xs[static_cast<size_t>(i)] = src_pts[static_cast<size_t>(i)].x;
    mesh.ys[static_cast<size_t>(i)] = src_pts[static_cast<size_t>(i) * n].y;
  }
  for (int i = 0; i + 1 < n; ++i) {
    if (!(mesh.xs[size_t(i)] < mesh.xs[size_t(i) + 1]) || !(mesh.ys[size_t(i)] < mesh.ys[size_t(i) + 1])) return false;
  }
  // Every source node on its lattice column and row, within float rounding of the span.
  const double tol = 1e-5 * (mesh.xs.back() - mesh.xs.front() + mesh.ys.back() - mesh.ys.front());
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      const GPoint& p = src_pts[static_cast<size_t>(j) * n + i];
      if (!(std::abs(p.x - mesh.xs[size_t(i)]) <= tol && std::abs(p.y - mesh.ys[size_t(j)]) <= tol)) return false;
      const GPoint& q = dst_pts[static_cast<size_t>(j) * n + i];
      if (!std::isfinite(q.x) || !std::isfinite(q.y)) return false;
    }
  }
  mesh.to = &dst_pts;
  // No displaced triangle may fold over (the source ones all turn the same way, positively).
  for (int j = 0; j + 1 < n; ++j) {
    for (int i = 0; i + 1 < n; ++i) {
      for (const auto& t : kTri) {
        const GPoint &a = mesh.node(i + t[0][0], j + t[0][1]), &b = mesh.node(i + t[1][0], j + t[1][1]),
                     &c = mesh.node(i + t[2][0], j + t[2][1]);
        if (!(cross(a.x, a.y, b.x, b.y, c.x, c.y) > 0)) return false;
      }
    }
  }
  return true;
}

// The cell index k with v in [p[k], p[k + 1]), clamped to the lattice.
int cell_of(const std::vector<double>& p, double v) {
  const auto it = std::upper_bound(p.begin(), p.end(), v);
  const int k = static_cast<int>(it - p.begin()) - 1;
  return std::clamp(k, 0, static_cast<int>(p.size()) - 2);
}

GPoint map_point(const Mesh& mesh, double x, double y) {
  const int i = cell_of(mesh.xs, x), j = cell_of(mesh.ys, y);
  const double fx = (x - mesh.xs[size_t(i)]) / (mesh.xs[size_t(i) + 1] - mesh.xs[size_t(i)]);
  const double fy = (y - mesh.ys[size_t(j)]) / (mesh.ys[size_t(j) + 1] - mesh.ys[size_t(j)]);
  const GPoint &a = mesh.node(i, j), &b = mesh.node(i + 1, j), &c = mesh.node(i, j + 1), &d = mesh.node(i + 1, j + 1);
  double wa, wb, wc, wd;
  if (fx >= fy) {  // triangle (a, b, d)
    wa = 1 - fx, wb = fx - fy, wc = 0, wd = fy;
  } else {  // triangle (a, d, c)
    wa = 1 - fy, wb = 0, wc = fy - fx, wd = fx;
  }
  return GPoint(static_cast<float>(wa * a.x + wb * b.x + wc * c.x + wd * d.x),
                static_cast<float>(wa * a.y + wb * b.y + wc * c.y + wd * d.y));
}

// A displaced triangle with the affine map from its points back to the source lattice.
struct BackTriangle {
  double px[3], py[3];  // displaced corners
  double m[6];          // source = (m0 x + m1 y + m2, m3 x + m4 y + m5)
  double ymin, ymax;
};

BackTriangle back_triangle(const Mesh& mesh, int i, int j, const int (&t)[3][2]) {
  BackTriangle r;
  double sx[3], sy[3];
  for (int k = 0; k < 3; ++k) {
    const GPoint& p = mesh.node(i + t[k][0], j + t[k][1]);
    r.px[k] = p.x;
    r.py[k] = p.y;
    sx[k] = mesh.xs[size_t(i + t[k][0])];
    sy[k] = mesh.ys[size_t(j + t[k][1])];
  }
  // Solve [s1 - s0, s2 - s0] = L [p1 - p0, p2 - p0].
  const double a = r.px[1] - r.px[0], b = r.px[2] - r.px[0], c = r.py[1] - r.py[0], d = r.py[2] - r.py[0];
  const double det = a * d - b * c;
  const double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
  const double ux = sx[1] - sx[0], vx = sx[2] - sx[0], uy = sy[1] - sy[0], vy = sy[2] - sy[0];
  r.m[0] = ux * ia + vx * ic;
  r.m[1] = ux * ib + vx * id;
  r.m[3] = uy * ia + vy * ic;
  r.m[4] = uy * ib + vy * id;
  r.m[2] = sx[0] - r.m[0] * r.px[0] - r.m[1] * r.py[0];
  r.m[5] = sy[0] - r.m[3] * r.px[0] - r.m[4] * r.py[0];
  r.ymin = std::min({r.py[0], r.py[1], r.py[2]});
  r.ymax = std::max({r.py[0], r.py[1], r.py[2]});
  return r;
}

// The x range [lo, hi] where row y crosses the triangle; false when it misses it.
bool row_span(const BackTriangle& t, double y, double& lo, double& hi) {
  lo = std::numeric_limits<double>::infinity();
  hi = -lo;
  for (int k = 0; k < 3; ++k) {
    const double x0 = t.px[k], y0 = t.py[k], x1 = t.px[(k + 1) % 3], y1 = t.py[(k + 1) % 3];
    if (y < std::min(y0, y1) || y > std::max(y0, y1)) continue;
    if (y0 == y1) {
      lo = std::min({lo, x0, x1});
      hi = std::max({hi, x0, x1});
    } else {
      const double x = x0 + (x1 - x0) * (y - y0) / (y1 - y0);
      lo = std::min(lo, x);
      hi = std::max(hi, x);
    }
  }
  return lo <= hi;
}

}  // namespace

bool get_distortion_grids(const Size& img_size, meridex::geometry::MultiPoint2f& src_pts,
                          meridex::geometry::MultiPoint2f& dst_pts, float dist_magnitude, unsigned int rand_seed,
                          int grid_count, DistortionTypes type) {
  if (type != kDistortionGrid && type != kDistortionStretch) return false;
  if (grid_count < 1 || img_size.width < 1 || img_size.height < 1 || std::isnan(dist_magnitude)) return false;
  const double cell_w = (img_size.width - 1.0) / grid_count, cell_h = (img_size.height - 1.0) / grid_count;
  if (cell_w < 2 || cell_h < 2) return false;
  double magnitude = dist_magnitude < 0 ? std::min(2.0, 5.0 / grid_count) : std::min(2.0, double(dist_magnitude));
  const double jx = kMaxJitterPerMagnitude * magnitude * cell_w, jy = kMaxJitterPerMagnitude * magnitude * cell_h;
  // mt19937's sequence is fixed by the standard, so a seed gives the same grid everywhere.
  std::mt19937 rng(rand_seed);
  const auto jitter = [&](double amount) { return amount * (2.0 * (rng() / 4294967296.0) - 1.0); };
  const int n = grid_count + 1;
  std::vector<double> col_shift(static_cast<size_t>(n), 0.0), row_shift(static_cast<size_t>(n), 0.0);
  if (type == kDistortionStretch) {
    for (int i = 1; i + 1 < n; ++i) col_shift[size_t(i)] = jitter(jx);
    for (int j = 1; j + 1 < n; ++j) row_shift[size_t(j)] = jitter(jy);
  }
  src_pts.clear();
  dst_pts.clear();
  src_pts.reserve(static_cast<size_t>(n) * n);
  dst_pts.reserve(static_cast<size_t>(n) * n);
  for (int j = 0; j < n; ++j) {
    const bool inner_row = j > 0 && j + 1 < n;
    for (int i = 0; i < n; ++i) {
      const bool inner_col = i > 0 && i + 1 < n;
      const double x = cell_w * i, y = cell_h * j;
      double dx = col_shift[size_t(i)], dy = row_shift[size_t(j)];
      if (type == kDistortionGrid) {
        // Nodes on an edge slide along it, so the displaced lattice still covers the image.
        dx = inner_col ? jitter(jx) : 0.0;
        dy = inner_row ? jitter(jy) : 0.0;
      }
      src_pts.emplace_back(static_cast<float>(x), static_cast<float>(y));
      dst_pts.emplace_back(static_cast<float>(x + dx), static_cast<float>(y + dy));
    }
  }
  return true;
}

bool distort_points(const std::vector<GPoint>& in, std::vector<GPoint>& out,
                    const meridex::geometry::MultiPoint2f& src_pts, const meridex::geometry::MultiPoint2f& dst_pts,
                    DistortionTypes type) {
  Mesh mesh;
  if (!build_mesh(src_pts, dst_pts, type, mesh)) return false;
  std::vector<GPoint> mapped;
  mapped.reserve(in.size());
  for (const GPoint& p : in) mapped.push_back(map_point(mesh, p.x, p.y));
  out = std::move(mapped);
  return true;
}

bool image_distortion(const Mat& src_in, Mat& dst, const meridex::geometry::MultiPoint2f& src_pts,
                      const meridex::geometry::MultiPoint2f& dst_pts, DistortionTypes type) {
  static const char* const func = "ovix::image_distortion";
  if (src_in.empty() || src_in.dims > 2 ||
      (src_in.type() != OV_8UC1 && src_in.type() != OV_8UC3 && src_in.type() != OV_16UC1)) {
    detail::throw_arguments_error("the source must be an 8UC1, 8UC3 or 16UC1 image", func);
  }
  Mesh mesh;
  if (!build_mesh(src_pts, dst_pts, type, mesh)) return false;
  const int n = mesh.n;
  // The displaced triangles by lattice row, with the y range each row of them covers.
  std::vector<BackTriangle> tris;
  std::vector<double> band_lo(static_cast<size_t>(n - 1)), band_hi(static_cast<size_t>(n - 1));
  tris.reserve(static_cast<size_t>(n - 1) * (n - 1) * 2);
  for (int j = 0; j + 1 < n; ++j) {
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (int i = 0; i + 1 < n; ++i) {
      for (const auto& t : kTri) {
        tris.push_back(back_triangle(mesh, i, j, t));
        lo = std::min(lo, tris.back().ymin);
        hi = std::max(hi, tris.back().ymax);
      }
    }
    band_lo[size_t(j)] = lo;
    band_hi[size_t(j)] = hi;
  }
  const Mat src = detail::source_apart_from(src_in, dst);
  dst.create(src.rows, src.cols, src.type());
  const size_t per_row = static_cast<size_t>(n - 1) * 2;
  constexpr double kEdge = 1e-9;  // a pixel centre on a shared edge belongs to both triangles
  auto coords = [&](int y, int cols, double* xs, double* ys) {
    std::fill(xs, xs + cols, std::numeric_limits<double>::quiet_NaN());
    std::fill(ys, ys + cols, std::numeric_limits<double>::quiet_NaN());
    for (int j = 0; j + 1 < n; ++j) {
      if (y < band_lo[size_t(j)] - kEdge || y > band_hi[size_t(j)] + kEdge) continue;
      for (size_t k = 0; k < per_row; ++k) {
        const BackTriangle& t = tris[size_t(j) * per_row + k];
        double lo, hi;
        if (y < t.ymin - kEdge || y > t.ymax + kEdge || !row_span(t, std::clamp(double(y), t.ymin, t.ymax), lo, hi)) {
          continue;
        }
        const int x0 = static_cast<int>(std::ceil(std::max(lo - kEdge, 0.0)));
        const int x1 = static_cast<int>(std::floor(std::min(hi + kEdge, cols - 1.0)));
        for (int x = x0; x <= x1; ++x) {
          xs[x] = t.m[0] * x + t.m[1] * y + t.m[2];
          ys[x] = t.m[3] * x + t.m[4] * y + t.m[5];
        }
      }
    }
  };
  detail::sample_rows(src, dst, kInterLinear, kBorderConstant, Scalar(), detail::CoordRowFn(coords), func);
  return true;
}

}  // namespace ovix
