// Growing and shrinking a matrix by rows (its first dimension).
#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "detail/errors.h"
#include "ovix/core/mat.h"

namespace ovix {

using detail::throw_arguments_error;

namespace {

// Rows the present block holds from data on, when this header may grow inside it: it must own
// a counted block of its own (a region would write over its parent's other rows).
size_t capacity_rows(const Mat& m) {
  if (m.data == nullptr || m.dims < 1) return 0;
  const size_t rows = static_cast<size_t>(m.size.p[0]);
  if (m.u == nullptr || m.is_submatrix() || !m.is_continuous() || m.step.p[0] == 0) return rows;
  // Measured in the block the record describes, not from datalimit: a header whose fields were
  // rewritten must not be grown past its block.
  const unsigned char* block = m.u->bytes_a;
  if (block == nullptr || m.data < block || m.data > block + m.u->unsigned_a) return rows;
  const size_t room = m.u->unsigned_a - static_cast<size_t>(m.data - block);
  return std::max(rows, room / m.step.p[0]);
}

int checked_rows(size_t sz, const char* func) {
  if (sz > static_cast<size_t>(INT_MAX)) throw_arguments_error("row count " + std::to_string(sz) + " too large", func);
  return static_cast<int>(sz);
}

}  // namespace

void Mat::set_rows(int new_rows) {
  size.p[0] = new_rows;
  if (data != nullptr) {
    size_t bytes = total() > 0 ? elem_size() : 0;
    if (bytes > 0)
      for (int i = 0; i < dims; ++i) bytes += static_cast<size_t>(size.p[i] - 1) * step.p[i];
    dataend = data + bytes;
  }
  update_continuity_flag();
}

void Mat::reserve(size_t sz) {
  static const char* const func = "ovix::Mat::reserve";
  const int wanted = checked_rows(sz, func);
  if (dims < 1 || sz <= capacity_rows(*this)) return;
  std::vector<int> sizes(size.p, size.p + dims);
  const int kept = sizes[0];
  sizes[0] = wanted;
  Mat grown;
  grown.allocator = allocator;
  grown.create(sizes, type());
  if (kept > 0 && data != nullptr) {
    Mat head(grown, Range(0, kept), Range::all());
    if (dims > 2) {
      std::vector<Range> ranges(static_cast<size_t>(dims), Range::all());
      ranges[0] = Range(0, kept);
      head = Mat(grown, ranges);
    }
    copy_to(head);  // walks both layouts: a region of a wider parent goes row by row
  }
  grown.set_rows(kept);
  *this = std::move(grown);
}

void Mat::reserve_buffer(size_t sz) {
  const size_t present = data != nullptr && u != nullptr && !is_submatrix() ? static_cast<size_t>(datalimit - data) : 0;
  if (sz <= present) return;
  size_t shape_bytes = 0;
  if (dims > 0) {
    shape_bytes = elem_size();
    for (int i = 0; i < dims; ++i) shape_bytes *= static_cast<size_t>(size.p[i]);
  }
  const size_t bytes = std::max(sz, shape_bytes);
  if (bytes > static_cast<size_t>(INT_MAX)) throw_arguments_error("buffer too large", "ovix::Mat::reserve_buffer");
  Mat block(1, static_cast<int>(bytes), OV_8UC1);
  // The shape stays, packed, over the new block; the old content is not carried over.
  std::vector<int> sizes(size.p, size.p + std::max(dims, 0));
  const int t = type();
  Mat view;
  if (dims > 0) {
    view = Mat(sizes, t, block.data);
  } else {
    view.flags = kMagicVal | kContinuousFlag | t;
  }
  view.u = block.u;
  view.addref();
  view.datastart = block.datastart;
  view.datalimit = block.datalimit;
  view.allocator = allocator;
  *this = std::move(view);
}

void Mat::resize(size_t sz) {
  static const char* const func = "ovix::Mat::resize";
  const int wanted = checked_rows(sz, func);
  if (dims < 1) throw_arguments_error("resize of a matrix without dimensions", func);
  const int present = size.p[0];
  if (wanted == present) return;
  if (wanted > present && sz > capacity_rows(*this)) {
    reserve(std::max<size_t>(sz, static_cast<size_t>(present) + static_cast<size_t>(present) / 2));
  }
  if (data == nullptr) {
    std::vector<int> sizes(size.p, size.p + dims);
    sizes[0] = wanted;
    create(sizes, type());
    return;
  }
  set_rows(wanted);
}

void Mat::resize(size_t sz, const Scalar& s) {
  const int present = dims >= 1 ? size.p[0] : 0;
  resize(sz);
  const int now = size.p[0];
  if (now <= present) return;
  if (dims > 2) {
    std::vector<Range> ranges(static_cast<size_t>(dims), Range::all());
    ranges[0] = Range(present, now);
    Mat(*this, ranges).fill_with(s);
  } else {
    Mat(*this, Range(present, now), Range::all()).fill_with(s);
  }
}

void Mat::push_back(const Mat& m) {
  static const char* const func = "ovix::Mat::push_back";
  if (m.data == nullptr || m.dims == 0 || m.total() == 0) return;
  if (data == nullptr && (dims == 0 || total() == 0)) {
    *this = m.clone();
    return;
  }
  bool same = m.type() == type() && m.dims == dims;
  for (int i = 1; same && i < dims; ++i) same = m.size.p[i] == size.p[i];
  if (!same) throw_arguments_error("the appended matrix differs in type or in extents beyond the first", func);
  const Mat src(m);  // keeps m's data alive should m be this matrix or share its block
  const int present = size.p[0];
  if (static_cast<int64_t>(present) + src.size.p[0] > INT_MAX) throw_arguments_error("row count too large", func);
  resize(static_cast<size_t>(present) + src.size.p[0]);
  std::vector<Range> ranges(static_cast<size_t>(dims), Range::all());
  ranges[0] = Range(present, present + src.size.p[0]);
  Mat tail = dims > 2 ? Mat(*this, ranges) : Mat(*this, ranges[0], Range::all());
  src.copy_to(tail);
}

void Mat::push_back_(const void* elem) {
  static const char* const func = "ovix::Mat::push_back_";
  if (elem == nullptr) throw_arguments_error("null element", func);
  if (dims == 0) create(0, 1, type());
  if (dims != 2 || cols != 1) throw_arguments_error("elements are appended to a matrix of one column", func);
  const size_t esz = elem_size();
  unsigned char copy[OV_CN_MAX * 8];
  std::memcpy(copy, elem, esz);  // elem may lie in this matrix's own block
  const int present = rows;
  resize(static_cast<size_t>(present) + 1);
  std::memcpy(data + static_cast<size_t>(present) * step.p[0], copy, esz);
}

void Mat::pop_back(size_t nelems) {
  const size_t present = dims >= 1 ? static_cast<size_t>(size.p[0]) : 0;
  if (nelems > present)
    throw_arguments_error("cannot remove " + std::to_string(nelems) + " rows of " + std::to_string(present),
                          "ovix::Mat::pop_back");
  if (nelems == 0) return;
  set_rows(static_cast<int>(present - nelems));
}

}  // namespace ovix
