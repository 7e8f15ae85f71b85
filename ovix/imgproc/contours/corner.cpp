// Sub-pixel refinement of corner positions.

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/detail/errors.h"
#include "engine/sampler/sampler.h"
#include "meridex/geometry/point.h"
#include "ovix/imgproc/contours.h"

namespace ovix {
namespace detail {
namespace {

// Refines corner positions by repeatedly solving a small weighted least-squares problem on image
// gradients. A Refiner checks the arguments and prepares the window weights once; refine() is then
// called for each corner and changes no state. The two public overloads differ in how corners are
// stored, and both write the results back in place.
const char* const kFunc = "ovix::corner_sub_pix";

// Bilinear samples of a one-channel 8U or 32F image, the taps clamped to the image.
struct Sampler {
  explicit Sampler(const Mat& img) : u8(img), f32(img), is_u8(img.depth() == OV_8U) {}
  double operator()(double x, double y) const { return is_u8 ? u8.clamped(x, y) : f32.clamped(x, y); }
  BilinearTaps<unsigned char> u8;
  BilinearTaps<float> f32;
  bool is_u8;
};

class Refiner {
 public:
  Refiner(const Mat& image, Size win, Size zero, TermCriteria criteria) : sample_(image), win_(win) {
    if (image.empty() || image.dims > 2 || (image.type() != OV_8UC1 && image.type() != OV_32FC1))
      throw_arguments_error("the image must be 8UC1 or 32FC1", kFunc);
    if (win.width <= 0 || win.height <= 0 || win.width > 1024 || win.height > 1024)
      throw_arguments_error("win_size must be positive (and at most 1024)", kFunc);
    if (zero.width >= win.width || zero.height >= win.height)
      throw_arguments_error("zero_zone must be smaller than win_size", kFunc);
    // Without a count limit 100 iterations apply. Without an epsilon the limit is 0, so only a
    // step of exactly zero ends the loop early.
    iterations_ = (criteria.type & TermCriteria::kCount) ? std::max(1, criteria.max_count) : 100;
    const double eps = (criteria.type & TermCriteria::kEps) ? std::max(0.0, criteria.epsilon) : 0.0;
    eps2_ = eps * eps;
    for (int i = -win.height; i <= win.height; ++i) {
      for (int j = -win.width; j <= win.width; ++j) {
        const double yi = static_cast<double>(i) / win.height, xj = static_cast<double>(j) / win.width;
        // A negative width or height switches the dead zone off; (0, 0) drops just the central
        // pixel.
        const bool dead = zero.width >= 0 && zero.height >= 0 && std::abs(i) <= zero.height && std::abs(j) <= zero.width;
        weights_.push_back(dead ? 0.0 : std::exp(-xj * xj - yi * yi));
      }
    }
  }

  Point2d refine(Point2d start) const {
    Point2d q = start;
    const int ww = 2 * win_.width + 1;
    for (int it = 0; it < iterations_; ++it) {
      double a = 0, b = 0, c = 0, b1 = 0, b2 = 0;
      for (int i = -win_.height; i <= win_.height; ++i) {
        for (int j = -win_.width; j <= win_.width; ++j) {
          // The weights are stored row by row in the order the constructor pushed them, so both
          // loops must keep the same bounds.
          const double m = weights_[static_cast<size_t>((i + win_.height) * ww + j + win_.width)];
          if (m == 0) continue;
          const double x = q.x + j, y = q.y + i;
          const double gx = (sample_(x + 1, y) - sample_(x - 1, y)) / 2;
          const double gy = (sample_(x, y + 1) - sample_(x, y - 1)) / 2;
          const double gxx = gx * gx * m, gxy = gx * gy * m, gyy = gy * gy * m;
          a += gxx;
          b += gxy;
          c += gyy;
          // At a corner q each gradient is perpendicular to the line from q to its pixel, which
          // gives the 2 x 2 system [a b; b c] q = (b1, b2). A gradient (1, 0) at x = 5 and a
          // gradient (0, 1) at y = 3, both of weight 1, give q = (5, 3).
          b1 += gxx * x + gxy * y;
          b2 += gxy * x + gyy * y;
        }
      }
      const double det = a * c - b * b;
      // A flat window or a single straight edge makes the determinant vanish and fixes no point,
      // so the last estimate stands. The negated comparison also stops on NaN.
      if (!(std::abs(det) > 1e-12 * (a * c + 1e-300))) break;
      const Point2d next((c * b1 - b * b2) / det, (a * b2 - b * b1) / det);
      const double dx = next.x - q.x, dy = next.y - q.y;
      q = next;
      if (!std::isfinite(q.x) || !std::isfinite(q.y)) break;
      if (dx * dx + dy * dy <= eps2_) break;
    }
    // An estimate that left the window around the start is discarded. Written as a negation, the
    // test also rejects the non-finite values that ended the loop.
    if (!(std::abs(q.x - start.x) <= win_.width && std::abs(q.y - start.y) <= win_.height)) return start;
    return q;
  }

 private:
  Sampler sample_;
  Size win_;
  int iterations_ = 1;
  double eps2_ = 0;
  std::vector<double> weights_;
};

}  // namespace
}  // namespace detail

void corner_sub_pix(const Mat& image, InputOutputArray corners, Size win_size, Size zero_zone, TermCriteria criteria) {
  // Built before the test for empty corners, so bad arguments throw even when there is nothing to
  // refine.
  const detail::Refiner refiner(image, win_size, zero_zone, criteria);
  if (corners.empty()) return;
  Mat m = corners.get_mat();
  if (m.depth() != OV_32F || !((m.channels() == 2 && (m.rows == 1 || m.cols == 1)) || (m.channels() == 1 && m.cols == 2)))
    detail::throw_arguments_error("corners must be an n x 1, 1 x n 32FC2 or n x 2 32FC1 matrix", detail::kFunc);
  const bool column = m.channels() == 1 || m.cols == 1;
  const int n = m.channels() == 1 ? m.rows : static_cast<int>(m.total());
  for (int k = 0; k < n; ++k) {
    // Columns and n x 2 matrices go through the row pointer, which respects padding between rows;
    // a single row steps by the element size, 8 bytes per point.
    float* p = reinterpret_cast<float*>(column ? m.ptr(k) : m.ptr(0) + static_cast<size_t>(k) * m.elem_size());
    const Point2d q = refiner.refine(Point2d(p[0], p[1]));
    p[0] = static_cast<float>(q.x);
    p[1] = static_cast<float>(q.y);
  }
}

void corner_sub_pix(const Mat& image, std::vector<meridex::geometry::Point2f>& corners, Size win_size,
                    Size zero_zone, TermCriteria criteria) {
  const detail::Refiner refiner(image, win_size, zero_zone, criteria);
  for (auto& c : corners) {
    const Point2d q = refiner.refine(Point2d(c.x, c.y));
    c.x = static_cast<float>(q.x);
    c.y = static_cast<float>(q.y);
  }
}

}  // namespace ovix
