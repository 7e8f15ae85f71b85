// Importing and exporting the elements of a matrix as plain interleaved bytes.
#include <algorithm>
#include <cstring>
#include <memory>

#include "detail/errors.h"
#include "detail/mat_rows.h"
#include "detail/parallel.h"
#include "ovix/core/exceptions.h"
#include "ovix/core/mat.h"

namespace ovix {

namespace {

// Copies bytes in bands on the pool: large images copy at memory speed on every core.
void copy_bytes(unsigned char* dst, const unsigned char* src, size_t bytes) {
  constexpr size_t kBand = 1 << 18;
  // Rounds up, so 600001 bytes make 3 bands. bytes must not be zero, or the next line would divide
  // by zero bands; both callers rule that out beforehand. The cap keeps the count within int, and
  // larger inputs get longer bands instead.
  const int bands = static_cast<int>(std::min<size_t>((bytes + kBand - 1) / kBand, 1 << 20));
  const size_t per_band = (bytes + bands - 1) / bands;
  auto body = [&](int begin, int end) {
    // per_band is rounded up as well, so the bands can reach past the end: 3 bands of 200001 bytes
    // span 600003, and clamping both ends to 600001 leaves 199999 bytes for the last one.
    const size_t first = std::min(bytes, static_cast<size_t>(begin) * per_band);
    const size_t last = std::min(bytes, static_cast<size_t>(end) * per_band);
    std::memcpy(dst + first, src + first, last - first);
  };
  detail::run_row_bands(bands, per_band, body);
}

}  // namespace

bool Mat::from_chars(const char* const buffer, int height, int width, DepthTypes depth_, int ch, bool copy) {
  const char* why = nullptr;
  const int d = static_cast<int>(depth_);
  size_t bytes = 0;
  // The first failing test sets the reason, and the order matters: signs are checked before the
  // casts to size_t, where a negative extent would turn huge, and depth and channels before they
  // enter the size computation.
  if (buffer == nullptr) {
    why = "null buffer";
  } else if (height <= 0 || width <= 0) {
    why = "height and width must be positive";
  } else if (ch < 1 || ch > OV_CN_MAX) {
    why = "channel count outside 1..512";
  } else if (d < OV_8U || d > OV_64F) {
    why = "depth outside kDepth_U8..kDepth_F64";
  } else if (__builtin_mul_overflow(static_cast<size_t>(height), static_cast<size_t>(width), &bytes) ||
             __builtin_mul_overflow(bytes, OV_ELEM_SIZE1(d) * static_cast<size_t>(ch), &bytes)) {
    why = "image too large";
  }
  if (why != nullptr) {
    // Nothing has been modified yet, so a rejected import leaves the matrix as it was.
    detail::report_error<exceptions::ArgumentsError>(why, "ovix::Mat::from_chars", "core/mat.cpp", 0);
    return false;
  }

  const int type_ = OV_MAKETYPE(d, ch);
  Mat tmp;
  if (copy) {
    // A freshly created matrix has no gaps between rows, which is what allows one flat copy.
    tmp.create(height, width, type_);
    copy_bytes(tmp.data, reinterpret_cast<const unsigned char*>(buffer), bytes);
  } else {
    // Without a copy the matrix refers to the caller's buffer, which must outlive every header
    // sharing it. The const is cast away, so writes through the matrix reach that buffer.
    const int sizes[2] = {height, width};
    tmp.init_external(2, sizes, type_, const_cast<char*>(buffer), nullptr);
    // A record without an allocation of its own: copies share its count, and an outside owner
    // of the buffer can be attached to it.
    tmp.u = get_std_allocator()->allocate(2, sizes, type_, const_cast<char*>(buffer), nullptr, kAccessRW, kUsageDefault);
    tmp.u->int_a = 1;
  }
  // Done last, so a failure while building tmp leaves this matrix unchanged; its former content
  // goes away with tmp.
  swap(tmp);
  return true;
}

void Mat::to_chars(char* buffer, size_t buf_size) const {
  static const char* const func = "ovix::Mat::to_chars";
  // Tested before the buffer, so exporting an empty matrix to a null buffer is a quiet no-op.
  if (data == nullptr || dims == 0 || total() == 0) return;
  const size_t bytes = total() * elem_size();
  if (buffer == nullptr) detail::throw_arguments_error("null buffer", func);
  if (buf_size < bytes)
    detail::throw_arguments_error("buffer of " + std::to_string(buf_size) + " bytes too small for " +
                                      std::to_string(bytes) + " bytes of elements",
                                  func);
  auto* dst = reinterpret_cast<unsigned char*>(buffer);
  if (is_continuous()) {
    copy_bytes(dst, data, bytes);
    return;
  }
  // The output is packed even though the source rows lie step.p[0] apart: with rows of 30 bytes,
  // row 2 is written at offset 60. Bands write disjoint ranges and can run in parallel.
  if (dims == 2) {
    const size_t row = static_cast<size_t>(cols) * elem_size();
    auto body = [&](int begin, int end) {
      for (int y = begin; y < end; ++y) std::memcpy(dst + y * row, data + static_cast<size_t>(y) * step.p[0], row);
    };
    detail::run_row_bands(rows, row, body);
    return;
  }
  // With more dimensions the runs are copied one after another, because each run's destination
  // depends on the lengths of those before it.
  detail::for_each_run(*this, [&](const unsigned char* p, size_t n) {
    std::memcpy(dst, p, n);
    dst += n;
  });
}

}  // namespace ovix
