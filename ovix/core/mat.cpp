// Construction, storage and queries of the image matrix.
#include "ovix/core/mat.h"

#include <algorithm>
#include <string>
#include <utility>

#include "detail/errors.h"

namespace ovix {

using detail::throw_arguments_error;

namespace {

// The upper bound lets callers or the type into flags without reaching bits beyond the type mask.
void check_type(int type, const char* func) {
  if (type < 0 || type > OV_MAT_TYPE_MASK) throw_arguments_error("invalid element type " + std::to_string(type), func);
}

int type_of(DepthTypes depth, int channels, const char* func) {
  const int d = static_cast<int>(depth);
  // 16-bit floats have no enumerator but are a depth of the library.
  if (d < OV_8U || d > OV_16F) throw_arguments_error("invalid depth " + std::to_string(d), func);
  if (channels < 1 || channels > OV_CN_MAX) throw_arguments_error("invalid channel count " + std::to_string(channels), func);
  return OV_MAKETYPE(d, channels);
}

// Extents must be non-negative and their byte product fit a size_t; answers the byte count.
size_t checked_bytes(int ndims, const int* sizes, size_t esz, const char* func) {
  if (ndims < 0 || ndims > OV_MAX_DIM) throw_arguments_error("dimension count outside 0..32", func);
  if (ndims > 0 && sizes == nullptr) throw_arguments_error("null extents", func);
  size_t bytes = esz;
  for (int i = 0; i < ndims; ++i) {
    // Each extent is checked before its cast, which would turn -1 into a huge number. With ndims =
    // 0 the answer is esz, not 0, which is why create also tests the dimension count before
    // allocating.
    if (sizes[i] < 0) throw_arguments_error("negative matrix extent", func);
    if (__builtin_mul_overflow(bytes, static_cast<size_t>(sizes[i]), &bytes)) throw_arguments_error("matrix too large", func);
  }
  return bytes;
}

// One-dimensional requests become a column of n rows: a matrix with data has at least two dims.
struct Shape {
  int ndims;
  int sizes[OV_MAX_DIM];
  // Reads s without checks, so the count and the pointer must have been verified before a Shape is
  // built.
  Shape(int n, const int* s) : ndims(n == 1 ? 2 : n) {
    if (n == 1) {
      sizes[0] = s[0];
      sizes[1] = 1;
    } else {
      for (int i = 0; i < n && i < OV_MAX_DIM; ++i) sizes[i] = s[i];
    }
  }
};

// Compared as size_t first, so that a very long vector cannot wrap in the cast to int.
int vector_dims(const std::vector<int>& sizes, const char* func) {
  if (sizes.size() > static_cast<size_t>(OV_MAX_DIM)) throw_arguments_error("dimension count outside 0..32", func);
  return static_cast<int>(sizes.size());
}

// Storage of the extents and steps of a matrix of more than two dimensions: the steps, then the
// dimension count and the extents, so that size.p[-1] holds the count.
size_t shape_block_words(int ndims) {
  // With 8-byte size_t and 4-byte int, 3 dimensions need 24 + 16 = 40 bytes, or 5 words, and 4
  // need 32 + 20 = 52 bytes, rounded up to 7. The steps come first because they have the stricter
  // alignment.
  const size_t bytes = ndims * sizeof(size_t) + (ndims + 1) * sizeof(int);
  return (bytes + sizeof(size_t) - 1) / sizeof(size_t);
}

// The record names the allocator that must free it; the standard one serves when it names none.
// The allocator of the header that drops the last reference plays no part.
void release_record(MatData* u) noexcept {
  auto* owner = static_cast<MatAllocator*>(u->pointer_a);
  (owner != nullptr ? owner : Mat::get_std_allocator())->deallocate(u);
}

}  // namespace

bool MatSize::operator==(const MatSize& sz) const {
  // Two null sizes are equal; a null one differs from any other.
  if (p == nullptr || sz.p == nullptr) return p == sz.p;
  const int d = dims();
  if (d != sz.dims()) return false;
  if (d <= 2) return d <= 0 || (p[0] == sz.p[0] && (d < 2 || p[1] == sz.p[1]));
  return std::equal(p, p + d, sz.p);
}

// size.p points at this header's own rows, so a header can never be copied byte by byte; copying
// and swapping have to set the pointer again. Most other constructors delegate here first, so the
// object counts as built and the destructor cleans up if their body throws.
Mat::Mat() noexcept
    : flags(kMagicVal),
      dims(0),
      rows(0),
      cols(0),
      data(nullptr),
      datastart(nullptr),
      dataend(nullptr),
      datalimit(nullptr),
      allocator(nullptr),
      u(nullptr),
      size(&rows),
      step() {}

Mat::Mat(int rows_, int cols_, int type_) : Mat() { create(rows_, cols_, type_); }

Mat::Mat(int rows_, int cols_, DepthTypes depth_, int channels_, void* data_, size_t step_) : Mat() {
  const int t = type_of(depth_, channels_, "ovix::Mat::Mat");
  if (data_ == nullptr) {
    create(rows_, cols_, t);
    return;
  }
  // Only the row step is passed on: init_external always sets the last step to the element size
  // and never reads the 0.
  const size_t steps[2] = {step_, 0};
  const int sizes[2] = {rows_, cols_};
  init_external(2, sizes, t, data_, step_ == kAutoStep ? nullptr : steps);
}

Mat::Mat(int rows_, int cols_, DepthTypes depth_, int channels_, const Scalar& s) : Mat() {
  const int sizes[2] = {rows_, cols_};
  init_filled(2, sizes, type_of(depth_, channels_, "ovix::Mat::Mat"), s);
}

// Size holds width before height, while the extents go rows first.
Mat::Mat(Size size_, int type_) : Mat() { create(size_.height, size_.width, type_); }

Mat::Mat(int rows_, int cols_, int type_, const Scalar& s) : Mat() {
  const int sizes[2] = {rows_, cols_};
  init_filled(2, sizes, type_, s);
}

Mat::Mat(Size size_, int type_, const Scalar& s) : Mat() {
  const int sizes[2] = {size_.height, size_.width};
  init_filled(2, sizes, type_, s);
}

Mat::Mat(const std::vector<int>& sizes, int type_) : Mat() { create(sizes, type_); }

Mat::Mat(const std::vector<int>& sizes, int type_, const Scalar& s) : Mat() {
  init_filled(vector_dims(sizes, "ovix::Mat::Mat"), sizes.data(), type_, s);
}

// Shares the elements and copies only the header, so writes through either matrix show in both.
Mat::Mat(const Mat& m)
    : flags(m.flags),
      dims(m.dims),
      rows(m.rows),
      cols(m.cols),
      data(m.data),
      datastart(m.datastart),
      dataend(m.dataend),
      datalimit(m.datalimit),
      allocator(m.allocator),
      u(nullptr),
      size(&rows),
      step() {
  if (m.dims <= 2) {
    step.p[0] = m.step.p[0];
    step.p[1] = m.step.p[1];
  } else {
    // The inline storage has room for two extents only, so dims stays 0 until copy_size has set up
    // a larger block.
    dims = 0;
    copy_size(m);
  }
  // Counted last, so that a failed allocation above leaves the count untouched.
  u = m.u;
  addref();
}

Mat::Mat(int rows_, int cols_, int type_, void* data_, size_t step_) : Mat() {
  const size_t steps[2] = {step_, 0};
  const int sizes[2] = {rows_, cols_};
  init_external(2, sizes, type_, data_, step_ == kAutoStep ? nullptr : steps);
}

Mat::Mat(Size size_, int type_, void* data_, size_t step_) : Mat() {
  const size_t steps[2] = {step_, 0};
  const int sizes[2] = {size_.height, size_.width};
  init_external(2, sizes, type_, data_, step_ == kAutoStep ? nullptr : steps);
}

Mat::Mat(const std::vector<int>& sizes, int type_, void* data_, const size_t* steps) : Mat() {
  init_external(vector_dims(sizes, "ovix::Mat::Mat"), sizes.data(), type_, data_, steps);
}

// Leaves m as a valid empty matrix.
Mat::Mat(Mat&& m) noexcept : Mat() { swap(m); }

Mat& Mat::operator=(const Mat& m) {
  if (this != &m) {
    // The copy takes its reference before tmp releases the old storage, so the elements survive
    // even when both headers share them, and a failed copy leaves this matrix unchanged.
    Mat tmp(m);
    swap(tmp);
  }
  return *this;
}

Mat& Mat::operator=(Mat&& m) noexcept {
  if (this != &m) {
    // Moving through tmp leaves m empty and releases the old contents here, at the end of the
    // block, instead of parking them in m.
    Mat tmp(std::move(m));
    swap(tmp);
  }
  return *this;
}

Mat::~Mat() {
  // release zeroes the extents and may read the count in front of them, so the shape block must
  // still exist; it is freed second.
  release();
  free_shape_storage();
}

void Mat::swap(Mat& o) noexcept {
  // Must be noted before the pointers are exchanged: afterwards a header with inline storage would
  // be pointing into the other object, and the comparison would no longer tell.
  const bool this_inline = step.p == step.buf;
  const bool other_inline = o.step.p == o.step.buf;
  std::swap(flags, o.flags);
  std::swap(dims, o.dims);
  std::swap(rows, o.rows);
  std::swap(cols, o.cols);
  std::swap(data, o.data);
  std::swap(datastart, o.datastart);
  std::swap(dataend, o.dataend);
  std::swap(datalimit, o.datalimit);
  std::swap(allocator, o.allocator);
  std::swap(u, o.u);
  std::swap(step.buf[0], o.step.buf[0]);
  std::swap(step.buf[1], o.step.buf[1]);
  std::swap(step.p, o.step.p);
  std::swap(size.p, o.size.p);
  // Inline storage stays with its own header.
  if (other_inline) {
    step.p = step.buf;
    size.p = &rows;
  }
  if (this_inline) {
    o.step.p = o.step.buf;
    o.size.p = &o.rows;
  }
}

void Mat::free_shape_storage() noexcept {
  if (step.p != step.buf) {
    // Steps and extents share one block that begins at step.p, so this single delete frees both,
    // and size.p must be reset along with it.
    delete[] step.p;
    step.p = step.buf;
    size.p = &rows;
  }
}

void Mat::set_shape(int ndims, const int* sizes, const size_t* steps, size_t esz) {
  if (ndims > 2) {
    // Allocated before the old block is freed, so a failure leaves the header intact. The old
    // block is gone before the values are copied, so sizes and steps must not point into it.
    size_t* block = new size_t[shape_block_words(ndims)];
    free_shape_storage();
    step.p = block;
    size.p = reinterpret_cast<int*>(block + ndims) + 1;
    size.p[-1] = ndims;
    dims = ndims;
    // Marks a matrix whose extents can be read only through size.p.
    rows = cols = -1;
  } else {
    free_shape_storage();
    dims = ndims;
    rows = ndims > 0 ? sizes[0] : 0;
    cols = ndims > 1 ? sizes[1] : 0;
    step.buf[0] = step.buf[1] = 0;
  }
  for (int i = 0; i < ndims; ++i) size.p[i] = sizes[i];
  if (steps != nullptr) {
    for (int i = 0; i < ndims; ++i) step.p[i] = steps[i];
  } else if (ndims > 0) {
    // Packed steps grow from the last dimension outwards: a 2 x 3 matrix of 4-byte elements gets a
    // column step of 4 and a row step of 12. An extent of 0 makes the steps outside it 0.
    size_t s = esz;
    for (int i = ndims - 1; i >= 0; --i) {
      step.p[i] = s;
      s *= static_cast<size_t>(sizes[i]);
    }
  }
}

void Mat::copy_size(const Mat& m) {
  if (m.dims <= 2) {
    free_shape_storage();
    dims = m.dims;
    rows = m.rows;
    cols = m.cols;
    step.buf[0] = m.step.p[0];
    step.buf[1] = m.step.p[1];
    return;
  }
  // The steps are given, so the element size is never used and 0 will do.
  set_shape(m.dims, m.size.p, m.step.p, 0);
}

void Mat::update_continuity_flag() {
  bool continuous = true;
  if (dims > 0) {
    // Leading dimensions of extent 1 or less are skipped because their step is never taken: one
    // row of 5 bytes is continuous even with a step of 8, while three such rows are not, as 5 * 1
    // differs from 8.
    int first = 0;
    while (first < dims - 1 && size.p[first] <= 1) ++first;
    for (int j = dims - 1; j > first && continuous; --j) {
      if (step.p[j] * static_cast<size_t>(size.p[j]) != step.p[j - 1]) continuous = false;
    }
  }
  flags = continuous ? (flags | kContinuousFlag) : (flags & ~kContinuousFlag);
}

void Mat::addref() noexcept {
  // A header on caller memory, or an empty one, has no record and counts nothing.
  if (u != nullptr) __atomic_add_fetch(&u->int_a, 1, __ATOMIC_ACQ_REL);
}

void Mat::release() noexcept {
  // The decrement and the test are one atomic step, so when several headers let go at once exactly
  // one of them sees 0 and frees the record.
  if (u != nullptr && __atomic_sub_fetch(&u->int_a, 1, __ATOMIC_ACQ_REL) == 0) release_record(u);
  u = nullptr;
  data = nullptr;
  datastart = dataend = datalimit = nullptr;
  // Never more extents than the storage size.p designates holds, whatever dims says.
  if (size.p != nullptr) {
    // The type, the dimension count and the allocator stay; only the data and the extents go, so a
    // later create can still use the same allocator.
    const int n = size.p == &rows ? std::min(dims, 2) : std::min(dims, size.p[-1]);
    for (int i = 0; i < n; ++i) size.p[i] = 0;
  }
}

void Mat::deallocate() noexcept { release(); }

void Mat::create(int rows_, int cols_, int type_) {
  const int sizes[2] = {rows_, cols_};
  create(2, sizes, type_);
}

void Mat::create(int rows_, int cols_, DepthTypes depth_, int channels_) {
  create(rows_, cols_, type_of(depth_, channels_, "ovix::Mat::create"));
}

void Mat::create(Size size_, int type_) { create(size_.height, size_.width, type_); }

void Mat::create(const std::vector<int>& sizes, int type_) {
  create(vector_dims(sizes, "ovix::Mat::create"), sizes.data(), type_);
}

void Mat::create(int ndims, const int* sizes, int type_) {
  static const char* const func = "ovix::Mat::create";
  check_type(type_, func);
  if (ndims < 0 || ndims > OV_MAX_DIM) throw_arguments_error("dimension count outside 0..32", func);
  if (ndims > 0 && sizes == nullptr) throw_arguments_error("null extents", func);
  // Copies the extents, so sizes may point into this very header, which is replaced below.
  const Shape shape(ndims, sizes);
  const size_t esz = OV_ELEM_SIZE(type_);
  const size_t bytes = checked_bytes(shape.ndims, shape.sizes, esz, func);

  // A matching matrix keeps its storage, its old contents, any row padding and its sharing with
  // other headers. Callers must therefore write every element and step through rows by the row
  // step.
  if (data != nullptr && dims == shape.ndims && type() == type_ &&
      std::equal(shape.sizes, shape.sizes + shape.ndims, size.p))
    return;

  // Everything is built in tmp, so a throwing allocation leaves this matrix as it was; after the
  // swap tmp drops the old reference.
  Mat tmp;
  tmp.set_shape(shape.ndims, shape.sizes, nullptr, esz);
  // Fresh storage is packed, so the continuity flag needs no check.
  tmp.flags = kMagicVal | kContinuousFlag | type_;
  tmp.allocator = allocator;
  // A matrix with a zero extent keeps its shape and type but gets neither a record nor data.
  if (bytes > 0 && shape.ndims > 0) {
    MatAllocator* a = allocator != nullptr ? allocator : get_default_allocator();
    tmp.u = a->allocate(shape.ndims, shape.sizes, type_, nullptr, nullptr, kAccessRW, kUsageDefault);
    // The one reference belongs to tmp and passes to this header in the swap.
    tmp.u->int_a = 1;
    tmp.data = tmp.u->bytes_a;
    tmp.datastart = tmp.data;
    tmp.dataend = tmp.datalimit = tmp.data + bytes;
  }
  swap(tmp);
}

void Mat::init_filled(int ndims, const int* sizes, int type_, const Scalar& s) {
  check_type(type_, "ovix::Mat::Mat");
  // Refused before create, so no storage is allocated for a fill that cannot be done.
  if (OV_MAT_CN(type_) > 4) throw_arguments_error("a scalar fills at most 4 channels", "ovix::Mat::Mat");
  create(ndims, sizes, type_);
  fill_with(s);
}

void Mat::init_external(int ndims, const int* sizes, int type_, void* data_, const size_t* steps) {
  static const char* const func = "ovix::Mat::Mat";
  check_type(type_, func);
  const size_t esz = OV_ELEM_SIZE(type_);
  // Called for its checks alone: it must run before Shape reads sizes.
  checked_bytes(ndims, sizes, esz, func);
  const Shape shape(ndims, sizes);
  size_t all_steps[OV_MAX_DIM];
  if (shape.ndims > 0) {
    all_steps[shape.ndims - 1] = esz;
    for (int i = shape.ndims - 2; i >= 0; --i) {
      const size_t packed = static_cast<size_t>(shape.sizes[i + 1]) * all_steps[i + 1];
      // For rows of 5 three-byte elements the packed step is 15: a given step of 16 is accepted,
      // 14 is refused. A one-dimensional request ignores its steps, since it has become a column
      // whose row step is the element size.
      const size_t s = steps != nullptr && ndims > 1 ? steps[i] : packed;
      // A given step may pad a dimension but never overlap the next one or split a channel.
      if (s < packed || s % OV_ELEM_SIZE1(type_) != 0) throw_arguments_error("invalid step " + std::to_string(s), func);
      all_steps[i] = s;
    }
  }
  size_t span = 0;
  bool any_empty = false;
  for (int i = 0; i < shape.ndims; ++i) {
    // Found first because the sum below uses extent - 1, which for 0 would become a huge size_t.
    if (shape.sizes[i] == 0) any_empty = true;
  }
  if (!any_empty && shape.ndims > 0) {
    // Bytes from the first element to the end of the last. Three rows of 5 three-byte elements
    // with a step of 16 span 3 + 2 * 16 + 4 * 3 = 47 bytes, not 48: the last row's padding is not
    // counted, as the caller need not own it.
    span = esz;
    for (int i = 0; i < shape.ndims; ++i) {
      size_t part = 0;
      if (__builtin_mul_overflow(static_cast<size_t>(shape.sizes[i] - 1), all_steps[i], &part) ||
          __builtin_add_overflow(span, part, &span))
        throw_arguments_error("matrix too large", func);
    }
  }
  set_shape(shape.ndims, shape.sizes, all_steps, esz);
  flags = kMagicVal | type_;
  // Reads the extents and steps and changes a bit of flags, so it has to follow both assignments.
  update_continuity_flag();
  attach_external(data_, span);
}

// No record is created, so the memory is never freed here and copies do not count references: the
// caller must keep it alive for as long as any header uses it.
void Mat::attach_external(void* data_, size_t bytes_spanned) {
  data = static_cast<unsigned char*>(data_);
  datastart = data;
  dataend = datalimit = data != nullptr ? data + bytes_spanned : nullptr;
}

bool Mat::empty() const noexcept { return data == nullptr || total() == 0; }

size_t Mat::total() const noexcept {
  // The product is formed in 64 bits, as 70000 x 70000 would overflow an int. Beyond two
  // dimensions rows and cols are both -1 and would wrongly multiply to 1, hence the loop over
  // size.p.
  if (dims <= 2) return static_cast<size_t>(static_cast<int64_t>(rows) * cols);
  size_t n = 1;
  for (int i = 0; i < dims; ++i) n *= static_cast<size_t>(size.p[i]);
  return n;
}

size_t Mat::total(int start_dim, int end_dim) const {
  if (start_dim < 0 || start_dim > end_dim)
    throw_arguments_error("dimension range [" + std::to_string(start_dim) + ", " + std::to_string(end_dim) + ") is invalid",
                          "ovix::Mat::total");
  // A range may run past the last dimension: total(1, 9) of a 4 x 5 matrix is 5. An empty range
  // answers 1, the empty product.
  const int end = std::min(end_dim, dims);
  size_t n = 1;
  for (int i = start_dim; i < end; ++i) n *= static_cast<size_t>(size.p[i]);
  return n;
}

size_t Mat::step1(int i) const {
  // Dimension 0 may be asked for even on a matrix without dimensions, where the inline step can
  // still be read.
  if (i < 0 || i >= std::max(dims, 1))
    throw_arguments_error("dimension " + std::to_string(i) + " outside the matrix", "ovix::Mat::step1");
  // Counted in single channel values: a row step of 60 bytes with 3-channel 4-byte floats answers
  // 15, not 5.
  return step.p[i] / elem_size1();
}

// Answers how many vectors of elem_channels values the matrix holds, or -1 if it cannot be read
// that way. A 1 x 10 matrix of 2 channels and a 10 x 2 matrix of one channel both answer 10 for
// elem_channels = 2. A negative depth_ accepts any depth.
int Mat::check_vector(int elem_channels, int depth_, bool require_continuous) const {
  if (data == nullptr || elem_channels <= 0 || dims != 2) return -1;
  if (depth_ >= 0 && depth() != depth_) return -1;
  if (require_continuous && !is_continuous()) return -1;
  const int64_t n = static_cast<int64_t>(rows) * cols;
  // One extent is 1, so the product fits an int.
  if ((rows == 1 || cols == 1) && channels() == elem_channels) return static_cast<int>(n);
  if (channels() == 1 && cols == elem_channels) return rows;
  return -1;
}

const unsigned char* Mat::ptr2(int i0, int i1, int line) const {
  // The dimension check comes first because size.p[1] is read below. The line argument is raised
  // for each check so that each reports a position of its own.
  OVIX_CHECK(dims >= 2, "dims >= 2", "ovix::Mat::ptr", "core/mat.inl", line);
  OVIX_CHECK(data, "data", "ovix::Mat::ptr", "core/mat.inl", line + 1);
  // The unsigned comparison covers both ends at once: -1 becomes 4294967295 and fails like an
  // index that is too large.
  OVIX_CHECK(static_cast<unsigned>(i0) < static_cast<unsigned>(size.p[0]), "(unsigned)i0 < (unsigned)size.p[0]",
             "ovix::Mat::ptr", "core/mat.inl", line + 2);
  OVIX_CHECK(static_cast<unsigned>(i1) < static_cast<unsigned>(size.p[1]), "(unsigned)i1 < (unsigned)size.p[1]",
             "ovix::Mat::ptr", "core/mat.inl", line + 3);
  return data + static_cast<size_t>(i0) * step.p[0] + static_cast<size_t>(i1) * step.p[1];
}

const unsigned char* Mat::ptr3(int i0, int i1, int i2, int line) const {
  OVIX_CHECK(dims >= 3, "dims >= 3", "ovix::Mat::ptr", "core/mat.inl", line);
  OVIX_CHECK(data, "data", "ovix::Mat::ptr", "core/mat.inl", line + 1);
  OVIX_CHECK(static_cast<unsigned>(i0) < static_cast<unsigned>(size.p[0]), "(unsigned)i0 < (unsigned)size.p[0]",
             "ovix::Mat::ptr", "core/mat.inl", line + 2);
  OVIX_CHECK(static_cast<unsigned>(i1) < static_cast<unsigned>(size.p[1]), "(unsigned)i1 < (unsigned)size.p[1]",
             "ovix::Mat::ptr", "core/mat.inl", line + 3);
  OVIX_CHECK(static_cast<unsigned>(i2) < static_cast<unsigned>(size.p[2]), "(unsigned)i2 < (unsigned)size.p[2]",
             "ovix::Mat::ptr", "core/mat.inl", line + 4);
  // The indices are widened before multiplying, so offsets beyond the range of int come out right.
  // With more than three dimensions this is the start of the block at (i0, i1, i2).
  return data + static_cast<size_t>(i0) * step.p[0] + static_cast<size_t>(i1) * step.p[1] +
         static_cast<size_t>(i2) * step.p[2];
}

const unsigned char* Mat::ptrn(const int* idx, int line) const {
  OVIX_CHECK(dims >= 1 && data, "d >= 1 && p", "ovix::Mat::ptr", "core/mat.inl", line);
  // A null index array is refused like an index outside the matrix.
  OVIX_CHECK(idx != nullptr, "(unsigned)idx[i] < (unsigned)size.p[i]", "ovix::Mat::ptr", "core/mat.inl", line + 3);
  const unsigned char* p = data;
  // Reads exactly dims entries, so idx must hold at least that many.
  for (int i = 0; i < dims; ++i) {
    OVIX_CHECK(static_cast<unsigned>(idx[i]) < static_cast<unsigned>(size.p[i]), "(unsigned)idx[i] < (unsigned)size.p[i]",
               "ovix::Mat::ptr", "core/mat.inl", line + 3);
    p += static_cast<size_t>(idx[i]) * step.p[i];
  }
  return p;
}

}  // namespace ovix
