// Iterators over image matrices: positioning of MatConstIterator and the plane stepping of
// NAryMatIterator.  The inline steps are in the header.

#include "ovix/core/mat_iterator.h"

#include <climits>
#include <cstdint>

#include "detail/errors.h"

namespace ovix {

namespace {

// Moves a cursor over the elements of a matrix in row-major order, and steps through planes of
// several equally shaped matrices at once. A MatConstIterator keeps its own matrix header and a
// current run, slice_start to slice_end: the whole data of a continuous matrix, otherwise one row
// of the last dimension. Positions pass through a linear index, which locate clamps and turns back
// into a pointer with its run. NAryMatIterator compares the shapes once in init, finds the largest
// trailing block that is contiguous in all arrays, and lets set_plane compute the block addresses
// for iter_index.
constexpr const char* kCtor = "ovix::MatConstIterator::MatConstIterator";

// a * b + c, saturated to [0, limit]; indices outside the matrix only need to land outside it.
int64_t clamp_add(int64_t a, int64_t b, int64_t limit) {
  int64_t r = 0;
  // A sum can overflow only when both addends have the same sign, so the sign of b tells the
  // direction. With limit 12, 5 + -9 gives 0 and 5 + 20 gives 12.
  if (__builtin_add_overflow(a, b, &r)) r = b < 0 ? INT64_MIN : INT64_MAX;
  return r < 0 ? 0 : r > limit ? limit : r;
}

// Extent k of m (dims 1 matrices keep their extent in rows).
int64_t extent(const Mat& m, int k) { return m.size.p[k]; }

// The row-major index of the element at ptr in the run starting at slice_start; elem_size > 0.
int64_t linear_index(const Mat& a, size_t elem_size, const unsigned char* ptr, const unsigned char* slice_start) {
  // In continuous data the byte distance from a.data is enough, and slice_start is not read.
  if (a.is_continuous() || a.dims <= 0) {
    return (reinterpret_cast<intptr_t>(ptr) - reinterpret_cast<intptr_t>(a.data)) / static_cast<intptr_t>(elem_size);
  }
  // The run is one row of the last dimension: its outer index comes from its start.
  const int d = a.dims;
  int64_t rem = reinterpret_cast<intptr_t>(slice_start) - reinterpret_cast<intptr_t>(a.data);
  int64_t outer = 0;
  // Peels the outer indices off the byte offset, outermost dimension first. In a 3 x 4 matrix of
  // 1-byte elements with step 100, a run starting at byte 200 has outer index 2, and a ptr 3 bytes
  // further on gives 2 * 4 + 3 = 11.
  for (int k = 0; k < d - 1; ++k) {
    const int64_t s = static_cast<int64_t>(a.step.p[k]);
    // A zero step cannot be divided by, so it counts as index 0.
    const int64_t i = s ? rem / s : 0;
    rem -= i * s;
    outer = outer * extent(a, k) + i;
  }
  const int64_t inner = (reinterpret_cast<intptr_t>(ptr) - reinterpret_cast<intptr_t>(slice_start)) /
                        static_cast<intptr_t>(elem_size);
  return outer * extent(a, d - 1) + inner;
}

}  // namespace

// --- MatConstIterator --------------------------------------------------------------------------

MatConstIterator::MatConstIterator()
    : m(nullptr), elem_size(0), ptr(nullptr), slice_start(nullptr), slice_end(nullptr), origin_(nullptr) {}

// Afterwards m points into this object, at held_, which is why copying has to redirect it. The run
// is cleared because it belonged to the previous matrix; the caller has to set a position next.
void MatConstIterator::attach(const Mat* matrix) {
  held_ = *matrix;
  origin_ = matrix;
  m = &held_;
  elem_size = held_.elem_size();
  ptr = slice_start = slice_end = nullptr;
}

MatConstIterator::MatConstIterator(const Mat* matrix) : MatConstIterator() {
  // Nothing can be positioned without a matrix: refused before anything is read through it.
  if (!matrix) detail::throw_arguments_error("an iterator needs a matrix, not a null pointer", kCtor);
  attach(matrix);
  // A continuous matrix is a single run over its total elements. For other matrices the bounds are
  // still null when the seek starts.
  if (held_.is_continuous()) {
    OVIX_CHECK(!held_.empty(), "!m->empty()", kCtor, "core/mat.inl", 1557);
    slice_start = held_.data;
    slice_end = held_.data + held_.total() * elem_size;
  }
  // A null index stands for offset 0, the first element. The move is absolute because ptr holds no
  // position to count from yet.
  seek(static_cast<const int*>(nullptr), false);
}

MatConstIterator::MatConstIterator(const Mat* matrix, int row, int col) : MatConstIterator() {
  OVIX_CHECK(matrix && matrix->dims <= 2, "m && m->dims <= 2", kCtor, "core/mat.inl", 1568);
  attach(matrix);
  if (held_.is_continuous()) {
    OVIX_CHECK(!held_.empty(), "!m->empty()", kCtor, "core/mat.inl", 1571);
    slice_start = held_.data;
    slice_end = held_.data + held_.total() * elem_size;
  }
  // seek reads as many indices as the matrix has dimensions, so col plays no part in a
  // one-dimensional matrix. A column past the end runs on into the next row: (1, 5) in a 3 x 4
  // matrix is 1 * 4 + 5 = 9, which is row 2, column 1.
  const int idx[2] = {row, col};
  seek(idx, false);
}

MatConstIterator::MatConstIterator(const Mat* matrix, Point pt) : MatConstIterator() {
  OVIX_CHECK(matrix && matrix->dims <= 2, "m && m->dims <= 2", kCtor, "core/mat.inl", 1583);
  attach(matrix);
  if (held_.is_continuous()) {
    OVIX_CHECK(!held_.empty(), "!m->empty()", kCtor, "core/mat.inl", 1586);
    slice_start = held_.data;
    slice_end = held_.data + held_.total() * elem_size;
  }
  // The index order is row then column, so y comes before x.
  const int idx[2] = {pt.y, pt.x};
  seek(idx, false);
}

MatConstIterator::MatConstIterator(const MatConstIterator& it)
    : m(it.m),
      elem_size(it.elem_size),
      ptr(it.ptr),
      slice_start(it.slice_start),
      slice_end(it.slice_end),
      held_(it.held_),
      origin_(it.origin_) {
  // The copied pointer would lead into the other iterator's held_ and dangle once that iterator is
  // gone.
  if (it.m == &it.held_) m = &held_;
}

MatConstIterator& MatConstIterator::operator=(const MatConstIterator& it) {
  if (this == &it) return *this;
  held_ = it.held_;
  // Same redirection as in the copy constructor: an m that pointed at the source's own header must
  // point at ours.
  m = it.m == &it.held_ ? &held_ : it.m;
  origin_ = it.origin_;
  elem_size = it.elem_size;
  ptr = it.ptr;
  slice_start = it.slice_start;
  slice_end = it.slice_end;
  return *this;
}

MatConstIterator::~MatConstIterator() {
  m = nullptr;
  ptr = slice_start = slice_end = nullptr;
}

// Changes the matrix and its origin only; elem_size, ptr and the slice bounds keep their values.
void MatConstIterator::assign_matrix(const Mat* matrix) {
  if (!matrix) {
    held_ = Mat();
    m = nullptr;
    origin_ = nullptr;
    return;
  }
  if (matrix != &held_) held_ = *matrix;
  m = &held_;
  origin_ = matrix;
}

const unsigned char* MatConstIterator::operator[](ptrdiff_t i) const {
  if (!m || i == 0) return ptr;
  // Unsigned arithmetic lets a negative i wrap to the right address without forming an
  // out-of-range pointer. A candidate inside the current run is the answer; one at slice_end or
  // beyond needs the full computation, since the next element may lie in another run.
  const uintptr_t candidate = reinterpret_cast<uintptr_t>(ptr) + static_cast<uintptr_t>(i) * elem_size;
  if (candidate >= reinterpret_cast<uintptr_t>(slice_start) && candidate < reinterpret_cast<uintptr_t>(slice_end)) {
    return reinterpret_cast<const unsigned char*>(candidate);
  }
  if (elem_size == 0) refuse_zero_element("ovix::MatConstIterator::seek");
  // Takes just the pointer of the computed place, so the iterator itself does not move. Offsets
  // past either end stop at the first element or at the end position.
  return locate(*m, elem_size, ptr, slice_start, i, true).ptr;
}

ptrdiff_t MatConstIterator::lpos() const {
  if (!m) return 0;
  if (elem_size == 0) refuse_zero_element("ovix::MatConstIterator::lpos");
  return linear_index(*m, elem_size, ptr, slice_start);
}

void MatConstIterator::pos(int* idx) const {
  if (!m || !idx) return;
  const Mat& a = *m;
  int64_t lin = lpos();
  for (int k = a.dims - 1; k >= 0; --k) {
    const int64_t n = extent(a, k);
    // Dimension 0 takes whatever quotient is left without reducing it, so the end position stays
    // distinguishable: index 12 in a 3 x 4 matrix gives column 0 and row 3. An inner extent of 0
    // is skipped, as it cannot be a divisor.
    if (k == 0 || n <= 0) {
      idx[k] = static_cast<int>(k == 0 ? lin : 0);
      if (k == 0) break;
      continue;
    }
    idx[k] = static_cast<int>(lin % n);
    lin /= n;
  }
}

Point MatConstIterator::pos() const {
  if (!m) return Point();
  if (m->dims > 2) {
    detail::throw_arguments_error("a row and column need a matrix of at most two dimensions; pos(int *) gives all indices",
                                  "ovix::MatConstIterator::pos");
  }
  int idx[2] = {0, 0};
  pos(idx);
  // Point takes x first, so the column index leads. With fewer than two dimensions x is 0 and the
  // index goes into y.
  return m->dims == 2 ? Point(idx[1], idx[0]) : Point(0, idx[0]);
}

void MatConstIterator::refuse_zero_element(const char* function) {
  throw exceptions::MathError("the iterator's element size is 0", function, "core/mat_iterator.cpp", 0);
}

// Computes a position without touching iterator state: the element pointer, then the start and end
// of its run. A relative offset counts from the linear index of ptr, an absolute one from 0, and
// both are clamped to 0 through total.
MatConstIterator::Place MatConstIterator::locate(const Mat& a, size_t elem_size, const unsigned char* ptr,
                                                 const unsigned char* slice_start, ptrdiff_t ofs,
                                                 bool relative) noexcept {
  const int64_t total = a.dims > 0 ? static_cast<int64_t>(a.total()) : 0;
  const int64_t target = clamp_add(relative ? linear_index(a, elem_size, ptr, slice_start) : 0, ofs, total);
  if (a.is_continuous()) {
    const unsigned char* start = a.data;
    return {start + target * elem_size, start, start + total * elem_size};
  }
  const int d = a.dims;
  const int64_t run = d > 0 ? extent(a, d - 1) : 0;
  if (total <= 0 || run <= 0) return {a.data, a.data, a.data};
  int64_t outer = target / run, inner = target % run;
  // In a 3 x 4 matrix the end index 12 divides into outer 3, inner 0, a row that does not exist.
  // It becomes outer 2, inner 4, which is the end of the last run.
  if (target == total) {  // the end: one past the last element of the last run
    outer -= 1;
    inner = run;
  }
  const unsigned char* base = a.data;
  // Splits the run number into outer indices, innermost first. For extents 2 x 3 x 4 and target
  // 17, run 4 gives index 1 in dimension 1 and index 1 in dimension 0.
  for (int k = d - 2; k >= 0; --k) {
    const int64_t n = extent(a, k);
    base += (outer % n) * static_cast<int64_t>(a.step.p[k]);
    outer /= n;
  }
  return {base + inner * static_cast<int64_t>(elem_size), base, base + run * static_cast<int64_t>(elem_size)};
}

void MatConstIterator::seek(ptrdiff_t ofs, bool relative) { relocate(ofs, relative); }

void MatConstIterator::seek(const int* idx, bool relative) {
  if (!m) return;
  const Mat& a = *m;
  const int64_t total = a.dims > 0 ? static_cast<int64_t>(a.total()) : 0;
  int64_t ofs = 0;
  if (idx) {
    // Row-major linear index; anything beyond the matrix only needs to stay beyond it.
    for (int k = 0; k < a.dims; ++k) {
      // Folds the indices one dimension at a time: (1, 2, 3) in 2 x 3 x 4 goes 1, then 1 * 3 + 2 =
      // 5, then 5 * 4 + 3 = 23.
      int64_t scaled = 0;
      if (__builtin_mul_overflow(ofs, extent(a, k), &scaled) || __builtin_add_overflow(scaled, idx[k], &ofs)) {
        ofs = idx[k] < 0 ? -1 : total + 1;
        break;
      }
      if (ofs > total) ofs = total + 1;
      if (ofs < -total - 1) ofs = -total - 1;
    }
  }
  seek(static_cast<ptrdiff_t>(ofs), relative);
}

MatConstIterator operator+(const MatConstIterator& a, ptrdiff_t ofs) {
  MatConstIterator b(a);
  b += ofs;
  return b;
}

MatConstIterator operator+(ptrdiff_t ofs, const MatConstIterator& a) { return a + ofs; }

MatConstIterator operator-(const MatConstIterator& a, ptrdiff_t ofs) {
  MatConstIterator b(a);
  b += -ofs;
  return b;
}

// Iterators over different matrices have no distance; PTRDIFF_MAX marks that case.
ptrdiff_t operator-(const MatConstIterator& a, const MatConstIterator& b) {
  if (!a.same_matrix(b)) return PTRDIFF_MAX;
  if (a.elem_size == 0) {
    throw exceptions::MathError("distance of iterators whose element size is 0", "ovix::operator-",
                                "core/mat_iterator.cpp", 0);
  }
  // A shared slice_end means both stand in the same run, where the byte distance suffices. Across
  // runs there can be gaps between rows, so linear indices are subtracted instead.
  if (a.slice_end == b.slice_end) {
    return (reinterpret_cast<intptr_t>(a.ptr) - reinterpret_cast<intptr_t>(b.ptr)) / static_cast<intptr_t>(a.elem_size);
  }
  return a.lpos() - b.lpos();
}

bool operator==(const MatConstIterator& a, const MatConstIterator& b) { return a.same_matrix(b) && a.ptr == b.ptr; }
bool operator!=(const MatConstIterator& a, const MatConstIterator& b) { return !(a == b); }
// The ordering operators compare addresses alone, without the matrix test that == makes, so they
// are meaningful just for iterators over one matrix.
bool operator<(const MatConstIterator& a, const MatConstIterator& b) { return a.ptr < b.ptr; }
bool operator<=(const MatConstIterator& a, const MatConstIterator& b) { return a.ptr <= b.ptr; }
bool operator>(const MatConstIterator& a, const MatConstIterator& b) { return a.ptr > b.ptr; }
bool operator>=(const MatConstIterator& a, const MatConstIterator& b) { return a.ptr >= b.ptr; }

// --- NAryMatIterator ---------------------------------------------------------------------------

NAryMatIterator::NAryMatIterator()
    : arrays(nullptr), planes(nullptr), ptrs(nullptr), narrays(0), nplanes(0), size(0), iter_depth(0), iter_index(0) {}

NAryMatIterator::NAryMatIterator(const Mat** arrays_, unsigned char** ptrs_, int narrays_) : NAryMatIterator() {
  init(arrays_, nullptr, ptrs_, narrays_);
}

NAryMatIterator::NAryMatIterator(const Mat** arrays_, Mat* planes_, int narrays_) : NAryMatIterator() {
  init(arrays_, planes_, nullptr, narrays_);
}

NAryMatIterator::~NAryMatIterator() {}

void NAryMatIterator::init(const Mat** arrays_, Mat* planes_, unsigned char** ptrs_, int narrays_) {
  static const char* const func = "ovix::NAryMatIterator::init";
  int count = 0;
  if (arrays_) {
    // A negative count means the list ends with a null pointer.
    if (narrays_ < 0) {
      while (arrays_[count]) ++count;
    } else {
      count = narrays_;
    }
  }
  for (int i = 0; i < count; ++i) {
    const Mat* a = arrays_[i];
    if (!a) detail::throw_arguments_error("array " + std::to_string(i) + " is a null pointer", func);
    // Extents and dimension counts must match because one plane layout serves the whole list.
    // Element types are not compared and may differ.
    if (a->dims != arrays_[0]->dims) detail::throw_arguments_error("the arrays differ in their dimension count", func);
    for (int k = 0; k < a->dims; ++k) {
      if (a->size.p[k] != arrays_[0]->size.p[k]) detail::throw_arguments_error("the arrays differ in their extents", func);
    }
  }
  // The lists are kept by pointer and used again at each step, so they must outlive the iteration.
  arrays = arrays_;
  planes = planes_;
  ptrs = ptrs_;
  narrays = count;
  iter_index = 0;
  iter_depth = 0;
  nplanes = 0;
  size = 0;
  if (count == 0) return;

  // The plane: the trailing dimensions from iter_depth on that are continuous in every array.
  const int d = arrays_[0]->dims;
  int depth = d > 0 ? d - 1 : 0;
  for (; depth > 0; --depth) {
    bool continuous = true;
    const int k = depth - 1;
    for (int i = 0; i < count && continuous; ++i) {
      const Mat* a = arrays_[i];
      // Dimension k joins the plane when its step equals the full byte length of dimension k + 1,
      // in every array. For 2 x 3 x 4 bytes, steps 12, 4, 1 join completely; a second array with
      // steps 20, 4, 1 fails at k = 0, which leaves two planes of 12 elements.
      continuous = a->step.p[k] == a->step.p[k + 1] * static_cast<size_t>(a->size.p[k + 1]);
    }
    if (!continuous) break;
  }
  size_t inner = 1, outer = 1;
  for (int k = 0; k < d; ++k) (k < depth ? outer : inner) *= static_cast<size_t>(arrays_[0]->size.p[k]);
  // The plane size becomes the int column count of the headers built in set_plane.
  if (inner > static_cast<size_t>(INT_MAX)) detail::throw_arguments_error("a plane of more than INT_MAX elements", func);
  iter_depth = depth;
  size = inner;
  // With a zero extent there are no planes, and set_plane is not called, so the caller's lists
  // stay as they were.
  nplanes = inner ? outer : 0;
  if (nplanes) set_plane();
}

void NAryMatIterator::set_plane() {
  for (int i = 0; i < narrays; ++i) {
    const Mat* a = arrays[i];
    unsigned char* base = a->data;
    size_t rem = iter_index;
    // Reads iter_index as a mixed-radix number over the dimensions outside the plane, with the
    // last of them varying fastest.
    for (int k = iter_depth - 1; k >= 0; --k) {
      const size_t n = static_cast<size_t>(a->size.p[k]);
      base += (rem % n) * a->step.p[k];
      rem /= n;
    }
    if (ptrs) ptrs[i] = base;
    // Each plane is a one-row header over the array's own data; a null base gives an empty matrix.
    if (planes) planes[i] = base ? Mat(1, static_cast<int>(size), a->type(), base) : Mat();
  }
}

NAryMatIterator& NAryMatIterator::operator++() {
  // Stepping stops on the last plane, so the end has to be found by counting to nplanes. Adding 1
  // on the left also copes with nplanes 0, where nplanes - 1 would wrap.
  if (iter_index + 1 >= nplanes) return *this;
  ++iter_index;
  set_plane();
  return *this;
}

// The returned iterator has the old iter_index, but the caller's ptrs or planes have already been
// refilled for the next plane.
NAryMatIterator NAryMatIterator::operator++(int) {
  NAryMatIterator before(*this);
  ++*this;
  return before;
}

}  // namespace ovix
