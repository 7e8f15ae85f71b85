// Board feature detection.  Chessboards: saddle points of the smoothed image, a grid grown from
// the most central one, gradient-based sub-pixel refinement.  Circle grids: round marks by Otsu
// threshold and connected components, ordered on the same grid.

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <queue>
#include <utility>
#include <vector>

#include "calib/detail/board_detection.h"
#include "ovix/core/mat.h"
#include "ovix/imgproc/contours.h"
#include "ovix/imgproc/filter.h"
#include "ovix/imgproc/imgproc.h"
#include "ovix/imgproc/threshold.h"
#include "engine/sampler/sampler.h"

namespace ovix {
namespace calib {
namespace detail {

namespace {

template <typename T>
const T* row(const Mat& m, int y) {
  return reinterpret_cast<const T*>(m.ptr(y));
}

struct Candidate {
  float x, y, response;
  // The darkest and lightest values on the ring around a chessboard corner: their difference
  // and their mean.
  float contrast = 0.0f, mid = 0.0f;
};

// Whether the step from one candidate to another is a side of the lattice (not a diagonal, nor
// a longer step); none for lattices that cannot tell.
using SideTest = std::function<bool(const Candidate&, const Candidate&)>;

}  // namespace

Mat grey_float(const Mat& img) {
  if (img.empty() || img.dims != 2 || img.channels() > 4) return Mat();
  const int depth = img.depth(), cn = img.channels();
  if (depth != OV_8U && depth != OV_16U && depth != OV_32F) return Mat();
  Mat out(img.rows, img.cols, OV_32FC1);
  for (int y = 0; y < img.rows; ++y) {
    float* dst = reinterpret_cast<float*>(out.ptr(y));
    for (int x = 0; x < img.cols; ++x) {
      float sum = 0.0f;
      for (int c = 0; c < cn; ++c) {
        const int k = x * cn + c;
        sum += depth == OV_8U ? row<uint8_t>(img, y)[k] : depth == OV_16U ? row<uint16_t>(img, y)[k] : row<float>(img, y)[k];
      }
      dst[x] = std::isfinite(sum) ? sum / static_cast<float>(cn) : 0.0f;
    }
  }
  return out;
}

namespace {

// A chessboard corner shows two dark and two bright sectors around it: exactly four sign changes
// of the intensity on a ring, with enough contrast.  Edge points and board-border corners fail.
bool is_saddle(const Mat& smooth, float x, float y, float radius, float& contrast, float& middle) {
  constexpr int kSamples = 32;
  std::array<float, kSamples> ring;
  float lo = INFINITY, hi = -INFINITY;
  for (int k = 0; k < kSamples; ++k) {
    const double a = 2.0 * M_PI * k / kSamples;
    const int sx = static_cast<int>(std::lround(x + radius * std::cos(a)));
    const int sy = static_cast<int>(std::lround(y + radius * std::sin(a)));
    if (sx < 0 || sy < 0 || sx >= smooth.cols || sy >= smooth.rows) return false;
    ring[k] = row<float>(smooth, sy)[sx];
    lo = std::min(lo, ring[k]), hi = std::max(hi, ring[k]);
  }
  if (hi - lo <= 0.0f) return false;
  contrast = hi - lo;
  const float mid = 0.5f * (lo + hi);
  middle = mid;
  int changes = 0;
  for (int k = 0; k < kSamples; ++k) changes += (ring[k] > mid) != (ring[(k + 1) % kSamples] > mid);
  return changes == 4;
}

// Moves a saddle found at a whole pixel onto the critical point of the smoothed surface by a few
// Newton steps (a blurred corner of two edges is a critical point whatever angle they meet at);
// the pixel stays where the steps leave its neighbourhood.
void refine_saddle(const Mat& smooth, float& x0, float& y0) {
  double x = x0, y = y0;
  const auto f = [&smooth](double u, double v) { return ovix::detail::sample_linear_at(smooth, u, v); };
  for (int iteration = 0; iteration < 3; ++iteration) {
    const double c = f(x, y), l = f(x - 1, y), r = f(x + 1, y), u = f(x, y - 1), d = f(x, y + 1);
    const double gx = 0.5 * (r - l), gy = 0.5 * (d - u), fxx = l - 2 * c + r, fyy = u - 2 * c + d;
    const double fxy = 0.25 * (f(x + 1, y + 1) - f(x + 1, y - 1) - f(x - 1, y + 1) + f(x - 1, y - 1));
    const double det = fxx * fyy - fxy * fxy;
    if (!(det < 0)) return;
    const double dx = -(fyy * gx - fxy * gy) / det, dy = -(fxx * gy - fxy * gx) / det;
    if (!(std::hypot(x + dx - x0, y + dy - y0) < 1.0)) return;
    x += dx, y += dy;
    if (std::hypot(dx, dy) < 0.01) break;
  }
  x0 = static_cast<float>(x), y0 = static_cast<float>(y);
}

std::vector<Candidate> saddle_candidates(const Mat& smooth, float ring_radius) {
  const int rows = smooth.rows, cols = smooth.cols;
  // Saddle strength: the negative Hessian determinant, positive only where the surface curves
  // up along one axis and down along the other.
  std::vector<float> response(static_cast<size_t>(rows) * cols, 0.0f);
  float best = 0.0f;
  for (int y = 1; y + 1 < rows; ++y) {
    const float* up = row<float>(smooth, y - 1);
    const float* mid = row<float>(smooth, y);
    const float* down = row<float>(smooth, y + 1);
    for (int x = 1; x + 1 < cols; ++x) {
      const float ixx = mid[x - 1] - 2.0f * mid[x] + mid[x + 1];
      const float iyy = up[x] - 2.0f * mid[x] + down[x];
      const float ixy = 0.25f * (down[x + 1] - down[x - 1] - up[x + 1] + up[x - 1]);
      const float s = ixy * ixy - ixx * iyy;
      response[static_cast<size_t>(y) * cols + x] = s;
      best = std::max(best, s);
    }
  }
  std::vector<Candidate> out;
  if (best <= 0.0f) return out;
  const float threshold = 0.05f * best;
  const int nms = 3;
  for (int y = nms; y + nms < rows; ++y)
    for (int x = nms; x + nms < cols; ++x) {
      const float s = response[static_cast<size_t>(y) * cols + x];
      if (s < threshold) continue;
      bool peak = true;
      for (int dy = -nms; dy <= nms && peak; ++dy)
        for (int dx = -nms; dx <= nms; ++dx) {
          const float t = response[static_cast<size_t>(y + dy) * cols + x + dx];
          if (t > s || (t == s && (dy < 0 || (dy == 0 && dx < 0)))) {
            peak = false;
            break;
          }
        }
      float contrast = 0.0f, middle = 0.0f;
      if (peak && is_saddle(smooth, static_cast<float>(x), static_cast<float>(y), ring_radius, contrast, middle)) {
        float cx = static_cast<float>(x), cy = static_cast<float>(y);
        refine_saddle(smooth, cx, cy);
        out.push_back({cx, cy, s, contrast, middle});
      }
    }
  return out;
}

// A chessboard's side runs along the edge between a dark and a light square: the points on
// either side of it differ by the board's contrast, with the same sign all along, and the points
// on it lie halfway between.  A diagonal's points on either side match (the half turn about its
// midpoint, the centre of a square, keeps the colours), the two halves of a double step differ
// with opposite signs, and a knight's move crosses squares: its points a quarter of the way are
// inside one.
bool chessboard_side(const Mat& smooth, const Candidate& p, const Candidate& q) {
  const double vx = q.x - p.x, vy = q.y - p.y;
  const double contrast = std::min(p.contrast, q.contrast), mid = 0.5 * (p.mid + q.mid);
  double across = 0, off_edge = 0;
  for (const double t : {0.25, 0.5, 0.75}) {
    // Across the step by a quarter of its length at its middle, less nearer the corners (where
    // the squares of a slanted board narrow).
    const double reach = 0.5 * std::min(t, 1.0 - t), nx = -reach * vy, ny = reach * vx;
    const double mx = p.x + t * vx, my = p.y + t * vy;
    const double a = ovix::detail::sample_linear_at(smooth, mx + nx, my + ny);
    const double b = ovix::detail::sample_linear_at(smooth, mx - nx, my - ny);
    const double on = ovix::detail::sample_linear_at(smooth, mx, my);
    if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(on)) return false;
    across += a - b;
    if (t != 0.5) off_edge += std::fabs(on - mid);
  }
  return std::fabs(across) / 3.0 > 0.5 * contrast && off_edge / 2.0 < 0.25 * contrast;
}

struct Cell {
  int candidate;
  double ax, ay;  // step to the next corner along +i
  double bx, by;  // along +j
};

// Grows a lattice over the candidates from the one nearest their centroid; each corner's
// neighbours are searched where its own steps predict them, which follows perspective and lens
// distortion.  With a side test every step is a side: on a board seen at a slant the nearest
// corner may be a diagonal one, and steps along diagonals skew the lattice.  Answers the cells by
// lattice coordinates; growth stops past limit cells (that lattice is not the board sought),
// which bounds the work on finely textured images.
std::map<std::pair<int, int>, Cell> grow_grid(const std::vector<Candidate>& cands, size_t limit,
                                              const SideTest& side) {
  std::map<std::pair<int, int>, Cell> grid;
  const size_t n = cands.size();
  if (n < 5) return grid;
  double mx = 0, my = 0;
  for (const Candidate& c : cands) mx += c.x, my += c.y;
  mx /= n, my /= n;
  size_t seed = 0;
  double seed_d = INFINITY;
  for (size_t i = 0; i < n; ++i) {
    const double d = std::hypot(cands[i].x - mx, cands[i].y - my);
    if (d < seed_d) seed_d = d, seed = i;
  }
  const auto is_side = [&](size_t from, size_t to) { return !side || side(cands[from], cands[to]); };
  // The two lattice axes: the seed's nearest neighbour along a side and the nearest one off that
  // line.  A slanted board's sides may meet at a wide angle; without a side test the second axis
  // must be near a right angle to the first, which keeps diagonals out.
  std::vector<std::pair<double, size_t>> by_dist;
  for (size_t i = 0; i < n; ++i)
    if (i != seed) by_dist.push_back({std::hypot(cands[i].x - cands[seed].x, cands[i].y - cands[seed].y), i});
  std::sort(by_dist.begin(), by_dist.end());
  // Sides are among the seed's nearest few candidates even at a steep slant.
  const size_t near = std::min<size_t>(by_dist.size(), side ? 16 : by_dist.size());
  size_t first = near;
  for (size_t k = 0; k < near && first == near; ++k)
    if (by_dist[k].first > 0 && is_side(seed, by_dist[k].second)) first = k;
  if (first == near) return grid;
  const double ax = cands[by_dist[first].second].x - cands[seed].x, ay = cands[by_dist[first].second].y - cands[seed].y;
  const double max_cos = side ? 0.9 : 0.5;
  double bx = 0, by = 0;
  bool found_b = false;
  for (size_t k = first + 1; k < near && !found_b; ++k) {
    const double vx = cands[by_dist[k].second].x - cands[seed].x, vy = cands[by_dist[k].second].y - cands[seed].y;
    if (std::fabs(ax * vx + ay * vy) < max_cos * std::hypot(ax, ay) * std::hypot(vx, vy) && is_side(seed, by_dist[k].second))
      bx = vx, by = vy, found_b = true;
  }
  if (!found_b) return grid;

  std::vector<char> used(n, 0);
  grid[{0, 0}] = {static_cast<int>(seed), ax, ay, bx, by};
  used[seed] = 1;
  std::queue<std::pair<int, int>> todo;
  todo.push({0, 0});
  constexpr int kDi[4] = {1, -1, 0, 0}, kDj[4] = {0, 0, 1, -1};
  std::vector<std::pair<double, int>> near_prediction;
  while (!todo.empty() && grid.size() <= limit) {
    const auto at = todo.front();
    todo.pop();
    const Cell cell = grid[at];
    const Candidate& p = cands[cell.candidate];
    for (int d = 0; d < 4; ++d) {
      const std::pair<int, int> next{at.first + kDi[d], at.second + kDj[d]};
      if (grid.count(next)) continue;
      const double sx = kDi[d] * cell.ax + kDj[d] * cell.bx, sy = kDi[d] * cell.ay + kDj[d] * cell.by;
      const double px = p.x + sx, py = p.y + sy, tol = 0.3 * std::hypot(sx, sy);
      near_prediction.clear();
      for (size_t i = 0; i < n; ++i) {
        if (used[i]) continue;
        const double dd = std::hypot(cands[i].x - px, cands[i].y - py);
        if (dd < tol) near_prediction.push_back({dd, static_cast<int>(i)});
      }
      std::sort(near_prediction.begin(), near_prediction.end());
      int best = -1;
      for (const auto& [dd, i] : near_prediction)
        if (is_side(static_cast<size_t>(cell.candidate), static_cast<size_t>(i))) {
          best = i;
          break;
        }
      if (best < 0) continue;
      Cell child = cell;
      child.candidate = best;
      const double vx = cands[best].x - p.x, vy = cands[best].y - p.y;
      if (kDi[d]) child.ax = kDi[d] * vx, child.ay = kDi[d] * vy;
      else child.bx = kDj[d] * vx, child.by = kDj[d] * vy;
      used[best] = 1;
      grid[next] = child;
      todo.push(next);
    }
  }
  return grid;
}

// The candidates of the board's width x height lattice in board order (row by row, board x to the
// right in the image, the board frame unmirrored); false unless they form exactly that lattice.
// order, when given, receives the candidate index of each point.
bool order_lattice(const std::vector<Candidate>& cands, int width, int height,
                   std::vector<meridex::geometry::Point2f>& pts, std::vector<int>* order = nullptr,
                   const SideTest& side = nullptr) {
  if (cands.size() < static_cast<size_t>(width) * height) return false;
  const auto grid = grow_grid(cands, static_cast<size_t>(width) * height, side);
  if (grid.size() != static_cast<size_t>(width) * height) return false;
  int i0 = INT32_MAX, i1 = INT32_MIN, j0 = INT32_MAX, j1 = INT32_MIN;
  double ax = 0, ay = 0, bx = 0, by = 0;
  for (const auto& [ij, cell] : grid) {
    i0 = std::min(i0, ij.first), i1 = std::max(i1, ij.first);
    j0 = std::min(j0, ij.second), j1 = std::max(j1, ij.second);
    ax += cell.ax, ay += cell.ay, bx += cell.bx, by += cell.by;
  }
  const int ni = i1 - i0 + 1, nj = j1 - j0 + 1;
  // Which lattice axis runs along the board's width: the one of the right count, and for a
  // square board the one nearer the image's x axis.
  bool i_is_width;
  if (ni == width && nj == height && ni != nj) i_is_width = true;
  else if (ni == height && nj == width && ni != nj) i_is_width = false;
  else if (ni == width && nj == height) i_is_width = std::fabs(ax) * std::hypot(bx, by) >= std::fabs(bx) * std::hypot(ax, ay);
  else return false;
  // Board x runs to the right in the image; board y follows so that the frame is not mirrored.
  double ux = i_is_width ? ax : bx, uy = i_is_width ? ay : by;
  double vx = i_is_width ? bx : ax, vy = i_is_width ? by : ay;
  const int sign_u = ux >= 0 ? 1 : -1;
  ux *= sign_u, uy *= sign_u;
  const int sign_v = ux * vy - uy * vx >= 0 ? 1 : -1;

  pts.assign(static_cast<size_t>(width) * height, meridex::geometry::Point2f());
  if (order) order->assign(pts.size(), -1);
  for (const auto& [ij, cell] : grid) {
    int u = i_is_width ? ij.first - i0 : ij.second - j0;
    int v = i_is_width ? ij.second - j0 : ij.first - i0;
    if (sign_u < 0) u = width - 1 - u;
    if (sign_v < 0) v = height - 1 - v;
    pts[static_cast<size_t>(v) * width + u] = {cands[cell.candidate].x, cands[cell.candidate].y};
    if (order) (*order)[static_cast<size_t>(v) * width + u] = cell.candidate;
  }
  return true;
}

}  // namespace

bool detect_chessboard(const Mat& img, int width, int height, std::vector<Vec2>& corners, double window_share) {
  if (width < 2 || height < 2 || static_cast<int64_t>(width) * height > (1 << 20)) return false;
  const Mat grey = grey_float(img);
  if (grey.empty() || grey.rows < 8 || grey.cols < 8) return false;
  Mat smooth;
  gaussian_blur(grey, smooth, Size(0, 0), 1.5);
  std::vector<meridex::geometry::Point2f> pts;
  const SideTest side = [&smooth](const Candidate& p, const Candidate& q) { return chessboard_side(smooth, p, q); };
  if (!order_lattice(saddle_candidates(smooth, 4.0f), width, height, pts, nullptr, side)) return false;
  // The closest two corners, along a side or a cell's diagonal (on a slanted board a diagonal
  // may be the shorter).
  double spacing = INFINITY, closest = INFINITY;
  const auto distance = [&pts, width](int u0, int v0, int u1, int v1) {
    const auto& p = pts[static_cast<size_t>(v0) * width + u0];
    const auto& q = pts[static_cast<size_t>(v1) * width + u1];
    return static_cast<double>(std::hypot(q.x - p.x, q.y - p.y));
  };
  for (int v = 0; v < height; ++v)
    for (int u = 0; u < width; ++u) {
      if (u + 1 < width) spacing = std::min(spacing, distance(u, v, u + 1, v));
      if (v + 1 < height) spacing = std::min(spacing, distance(u, v, u, v + 1));
      if (u + 1 < width && v + 1 < height)
        closest = std::min({closest, distance(u, v, u + 1, v + 1), distance(u + 1, v, u, v + 1)});
    }
  if (!(spacing >= 6.0)) return false;
  closest = std::min(closest, spacing);
  // Refinement window: a share of the closest corners' distance, so that it never reaches
  // another corner, and as large as that allows: the corners of a slanted board's narrow squares
  // are ill-conditioned along the narrow angle, and a few pixels of sharp edges (whose bilinear
  // samples shift with the pixel phase) tilt them.  For the same reason the refinement runs on the
  // image smoothed by a pixel.
  const int half = std::clamp(static_cast<int>(closest * window_share), 2, 12);
  Mat soft;
  gaussian_blur(grey, soft, Size(0, 0), 1.0);
  corner_sub_pix(soft, pts, Size(half, half), Size(-1, -1), TermCriteria(TermCriteria::kCount | TermCriteria::kEps, 40, 1e-3));
  corners.resize(pts.size());
  for (size_t k = 0; k < pts.size(); ++k) {
    if (!std::isfinite(pts[k].x) || !std::isfinite(pts[k].y)) return false;
    corners[k] = {pts[k].x, pts[k].y};
  }
  return true;
}

bool detect_circle_grid(const Mat& img, int width, int height, bool dark_marks, std::vector<Vec2>& centres,
                        std::vector<CircleMark>* marks) {
  if (width < 2 || height < 2 || static_cast<int64_t>(width) * height > (1 << 20)) return false;
  const Mat grey = grey_float(img);
  if (grey.empty() || grey.rows < 8 || grey.cols < 8) return false;
  Mat smooth;
  gaussian_blur(grey, smooth, Size(0, 0), 1.0);
  // Otsu's threshold on the smoothed image scaled to 8 bits separates marks from board.
  float lo = INFINITY, hi = -INFINITY;
  for (int y = 0; y < smooth.rows; ++y)
    for (int x = 0; x < smooth.cols; ++x) lo = std::min(lo, row<float>(smooth, y)[x]), hi = std::max(hi, row<float>(smooth, y)[x]);
  if (!(hi > lo)) return false;
  Mat grey8(smooth.rows, smooth.cols, OV_8UC1);
  for (int y = 0; y < smooth.rows; ++y)
    for (int x = 0; x < smooth.cols; ++x)
      grey8.ptr(y)[x] = static_cast<uint8_t>(std::lround(255.0f * (row<float>(smooth, y)[x] - lo) / (hi - lo)));
  Mat binary, labels, stats, centroids;
  threshold(grey8, binary, 0, 255, (dark_marks ? kThresholdBinaryInverse : kThresholdBinary) | kThresholdOtsu);
  const int count = connected_components_with_stats(binary, labels, stats, centroids, 8, OV_32S);
  // Round marks: filled boxes of about pi / 4, not too elongated, clear of the image border.  A
  // ring (a mark with a core of the board's colour, asked for with marks) fills less of its box.
  std::vector<Candidate> cands;
  std::vector<CircleMark> cand_marks;
  for (int k = 1; k < count; ++k) {
    const int* st = reinterpret_cast<const int*>(stats.ptr(k));
    const int left = st[0], top = st[1], w = st[2], h = st[3], area = st[4];
    if (area < 12 || left == 0 || top == 0 || left + w >= binary.cols || top + h >= binary.rows) continue;
    if (std::max(w, h) > 4 * std::min(w, h)) continue;
    const double* c = reinterpret_cast<const double*>(centroids.ptr(k));
    const int cx = static_cast<int>(std::lround(c[0])), cy = static_cast<int>(std::lround(c[1]));
    const bool hollow = reinterpret_cast<const int*>(labels.ptr(cy))[cx] != k;
    const double fill = static_cast<double>(area) / (static_cast<double>(w) * h);
    if (fill > 0.9 || fill < (hollow && marks ? 0.4 : 0.65)) continue;
    cands.push_back({static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(area)});
    cand_marks.push_back({static_cast<double>(area), hollow});
  }
  std::vector<meridex::geometry::Point2f> pts;
  std::vector<int> order;
  if (!order_lattice(cands, width, height, pts, &order)) return false;
  centres.resize(pts.size());
  for (size_t k = 0; k < pts.size(); ++k) centres[k] = {pts[k].x, pts[k].y};
  if (marks) {
    marks->resize(pts.size());
    for (size_t k = 0; k < pts.size(); ++k) (*marks)[k] = cand_marks[static_cast<size_t>(order[k])];
  }
  return true;
}

bool renumber_from_marks(int width, int height, const std::vector<std::pair<int, int>>& marked,
                         const std::vector<std::pair<int, int>>& origin_marks, std::vector<Vec2>& pts) {
  if (pts.size() != static_cast<size_t>(width) * height || marked.size() != origin_marks.size()) return false;
  std::vector<std::pair<int, int>> wanted = origin_marks;
  std::sort(wanted.begin(), wanted.end());
  // The lattice's turns by quarter turns about its centre (half turns only for an oblong board).
  const auto turn = [width, height](int quarter, int u, int v) -> std::pair<int, int> {
    switch (quarter) {
      case 1: return {height - 1 - v, u};
      case 2: return {width - 1 - u, height - 1 - v};
      case 3: return {v, width - 1 - u};
      default: return {u, v};
    }
  };
  int found = -1;
  for (int quarter = 0; quarter < 4; ++quarter) {
    if (quarter % 2 == 1 && width != height) continue;
    std::vector<std::pair<int, int>> seen;
    for (const auto& [u, v] : marked) seen.push_back(turn(quarter, u, v));
    std::sort(seen.begin(), seen.end());
    if (seen != wanted) continue;
    if (found >= 0) return false;  // a symmetric mark set fixes no frame
    found = quarter;
  }
  if (found < 0) return false;
  std::vector<Vec2> out(pts.size());
  for (int v = 0; v < height; ++v)
    for (int u = 0; u < width; ++u) {
      const auto [x, y] = turn(found, u, v);
      out[static_cast<size_t>(y) * width + x] = pts[static_cast<size_t>(v) * width + u];
    }
  pts.swap(out);
  return true;
}

bool detect_marked_circle_grid(const Mat& img, int width, int height, bool dark_marks, bool hollow_marks,
                               std::vector<Vec2>& centres) {
  std::vector<CircleMark> marks;
  if (width < 3 || height < 3 || !detect_circle_grid(img, width, height, dark_marks, centres, &marks)) return false;
  std::vector<double> areas;
  for (const CircleMark& m : marks)
    if (!m.hollow) areas.push_back(m.area);
  if (areas.size() < 4) return false;
  std::nth_element(areas.begin(), areas.begin() + areas.size() / 2, areas.end());
  // A big mark has 2.25 times the area of a plain one; a hollow one has a core.
  const double big_area = 1.6 * areas[areas.size() / 2];
  std::vector<std::pair<int, int>> marked;
  for (size_t k = 0; k < marks.size(); ++k) {
    if (!hollow_marks && marks[k].hollow) return false;
    const bool is_marked = hollow_marks ? marks[k].hollow : marks[k].area > big_area;
    if (is_marked) marked.push_back({static_cast<int>(k) % width, static_cast<int>(k) / width});
  }
  return renumber_from_marks(width, height, marked, {{0, 0}, {1, 0}, {0, 1}}, centres);
}

bool detect_chessboard_with_origin(const Mat& img, int width, int height, std::vector<Vec2>& corners) {
  // The window keeps clear of the mark in the square between corners (0, 0) and (1, 1).
  if (width < 3 || height < 3 || !detect_chessboard(img, width, height, corners, 1.0 / 3.0)) return false;
  Mat smooth;
  gaussian_blur(grey_float(img), smooth, Size(0, 0), 1.0);
  const auto value = [&smooth](double x, double y) { return ovix::detail::sample_linear_at(smooth, x, y); };
  const auto corner = [&](int u, int v) { return corners[static_cast<size_t>(v) * width + u]; };
  const auto centre_of = [&](int su, int sv) {
    const Vec2 a = corner(su, sv), b = corner(su + 1, sv), c = corner(su, sv + 1), d = corner(su + 1, sv + 1);
    return Vec2{0.25 * (a.x + b.x + c.x + d.x), 0.25 * (a.y + b.y + c.y + d.y)};
  };
  // The colours of the inner squares by parity, for the board's contrast.
  double sum[2] = {0, 0};
  int n[2] = {0, 0};
  for (int sv = 0; sv + 1 < height; ++sv)
    for (int su = 0; su + 1 < width; ++su) {
      const Vec2 c = centre_of(su, sv);
      const double val = value(c.x, c.y);
      if (std::isfinite(val)) sum[(su + sv) & 1] += val, ++n[(su + sv) & 1];
    }
  if (!n[0] || !n[1]) return false;
  const double contrast = std::fabs(sum[0] / n[0] - sum[1] / n[1]);
  // The mark is a disc of the other colour in the middle of one corner square of the inner
  // corners: its centre differs from the rest of its square.
  const std::array<std::pair<int, int>, 4> squares{{{0, 0}, {width - 2, 0}, {0, height - 2}, {width - 2, height - 2}}};
  std::array<double, 4> difference{};
  for (size_t s = 0; s < squares.size(); ++s) {
    const auto [su, sv] = squares[s];
    const Vec2 c = centre_of(su, sv);
    double around = 0;
    for (const auto& [du, dv] : {std::pair<int, int>{0, 0}, {1, 0}, {0, 1}, {1, 1}}) {
      const Vec2 p = corner(su + du, sv + dv);
      around += 0.25 * value(c.x + 0.6 * (p.x - c.x), c.y + 0.6 * (p.y - c.y));
    }
    difference[s] = std::fabs(value(c.x, c.y) - around);
    if (!std::isfinite(difference[s])) return false;
  }
  const size_t best = static_cast<size_t>(std::max_element(difference.begin(), difference.end()) - difference.begin());
  for (size_t s = 0; s < squares.size(); ++s)
    if (s != best && difference[s] * 2.0 > difference[best]) return false;
  if (!(difference[best] > 0.4 * contrast)) return false;
  const auto [su, sv] = squares[best];
  return renumber_from_marks(width, height, {{su, sv}, {su + 1, sv}, {su, sv + 1}, {su + 1, sv + 1}},
                             {{0, 0}, {1, 0}, {0, 1}, {1, 1}}, corners);
}

}  // namespace detail
}  // namespace calib
}  // namespace ovix
