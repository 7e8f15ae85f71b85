// Filling a matrix with one value per channel.
#include <algorithm>
#include <cstring>

#include "detail/depth.h"
#include "detail/errors.h"
#include "detail/mat_rows.h"
#include "detail/parallel.h"
#include "ovix/core/mat.h"

namespace ovix {

namespace {

}  // namespace

// Converts the scalar into the bytes of one element once, then repeats that pattern over the flat
// data, row by row, or run by run, depending on the layout.
void Mat::fill_with(const Scalar& s) {
  if (data == nullptr || total() == 0) return;
  const int cn = channels();
  // Must precede the conversion: pattern has room for 4 channels of 8 bytes.
  if (cn > 4) detail::throw_arguments_error("a scalar fills at most 4 channels", "ovix::Mat::Mat");
  const size_t esz = elem_size();
  unsigned char pattern[4 * 8];
  detail::visit_depth(depth(), [&](auto tag) {
    using T = typename decltype(tag)::type;
    for (int c = 0; c < cn; ++c) {
      // Values outside the depth's range are clamped, so 300 becomes 255 in an 8-bit unsigned
      // matrix.
      const T v = detail::saturate_cast<T>(s.val[c]);
      std::memcpy(pattern + c * sizeof(T), &v, sizeof(T));
    }
  });

  if (is_continuous()) {
    // Bands of whole elements over the flat run.
    const size_t n = total();
    constexpr size_t kBandElems = 1 << 16;
    // 100000 elements make 2 bands of 50000. The early return for an empty matrix keeps bands
    // above zero for the division below.
    const int bands = static_cast<int>(std::min<size_t>((n + kBandElems - 1) / kBandElems, 1 << 20));
    const size_t per_band = (n + bands - 1) / bands;
    auto body = [&](int begin, int end) {
      const size_t first = std::min(n, static_cast<size_t>(begin) * per_band);
      const size_t last = std::min(n, static_cast<size_t>(end) * per_band);
      detail::fill_run(data + first * esz, last - first, pattern, esz);
    };
    detail::run_row_bands(bands, per_band * esz, body);
    return;
  }
  if (dims == 2) {
    auto body = [&](int begin, int end) {
      // Fills just cols elements from each row start, leaving a wider parent's elements between
      // the rows untouched.
      for (int y = begin; y < end; ++y) detail::fill_run(data + static_cast<size_t>(y) * step.p[0], cols, pattern, esz);
    };
    detail::run_row_bands(rows, static_cast<size_t>(cols) * esz, body);
    return;
  }
  detail::for_each_run(*this, [&](unsigned char* row, size_t bytes) { detail::fill_run(row, bytes / esz, pattern, esz); });
}

}  // namespace ovix
