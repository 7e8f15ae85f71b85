// Ordering and tiling: sort and sort_idx by rows or columns, tile_images.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <string>
#include <type_traits>
#include <vector>

#include "core/detail/depth.h"
#include "core/detail/errors.h"
#include "core/detail/parallel.h"
#include "ovix/arithm/layout.h"

namespace ovix {
namespace {

using detail::throw_arguments_error;

// Ascending or descending, NaN after every number either way.
template <class T>
struct Before {
  // Fixed for the whole sort. It flips only the comparison of numbers; the NaN tests in the
  // operator come first and ignore it, so {NaN, 1, 2} gives 1, 2, NaN ascending and 2, 1, NaN
  // descending.
  bool descending;
  bool operator()(T a, T b) const {
    if constexpr (std::is_floating_point_v<T>) {
      // Testing a first makes two NaNs compare as equal. Answering true for such a pair would
      // break the strict weak ordering that std::sort and std::stable_sort require.
      if (std::isnan(a)) return false;
      if (std::isnan(b)) return true;
    }
    return descending ? b < a : a < b;
  }
};

// Every row or column is copied into a buffer, ordered there and written to a separate matrix. dst
// is assigned only at the end, so any argument error leaves it as it was.
void sort_impl(InputArray src_arr, OutputArray dst, int flags, bool indices, const char* func) {
  const Mat src = src_arr.get_mat();
  if (src.channels() != 1 || src.dims > 2) throw_arguments_error("the matrix must be 2-D with one channel", func);
  if ((flags & ~(kSortEveryColumn | kSortDescending)) != 0)
    throw_arguments_error("unknown sort flags " + std::to_string(flags), func);
  const bool by_column = (flags & kSortEveryColumn) != 0, descending = (flags & kSortDescending) != 0;
  Mat out(src.rows, src.cols, indices ? OV_32SC1 : src.type());
  // A line is one sequence to be ordered. A 3x5 matrix has 3 lines of length 5 by rows, or 5 lines
  // of length 3 by columns.
  const int lines = by_column ? src.cols : src.rows, length = by_column ? src.rows : src.cols;
  detail::visit_depth(src.depth(), [&](auto tag) {
    using T = typename decltype(tag)::type;
    if constexpr (std::is_same_v<T, detail::float16>) {
      throw_arguments_error("16-bit floats are not sorted", func);
    } else {
      auto at = [&](const Mat& m, int line, int k) -> unsigned char* {
        // One accessor serves both matrices, hence the cast; src is only read through it.
        return const_cast<unsigned char*>(by_column ? m.ptr(k, line) : m.ptr(line, k));
      };
      auto band = [&](int begin, int end) {
        // The buffers belong to one call of band, so bands share no scratch space, and each writes
        // only the lines it was given.
        std::vector<T> values(static_cast<size_t>(length));
        std::vector<int32_t> order(static_cast<size_t>(length));
        const Before<T> before{descending};
        for (int line = begin; line < end; ++line) {
          for (int k = 0; k < length; ++k) values[static_cast<size_t>(k)] = *reinterpret_cast<const T*>(at(src, line, k));
          if (indices) {
            std::iota(order.begin(), order.end(), 0);
            // Stability makes the result definite for ties, in both directions: {5, 1, 5} gives 1,
            // 0, 2 ascending and 0, 2, 1 descending.
            std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
              return before(values[static_cast<size_t>(a)], values[static_cast<size_t>(b)]);
            });
            for (int k = 0; k < length; ++k) *reinterpret_cast<int32_t*>(at(out, line, k)) = order[static_cast<size_t>(k)];
          } else {
            std::sort(values.begin(), values.end(), before);
            for (int k = 0; k < length; ++k) *reinterpret_cast<T*>(at(out, line, k)) = values[static_cast<size_t>(k)];
          }
        }
      };
      detail::run_row_bands(lines, static_cast<size_t>(length) * sizeof(T) * 16, band);
    }
  });
  dst.move(out);
}

}  // namespace

void sort(InputArray src, OutputArray dst, SortFlags flags) { sort_impl(src, dst, flags, false, "ovix::sort"); }
void sort_idx(InputArray src, OutputArray dst, SortFlags flags) { sort_impl(src, dst, flags, true, "ovix::sort_idx"); }

namespace {

// img as 8-bit with cn channels (1, 3 or 4): gray is spread over the colours, alpha added as 255.
Mat widened(const Mat& img, int cn) {
  // Callers pass the largest channel count in the set, so an image is only ever widened. A gray 7
  // becomes 7, 7, 7, 255 with four channels.
  if (img.channels() == cn) return img;
  Mat out(img.rows, img.cols, OV_MAKETYPE(OV_8U, cn));
  const int icn = img.channels();
  for (int y = 0; y < img.rows; ++y) {
    const uint8_t* s = img.ptr(y);
    uint8_t* d = out.ptr(y);
    for (int x = 0; x < img.cols; ++x) {
      for (int c = 0; c < cn; ++c) {
        uint8_t v;
        if (c == 3) v = 255;
        else v = icn == 1 ? s[x] : s[x * icn + c];
        d[x * cn + c] = v;
      }
    }
  }
  return out;
}

}  // namespace

// Every cell has the size of the widest and the tallest image, and color shows wherever an image
// doesn't reach. Empty images are dropped and take no cell. Each false return comes before dst is
// assigned.
bool tile_images(const std::vector<Mat>& src, Mat& dst, const int num_columns, const TileOrder tile_order,
                 const Scalar& color) {
  if (num_columns <= 0) return false;
  std::vector<Mat> images;
  for (const Mat& m : src)
    if (!m.empty()) images.push_back(m);
  if (images.empty()) return false;
  int cn = 0, w = 0, h = 0;
  bool one_type = true, mixable = true;
  for (const Mat& m : images) {
    if (m.dims > 2) return false;
    one_type = one_type && m.type() == images[0].type();
    mixable = mixable && m.depth() == OV_8U && (m.channels() == 1 || m.channels() == 3 || m.channels() == 4);
    cn = std::max(cn, m.channels());
    w = std::max(w, m.cols);
    h = std::max(h, m.rows);
  }
  // Images of one common type may have any depth. Mixed types are accepted only as 8-bit with 1, 3
  // or 4 channels, which is what widened can handle.
  if (!one_type && !mixable) return false;
  const int n = static_cast<int>(images.size());
  // Division rounded up: 5 images in 2 columns need 3 rows.
  const int grid_rows = (n + num_columns - 1) / num_columns;
  if (static_cast<int64_t>(w) * num_columns > INT32_MAX || static_cast<int64_t>(h) * grid_rows > INT32_MAX) return false;
  const int type = OV_MAKETYPE(images[0].depth(), cn);
  Mat out(h * grid_rows, w * num_columns, type, color);
  for (int k = 0; k < n; ++k) {
    // With 5 images in 2 columns, image 3 lands in row 1, column 1 in horizontal order, and in row
    // 0, column 1 in vertical order, where a column of 3 is filled first.
    const int row = tile_order == kTileOrderVertical ? k % grid_rows : k / num_columns;
    const int col = tile_order == kTileOrderVertical ? k / grid_rows : k % num_columns;
    const Mat img = one_type ? images[static_cast<size_t>(k)] : widened(images[static_cast<size_t>(k)], cn);
    // Centred in the cell; an odd remainder goes to the right or bottom. An image 7 wide in a cell
    // of 10 starts at offset 1.
    const int x = col * w + (w - img.cols) / 2, y = row * h + (h - img.rows) / 2;
    Mat tile(out, Rect(x, y, img.cols, img.rows));
    img.copy_to(tile);
  }
  dst = std::move(out);
  return true;
}

}  // namespace ovix
