// Bilateral filter: spatial weights over a disc, colour weights from a table (8-bit data: one
// entry per possible difference) or computed (float data).

#include <cmath>
#include <vector>

#include "core/detail/errors.h"
#include "core/detail/parallel.h"
#include "detail/linear.h"
#include "ovix/imgproc/filter.h"

namespace ovix {

void bilateral_filter(const Mat& src, Mat& dst, int d, double sigma_color, double sigma_space,
                      BorderTypes border_type) {
  static const char* const func = "ovix::bilateral_filter";
  const int cn = src.channels();
  if (src.empty() || src.dims > 2 || (src.depth() != OV_8U && src.depth() != OV_32F) || (cn != 1 && cn != 3)) {
    detail::throw_arguments_error("the source must be an 8U or 32F image with 1 or 3 channels", func);
  }
  if (sigma_color <= 0) sigma_color = 1;
  if (sigma_space <= 0) sigma_space = 1;
  // The disc holds (2 radius + 1)^2 taps: radii beyond 512 are refused, also when derived.
  const double r = d <= 0 ? std::nearbyint(sigma_space * 1.5) : d / 2;
  if (!(r <= 512)) detail::throw_arguments_error("the neighbourhood radius must be at most 512", func);
  const int radius = static_cast<int>(r);
  const Mat s = (dst.u != nullptr && dst.u == src.u) ? src.clone() : src;
  dst.create(s.rows, s.cols, s.type());
  const detail::BorderMap xmap(s.cols, 2 * radius + 1, radius, border_type, func);
  const detail::BorderMap ymap(s.rows, 2 * radius + 1, radius, border_type, func);

  struct Tap {
    int dy, dx;
    float weight;
  };
  std::vector<Tap> taps;
  const double space_coeff = -0.5 / (sigma_space * sigma_space);
  for (int dy = -radius; dy <= radius; ++dy) {
    for (int dx = -radius; dx <= radius; ++dx) {
      const double r2 = double(dy) * dy + double(dx) * dx;
      if (r2 > double(radius) * radius) continue;
      taps.push_back({dy, dx, static_cast<float>(std::exp(r2 * space_coeff))});
    }
  }
  const double color_coeff = -0.5 / (sigma_color * sigma_color);
  std::vector<float> color_table(static_cast<size_t>(cn) * 256);
  for (size_t i = 0; i < color_table.size(); ++i) {
    color_table[i] = static_cast<float>(std::exp(double(i) * double(i) * color_coeff));
  }

  auto band = [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      for (int x = 0; x < s.cols; ++x) {
        double sum[3] = {0, 0, 0}, wsum = 0;
        auto value = [&](int yy, int xx, int c) -> double {
          const unsigned char* row = s.data + static_cast<size_t>(yy) * s.step.p[0];
          return s.depth() == OV_8U ? row[xx * cn + c] : reinterpret_cast<const float*>(row)[xx * cn + c];
        };
        double centre[3];
        for (int c = 0; c < cn; ++c) centre[c] = value(y, x, c);
        for (const Tap& t : taps) {
          const int sy = ymap.map[static_cast<size_t>(y + t.dy + radius)];
          const int sx = xmap.map[static_cast<size_t>(x + t.dx + radius)];
          if (sy < 0 || sx < 0) continue;  // constant border: zeros take no part
          double v[3], diff = 0;
          for (int c = 0; c < cn; ++c) {
            v[c] = value(sy, sx, c);
            diff += std::abs(v[c] - centre[c]);
          }
          const double w = t.weight * (s.depth() == OV_8U ? color_table[static_cast<size_t>(diff)]
                                                          : std::exp(diff * diff * color_coeff));
          for (int c = 0; c < cn; ++c) sum[c] += w * v[c];
          wsum += w;
        }
        unsigned char* out = dst.data + static_cast<size_t>(y) * dst.step.p[0];
        for (int c = 0; c < cn; ++c) {
          const double r = sum[c] / wsum;  // the centre tap always counts: wsum >= 1
          if (s.depth() == OV_8U) {
            out[x * cn + c] = static_cast<unsigned char>(std::lrint(std::min(255.0, std::max(0.0, r))));
          } else {
            reinterpret_cast<float*>(out)[x * cn + c] = static_cast<float>(r);
          }
        }
      }
    }
  };
  detail::run_row_bands(s.rows, static_cast<size_t>(s.cols) * taps.size() * 4, detail::RowBandFn(band));
}

}  // namespace ovix
