// Views of a matrix in another shape (diagonals, reshaped headers) and the placement of a region
// inside the data block it belongs to.  Every view is a header sharing the source's data count.
#include <algorithm>
#include <cstdint>
#include <string>

#include "detail/errors.h"
#include "ovix/core/mat.h"

namespace ovix {

using detail::throw_arguments_error;

namespace {

// One past the last element of a two-dimensional header.
const unsigned char* end_of(const Mat& m) {
  // Without elements the end coincides with data, which also avoids the wrapping rows - 1 for zero
  // rows.
  if (m.data == nullptr || m.rows <= 0 || m.cols <= 0) return m.data;
  return m.data + static_cast<size_t>(m.rows - 1) * m.step.p[0] + static_cast<size_t>(m.cols) * m.step.p[1];
}

}  // namespace

// Returns a one-column header over the diagonal, sharing the data; d above 0 starts to the right
// of the main diagonal, d below 0 underneath it. In a 3 x 5 matrix d = 3 has min(3, 5 - 3) = 2
// elements, and d = -1 has min(3 - 1, 5) = 2.
Mat Mat::diag(int d) const {
  if (dims != 2) throw_arguments_error("a diagonal is taken of a two-dimensional matrix", "ovix::Mat::diag");
  const int64_t len = d >= 0 ? std::min<int64_t>(rows, static_cast<int64_t>(cols) - d)
                             : std::min<int64_t>(static_cast<int64_t>(rows) + d, cols);
  if (len <= 0)
    throw_arguments_error("diagonal " + std::to_string(d) + " outside a " + std::to_string(rows) + " x " +
                              std::to_string(cols) + " matrix",
                          "ovix::Mat::diag");
  Mat m = *this;
  const size_t esz = elem_size();
  // A positive d shifts by columns, a negative one by rows. The negation happens in 64 bits
  // because the smallest int has no positive counterpart.
  if (m.data != nullptr)
    m.data += d >= 0 ? static_cast<size_t>(d) * esz : static_cast<size_t>(-static_cast<int64_t>(d)) * step.p[0];
  m.rows = static_cast<int>(len);
  m.cols = 1;
  // One step down the view is one row down and one element right in the source: step 40 with
  // 8-byte elements becomes 48.
  m.step.p[0] = step.p[0] + esz;
  m.dataend = end_of(m);
  if (len != rows || cols != 1) m.flags |= kSubMatrixFlag;
  // The elements of a diagonal are spread out in memory, so just a single one counts as
  // continuous.
  if (len == 1)
    m.flags |= kContinuousFlag;
  else
    m.flags &= ~kContinuousFlag;
  return m;
}

// Reinterprets the same scalars with another channel count or row count, without copying. A cn of
// 0 keeps the channels and a new_rows of 0 keeps the rows.
Mat Mat::reshape(int cn, int new_rows) const {
  const char* func = "ovix::Mat::reshape";
  const int old_cn = channels();
  if (cn == 0) cn = old_cn;
  if (cn < 1 || cn > OV_CN_MAX) throw_arguments_error("channel count out of range", func);
  if (new_rows < 0) throw_arguments_error("negative row count", func);
  if (dims > 2) {
    if (new_rows != 0) {
      // Regrouped into a two-dimensional matrix.
      const int64_t scalars = static_cast<int64_t>(total()) * old_cn;
      // A single-channel 2 x 3 x 4 matrix holds 24 scalars; 6 rows of 2 channels take 6 * 2 = 12
      // per column, so the result is 6 x 2.
      const int64_t per_row = static_cast<int64_t>(new_rows) * cn;
      if (per_row == 0 || scalars % per_row != 0)
        throw_arguments_error("the elements do not divide into that many rows", func);
      const int shape[2] = {new_rows, static_cast<int>(scalars / per_row)};
      return reshape(cn, 2, shape);
    }
    // The last extent takes up the change of channel count.
    std::vector<int> shape(size.p, size.p + dims);
    // The other extents are kept: 2 x 3 x 4 with one channel becomes 2 x 3 x 2 with two.
    const int64_t last = static_cast<int64_t>(shape.back()) * old_cn;
    if (last % cn != 0) throw_arguments_error("the last extent does not divide into that channel count", func);
    shape.back() = static_cast<int>(last / cn);
    return reshape(cn, shape);
  }
  if (dims == 0 || data == nullptr) {
    // A request that changes nothing is fine even on an empty matrix.
    if (cn == old_cn && new_rows == 0) return *this;
    throw_arguments_error("an empty matrix has no elements to regroup", func);
  }
  Mat m = *this;
  const int64_t row_scalars = static_cast<int64_t>(cols) * old_cn;
  const size_t esz1 = elem_size1();
  // With the row count unchanged, the regrouping stays within each row, so padded rows are
  // allowed: 4 x 6 with one channel becomes 4 x 2 with three.
  if (new_rows == 0 || new_rows == rows) {
    if (row_scalars % cn != 0) throw_arguments_error("the row does not divide into elements of that channel count", func);
    m.cols = static_cast<int>(row_scalars / cn);
  } else {
    // A changed row count makes new rows run across old row ends, which works only without gaps.
    if (!is_continuous()) throw_arguments_error("rows of a non-continuous matrix cannot be regrouped", func);
    const int64_t scalars = static_cast<int64_t>(rows) * row_scalars;
    const int64_t per_row = static_cast<int64_t>(new_rows) * cn;
    if (scalars % per_row != 0) throw_arguments_error("the elements do not divide into that many rows", func);
    m.rows = new_rows;
    m.cols = static_cast<int>(scalars / per_row);
    // The old step described rows of another length; the new rows are packed.
    m.step.p[0] = static_cast<size_t>(m.cols) * cn * esz1;
  }
  // Replaces the type bits and leaves the other flags; the depth is unchanged, so scalars keep
  // their size.
  m.flags = (m.flags & ~OV_MAT_TYPE_MASK) | OV_MAKETYPE(depth(), cn);
  m.step.p[1] = static_cast<size_t>(cn) * esz1;
  m.update_continuity_flag();
  if (m.rows == 1) m.flags |= kContinuousFlag;
  return m;
}

Mat Mat::reshape(int cn, int newndims, const int* newsz) const {
  const char* func = "ovix::Mat::reshape";
  // Without extents the shape is kept and just the channel count may change, through the overload
  // above.
  if (newsz == nullptr) {
    if (newndims != dims) throw_arguments_error("no extents given", func);
    return reshape(cn, 0);
  }
  if (newndims < 1 || newndims > OV_MAX_DIM) throw_arguments_error("dimension count out of range", func);
  const int old_cn = channels();
  if (cn == 0) cn = old_cn;
  if (cn < 1 || cn > OV_CN_MAX) throw_arguments_error("channel count out of range", func);
  std::vector<int> shape(static_cast<size_t>(newndims));
  int64_t count = 1;
  for (int i = 0; i < newndims; ++i) {
    int e = newsz[i];
    if (e == 0 && i < dims) e = size.p[i];  // 0 keeps the extent of that dimension
    if (e <= 0) throw_arguments_error("extents must be positive", func);
    shape[static_cast<size_t>(i)] = e;
    count *= e;
    // Checking after every factor keeps count below 2^31, so the next multiplication by an int
    // cannot overflow 64 bits.
    if (count > INT32_MAX) throw_arguments_error("too many elements", func);
  }
  // The comparison is in scalars, not elements, because the channel count may change too: 12
  // elements of 2 channels match 8 of 3.
  if (count * cn != static_cast<int64_t>(total()) * old_cn)
    throw_arguments_error("the new shape holds " + std::to_string(count * cn) + " scalars, the matrix " +
                              std::to_string(static_cast<int64_t>(total()) * old_cn),
                          func);
  if (!is_continuous()) throw_arguments_error("a non-continuous matrix cannot be given new extents", func);
  Mat m = *this;
  const size_t esz = static_cast<size_t>(cn) * elem_size1();
  m.set_shape(newndims, shape.data(), nullptr, esz);
  m.flags = (m.flags & ~OV_MAT_TYPE_MASK) | OV_MAKETYPE(depth(), cn);
  m.update_continuity_flag();
  return m;
}

Mat Mat::reshape(int cn, const std::vector<int>& newshape) const {
  // An empty vector's data() may be null, which the pointer overload would read as a request to
  // keep the shape.
  if (newshape.empty()) throw_arguments_error("no extents given", "ovix::Mat::reshape");
  return reshape(cn, static_cast<int>(newshape.size()), newshape.data());
}

// Recovers the size of the whole matrix and the region's offset in it from pointer distances and
// the row step. A region without data or elements reports its own size at offset (0, 0).
void Mat::locate_roi(Size& whole_size, Point& ofs) const {
  if (dims > 2) throw_arguments_error("a region is located in a two-dimensional matrix", "ovix::Mat::locate_roi");
  if (data == nullptr || datastart == nullptr || rows <= 0 || cols <= 0) {
    whole_size = Size(std::max(cols, 0), std::max(rows, 0));
    ofs = Point(0, 0);
    return;
  }
  const size_t esz = elem_size(), step0 = step.p[0];
  const size_t delta1 = static_cast<size_t>(data - datastart);
  const size_t delta2 = static_cast<size_t>(datalimit - datastart);
  // A zero step cannot be divided by, so the region counts as the whole.
  if (step0 == 0) {
    whole_size = Size(cols, rows);
    ofs = Point(0, 0);
    return;
  }
  // With step 10 and 1-byte elements, data 23 bytes after datastart gives y = 2 and x = 3.
  ofs.y = static_cast<int>(delta1 / step0);
  ofs.x = static_cast<int>((delta1 - step0 * static_cast<size_t>(ofs.y)) / esz);
  const size_t minstep = (static_cast<size_t>(ofs.x) + static_cast<size_t>(cols)) * esz;
  // Counts the rows that fit before datalimit if the last one reaches at least to the region's
  // right edge. Continuing the example with 4 columns and 100 bytes in total, minstep is 7 and the
  // height is (100 - 7) / 10 + 1 = 10.
  int64_t height = delta2 >= minstep ? static_cast<int64_t>((delta2 - minstep) / step0 + 1) : 1;
  height = std::max<int64_t>(height, static_cast<int64_t>(ofs.y) + rows);
  // What remains after the rows above the last one is the width: (100 - 10 * 9) / 1 = 10.
  int64_t width = static_cast<int64_t>((delta2 - step0 * static_cast<size_t>(height - 1)) / esz);
  width = std::max<int64_t>(width, static_cast<int64_t>(ofs.x) + cols);
  whole_size = Size(static_cast<int>(width), static_cast<int>(height));
}

// Moves the four edges of this header in place, positive amounts outward and negative ones inward,
// and stops at the borders of the whole matrix.
Mat& Mat::adjust_roi(int dtop, int dbottom, int dleft, int dright) {
  if (dims > 2) throw_arguments_error("a region is adjusted in a two-dimensional matrix", "ovix::Mat::adjust_roi");
  if (data == nullptr) return *this;
  Size whole;
  Point ofs;
  locate_roi(whole, ofs);
  const size_t esz = elem_size();
  auto clamp = [](int64_t v, int64_t hi) { return std::min<int64_t>(std::max<int64_t>(v, 0), hi); };
  int64_t row1 = clamp(static_cast<int64_t>(ofs.y) - dtop, whole.height);
  int64_t row2 = clamp(static_cast<int64_t>(ofs.y) + rows + dbottom, whole.height);
  int64_t col1 = clamp(static_cast<int64_t>(ofs.x) - dleft, whole.width);
  int64_t col2 = clamp(static_cast<int64_t>(ofs.x) + cols + dright, whole.width);
  // Shrinking by more than the extent makes the edges cross; swapping them keeps the row and
  // column counts from going negative.
  if (row1 > row2) std::swap(row1, row2);
  if (col1 > col2) std::swap(col1, col2);
  // The differences are signed, since growing to the top or left moves data backwards.
  data += (row1 - ofs.y) * static_cast<int64_t>(step.p[0]) + (col1 - ofs.x) * static_cast<int64_t>(esz);
  rows = static_cast<int>(row2 - row1);
  cols = static_cast<int>(col2 - col1);
  dataend = end_of(*this);
  // Here the flag can also be cleared, because the whole size is known.
  if (rows == whole.height && cols == whole.width)
    flags &= ~kSubMatrixFlag;
  else
    flags |= kSubMatrixFlag;
  update_continuity_flag();
  if (rows == 1) flags |= kContinuousFlag;
  return *this;
}

}  // namespace ovix
