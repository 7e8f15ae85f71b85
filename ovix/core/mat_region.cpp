// Regions of a matrix: headers sharing the source's data, and deep copies.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "detail/errors.h"
#include "detail/mat_rows.h"
#include "ovix/core/mat.h"

namespace ovix {

using detail::throw_arguments_error;

namespace {

// The span of r over an extent, all() meaning the whole of it; refused unless
// 0 <= start <= end <= extent.
Range resolve(const Range& r, int extent, const char* what) {
  // Tested before the bounds, as all() is a marker and not a real span. An empty range such as [3,
  // 3) passes the check below.
  if (r == Range::all()) return Range(0, extent);
  if (r.start < 0 || r.start > r.end || r.end > extent)
    throw_arguments_error(std::string(what) + " range [" + std::to_string(r.start) + ", " + std::to_string(r.end) +
                              ") outside the extent " + std::to_string(extent),
                          "ovix::Mat::Mat");
  return r;
}

}  // namespace

Mat::Mat(const Mat& m, const Range& row_range, const Range& col_range) : Mat() {
  // Dimensions after the first two are taken whole, and the constructor for a list of ranges does
  // the work.
  if (m.dims > 2) {
    std::vector<Range> ranges(static_cast<size_t>(m.dims), Range::all());
    ranges[0] = row_range;
    ranges[1] = col_range;
    *this = Mat(m, ranges);
    return;
  }
  if (m.dims < 2 && !(row_range == Range::all() && col_range == Range::all()))
    throw_arguments_error("a region of a matrix without dimensions", "ovix::Mat::Mat");
  // Both spans are checked against m before its header is taken over.
  const Range r = resolve(row_range, m.rows, "row");
  const Range c = resolve(col_range, m.cols, "column");
  *this = m;
  if (dims < 2) return;
  const size_t esz = OV_ELEM_SIZE(flags);
  // The flag is added but not cleared here, so a full-size region of a submatrix still counts as a
  // submatrix.
  if (r.size() != m.rows || c.size() != m.cols) flags |= kSubMatrixFlag;
  rows = r.size();
  cols = c.size();
  if (data != nullptr) {
    // The step stays that of the source. With 3-byte elements and step 30, rows [2, 5) and columns
    // [4, 6) move data by 2 * 30 + 4 * 3 = 72 bytes, and dataend lies 2 * 30 + 2 * 3 = 66 bytes
    // after that.
    data += static_cast<size_t>(r.start) * step.p[0] + static_cast<size_t>(c.start) * esz;
    dataend = rows > 0 && cols > 0 ? data + static_cast<size_t>(rows - 1) * step.p[0] + static_cast<size_t>(cols) * esz
                                   : data;
  }
  update_continuity_flag();
  // A single row has no gap to a following one, whatever its step.
  if (rows == 1) flags |= kContinuousFlag;
}

// The far edges are added in 64 bits and capped, so x + width cannot overflow int before the range
// check sees it.
Mat::Mat(const Mat& m, const Rect& roi)
    : Mat(m,
          Range(roi.y, static_cast<int>(std::min<int64_t>(static_cast<int64_t>(roi.y) + roi.height, INT32_MAX - 1))),
          Range(roi.x, static_cast<int>(std::min<int64_t>(static_cast<int64_t>(roi.x) + roi.width, INT32_MAX - 1)))) {
  if (roi.width < 0 || roi.height < 0) throw_arguments_error("negative rectangle extent", "ovix::Mat::Mat");
}

Mat::Mat(const Mat& m, const std::vector<Range>& ranges) : Mat() {
  if (ranges.size() != static_cast<size_t>(m.dims) || m.dims == 0)
    throw_arguments_error("one range per dimension expected: " + std::to_string(m.dims) + " dimensions, " +
                              std::to_string(ranges.size()) + " ranges",
                          "ovix::Mat::Mat");
  std::vector<Range> spans;
  spans.reserve(ranges.size());
  // Every range is resolved before the header is taken over, so offsets are computed from checked
  // spans.
  for (int i = 0; i < m.dims; ++i) spans.push_back(resolve(ranges[i], m.size.p[i], "dimension"));
  *this = m;
  bool whole = true;
  size_t offset = 0;
  for (int i = 0; i < dims; ++i) {
    if (spans[i].size() != m.size.p[i]) whole = false;
    size.p[i] = spans[i].size();
    offset += static_cast<size_t>(spans[i].start) * step.p[i];
  }
  if (!whole) flags |= kSubMatrixFlag;
  if (data != nullptr) {
    data += offset;
    dataend = data;
    // An empty region keeps dataend at data; size - 1 would wrap for a zero extent.
    if (total() > 0) {
      const unsigned char* last = data;
      for (int i = 0; i < dims; ++i) last += static_cast<size_t>(size.p[i] - 1) * step.p[i];
      // last points at the last element, and one innermost step further is its end.
      dataend = last + step.p[dims - 1];
    }
  }
  update_continuity_flag();
}

Mat Mat::clone() const {
  Mat out;
  if (dims == 0) return out;
  out.create(dims, size.p, type());
  if (out.data == nullptr || data == nullptr) return out;
  unsigned char* dst = out.data;
  // Source runs may have gaps between them, while the copy is filled back to back, so dst advances
  // by the bytes copied and not by the source's steps.
  detail::for_each_run(*this, [&](const unsigned char* src, size_t bytes) {
    std::memcpy(dst, src, bytes);
    dst += bytes;
  });
  return out;
}

}  // namespace ovix
