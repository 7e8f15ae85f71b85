// Canny edges: sobel gradients, non-maximum suppression across the edge, hysteresis by an
// explicit stack (no recursion, so the image size sets no depth limit).

#include <cmath>
#include <vector>

#include "core/detail/errors.h"
#include "ovix/imgproc/filter.h"

namespace ovix {

void canny(const Mat& image, Mat& edges, double threshold1, double threshold2, int ksize, bool L2gradient) {
  static const char* const func = "ovix::canny";
  if (image.empty() || image.dims > 2 || image.depth() != OV_8U || image.channels() > 4) {
    detail::throw_arguments_error("the image must be 8-bit with 1 to 4 channels", func);
  }
  if (ksize & kCannyL2Gradient) {
    L2gradient = true;
    ksize &= ~kCannyL2Gradient;
  }
  if (ksize != 3 && ksize != 5 && ksize != 7) detail::throw_arguments_error("ksize must be 3, 5 or 7", func);
  const double low = std::min(threshold1, threshold2), high = std::max(threshold1, threshold2);
  const int rows = image.rows, cols = image.cols, cn = image.channels();

  Mat gx, gy;
  sobel(image, gx, OV_32F, 1, 0, ksize, 1, 0, kBorderReplicate);
  sobel(image, gy, OV_32F, 0, 1, ksize, 1, 0, kBorderReplicate);

  // Magnitude and gradient per pixel (of the strongest channel), with a zero frame around.
  const int w = cols + 2;
  std::vector<float> mag(static_cast<size_t>(w) * static_cast<size_t>(rows + 2), 0.0f);
  std::vector<float> dxs(static_cast<size_t>(rows) * cols), dys(static_cast<size_t>(rows) * cols);
  for (int y = 0; y < rows; ++y) {
    const float* px = reinterpret_cast<const float*>(gx.data + static_cast<size_t>(y) * gx.step.p[0]);
    const float* py = reinterpret_cast<const float*>(gy.data + static_cast<size_t>(y) * gy.step.p[0]);
    for (int x = 0; x < cols; ++x) {
      float best = -1, bx = 0, by = 0;
      for (int c = 0; c < cn; ++c) {
        const float a = px[x * cn + c], b = py[x * cn + c];
        const float m = L2gradient ? std::sqrt(a * a + b * b) : std::abs(a) + std::abs(b);
        if (m > best) best = m, bx = a, by = b;
      }
      mag[static_cast<size_t>(y + 1) * w + static_cast<size_t>(x + 1)] = best;
      dxs[static_cast<size_t>(y) * cols + x] = bx;
      dys[static_cast<size_t>(y) * cols + x] = by;
    }
  }

  // 0: not an edge, 1: candidate (above low, local maximum), 2: edge.
  std::vector<uint8_t> state(static_cast<size_t>(w) * static_cast<size_t>(rows + 2), 0);
  std::vector<size_t> stack;
  const double tan22 = std::tan(M_PI / 8);
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < cols; ++x) {
      const size_t i = static_cast<size_t>(y + 1) * w + static_cast<size_t>(x + 1);
      const float m = mag[i];
      if (m <= low) continue;
      const double ax = std::abs(dxs[static_cast<size_t>(y) * cols + x]);
      const double ay = std::abs(dys[static_cast<size_t>(y) * cols + x]);
      // Neighbours along the gradient: one side strictly smaller, the other not larger, so a
      // plateau two pixels wide keeps exactly one of them.
      ptrdiff_t step;
      if (ay <= tan22 * ax) {
        step = 1;
      } else if (ax <= tan22 * ay) {
        step = w;
      } else {
        const bool same_sign = (dxs[static_cast<size_t>(y) * cols + x] < 0) == (dys[static_cast<size_t>(y) * cols + x] < 0);
        step = same_sign ? w + 1 : w - 1;
      }
      if (!(m > mag[i - static_cast<size_t>(step)] && m >= mag[i + static_cast<size_t>(step)])) continue;
      if (m > high) {
        state[i] = 2;
        stack.push_back(i);
      } else {
        state[i] = 1;
      }
    }
  }
  const ptrdiff_t around[8] = {-w - 1, -w, -w + 1, -1, 1, w - 1, w, w + 1};
  while (!stack.empty()) {
    const ptrdiff_t i = static_cast<ptrdiff_t>(stack.back());
    stack.pop_back();
    for (ptrdiff_t d : around) {
      const size_t j = static_cast<size_t>(i + d);
      if (state[j] == 1) {
        state[j] = 2;
        stack.push_back(j);
      }
    }
  }
  edges.create(rows, cols, OV_8UC1);
  for (int y = 0; y < rows; ++y) {
    uint8_t* out = edges.data + static_cast<size_t>(y) * edges.step.p[0];
    for (int x = 0; x < cols; ++x) out[x] = state[static_cast<size_t>(y + 1) * w + static_cast<size_t>(x + 1)] == 2 ? 255 : 0;
  }
}

}  // namespace ovix
