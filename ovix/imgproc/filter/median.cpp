// Median filter: a sliding 256-bin histogram per channel for 8-bit data (Huang's method: each
// step right removes one column of the window and adds one), a partial sort of the window for
// 16-bit and float data with small apertures.

#include <algorithm>
#include <array>
#include <vector>

#include "core/detail/errors.h"
#include "core/detail/parallel.h"
#include "imgproc/detail/border.h"
#include "ovix/imgproc/filter.h"

namespace ovix {
namespace {

// The source row or column of padded index k, borders replicated.
std::vector<int> replicate_map(int len, int r) { return detail::BorderMap(len, r, r, kBorderReplicate).map; }

void median_8u(const Mat& src, Mat& dst, int ksize) {
  const int r = ksize / 2, cn = src.channels();
  const std::vector<int> ym = replicate_map(src.rows, r), xm = replicate_map(src.cols, r);
  const int half = ksize * ksize / 2;  // the median is the (half+1)-th smallest
  auto band = [&](int y0, int y1) {
    std::vector<std::array<int, 256>> hist(static_cast<size_t>(cn));
    for (int y = y0; y < y1; ++y) {
      uint8_t* out = dst.data + static_cast<size_t>(y) * dst.step.p[0];
      for (int c = 0; c < cn; ++c) {
        std::array<int, 256>& h = hist[static_cast<size_t>(c)];
        h.fill(0);
        auto column = [&](int padded_x, int delta) {
          const int sx = xm[static_cast<size_t>(padded_x)] * cn + c;
          for (int i = 0; i < ksize; ++i) {
            const uint8_t* row = src.data + static_cast<size_t>(ym[static_cast<size_t>(y + i)]) * src.step.p[0];
            h[row[sx]] += delta;
          }
        };
        for (int k = 0; k < ksize; ++k) column(k, 1);
        // Running position of the median: `below` counts the values under bin m.
        int m = 0, below = 0;
        while (below + h[static_cast<size_t>(m)] <= half) below += h[static_cast<size_t>(m++)];
        for (int x = 0; x < src.cols; ++x) {
          if (x > 0) {
            const int leaving = xm[static_cast<size_t>(x - 1)] * cn + c;
            const int entering = xm[static_cast<size_t>(x - 1 + ksize)] * cn + c;
            for (int i = 0; i < ksize; ++i) {
              const uint8_t* row = src.data + static_cast<size_t>(ym[static_cast<size_t>(y + i)]) * src.step.p[0];
              const int a = row[leaving], b = row[entering];
              --h[static_cast<size_t>(a)];
              ++h[static_cast<size_t>(b)];
              below += (b < m) - (a < m);
            }
            while (below > half) below -= h[static_cast<size_t>(--m)];
            while (below + h[static_cast<size_t>(m)] <= half) below += h[static_cast<size_t>(m++)];
          }
          out[x * cn + c] = static_cast<uint8_t>(m);
        }
      }
    }
  };
  detail::run_row_bands(src.rows, static_cast<size_t>(src.cols) * static_cast<size_t>(cn * ksize * 4),
                        detail::RowBandFn(band));
}

template <class T>
void median_small(const Mat& src, Mat& dst, int ksize) {
  const int r = ksize / 2, cn = src.channels();
  const std::vector<int> ym = replicate_map(src.rows, r), xm = replicate_map(src.cols, r);
  auto band = [&](int y0, int y1) {
    std::vector<T> window(static_cast<size_t>(ksize * ksize));
    for (int y = y0; y < y1; ++y) {
      T* out = reinterpret_cast<T*>(dst.data + static_cast<size_t>(y) * dst.step.p[0]);
      for (int x = 0; x < src.cols; ++x) {
        for (int c = 0; c < cn; ++c) {
          size_t n = 0;
          for (int i = 0; i < ksize; ++i) {
            const T* row = reinterpret_cast<const T*>(src.data + static_cast<size_t>(ym[static_cast<size_t>(y + i)]) *
                                                                     src.step.p[0]);
            for (int j = 0; j < ksize; ++j) window[n++] = row[xm[static_cast<size_t>(x + j)] * cn + c];
          }
          // NaN would break the ordering the partial sort relies on: it sorts last.
          auto less = [](T a, T b) { return a < b || (a == a && b != b); };
          std::nth_element(window.begin(), window.begin() + static_cast<long>(n / 2), window.end(), less);
          out[x * cn + c] = window[n / 2];
        }
      }
    }
  };
  detail::run_row_bands(src.rows, static_cast<size_t>(src.cols) * static_cast<size_t>(cn * ksize * ksize) * sizeof(T),
                        detail::RowBandFn(band));
}

}  // namespace

void median_blur(const Mat& src, Mat& dst, int ksize) {
  static const char* const func = "ovix::median_blur";
  if (src.empty() || src.dims > 2) detail::throw_arguments_error("the source must be a non-empty image", func);
  const int cn = src.channels();
  if (cn != 1 && cn != 3 && cn != 4) detail::throw_arguments_error("the source must have 1, 3 or 4 channels", func);
  if (ksize < 3 || ksize % 2 == 0 || ksize > 255) detail::throw_arguments_error("ksize must be odd, 3 to 255", func);
  const int depth = src.depth();
  if (depth != OV_8U && ((depth != OV_16U && depth != OV_32F) || ksize > 9)) {
    detail::throw_arguments_error("8-bit images take any ksize; 16U and 32F images ksize up to 9", func);
  }
  Mat s = src;
  if (s.data == dst.data || (dst.u != nullptr && dst.u == s.u)) s = src.clone();  // in place
  dst.create(s.rows, s.cols, s.type());
  if (depth == OV_8U) {
    median_8u(s, dst, ksize);
  } else if (depth == OV_16U) {
    median_small<uint16_t>(s, dst, ksize);
  } else {
    median_small<float>(s, dst, ksize);
  }
}

}  // namespace ovix
