#include "ovix/core/mat.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <utility>

namespace ovix {

namespace {

constexpr std::align_val_t kDataAlign{64};  // OV_MALLOC_ALIGN: room for the widest vector loads

[[noreturn]] void throw_arguments_error(const std::string& msg, const char* func) {
  exceptions::ArgumentsError e(msg, func, "core/mat.cpp", 0);
  if (exceptions::exception_enabled()) exceptions::handle_error(e);
  throw e;
}

// Bytes of rows x cols elements of esz bytes, or false when that does not fit a size_t.
bool packed_bytes(int rows, int cols, size_t esz, size_t& bytes) {
  size_t n = 0;
  if (__builtin_mul_overflow(static_cast<size_t>(rows), static_cast<size_t>(cols), &n)) return false;
  return !__builtin_mul_overflow(n, esz, &bytes);
}

bool valid_type(int type) { return type >= 0 && type <= OV_MAT_TYPE_MASK; }

// A concrete depth: kDepth_Original names none, and 16-bit floats are not filled from bytes here.
bool valid_depth(DepthTypes depth) {
  const int d = static_cast<int>(depth);
  return d >= static_cast<int>(DepthTypes::kDepth_U8) && d <= static_cast<int>(DepthTypes::kDepth_F64);
}

// The extent and step storage of a matrix of more than two dimensions: the steps, then the
// dimension count and the extents, so that size.p[-1] holds the count.
struct ShapeBlock {
  static size_t words(int ndims) {
    size_t bytes = ndims * sizeof(size_t) + (ndims + 1) * sizeof(int);
    return (bytes + sizeof(size_t) - 1) / sizeof(size_t);
  }
};

}  // namespace

bool MatSize::operator==(const MatSize& sz) const {
  int d = dims();
  if (d != sz.dims()) return false;
  if (d <= 2) return p[0] == sz.p[0] && p[1] == sz.p[1];
  return std::equal(p, p + d, sz.p);
}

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

Mat::Mat(int rows_, int cols_, int type_, void* data_, size_t step_) : Mat() {
  if (rows_ < 0 || cols_ < 0) throw_arguments_error("negative matrix extent", "ovix::Mat::Mat");
  if (!valid_type(type_)) throw_arguments_error("invalid element type " + std::to_string(type_), "ovix::Mat::Mat");
  size_t esz = OV_ELEM_SIZE(type_);
  size_t row_bytes = 0, bytes = 0;
  if (!packed_bytes(1, cols_, esz, row_bytes)) throw_arguments_error("matrix too large", "ovix::Mat::Mat");
  if (step_ == kAutoStep) step_ = row_bytes;
  if (step_ < row_bytes) throw_arguments_error("step smaller than one row of elements", "ovix::Mat::Mat");
  if (!packed_bytes(rows_, 1, step_, bytes)) throw_arguments_error("matrix too large", "ovix::Mat::Mat");
  const size_t steps[2] = {step_, esz};
  const int sizes[2] = {rows_, cols_};
  set_shape(2, sizes, steps, esz);
  flags = kMagicVal | type_;
  if (step_ == row_bytes || rows_ == 1) flags |= kContinuousFlag;
  data = static_cast<unsigned char*>(data_);
  datastart = data;
  if (data != nullptr && rows_ > 0) {
    dataend = data + step_ * (rows_ - 1) + row_bytes;
    datalimit = data + bytes;
  } else {
    dataend = datalimit = data;
  }
}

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
    dims = 0;
    copy_size(m);
  }
  // Counted last, so that a failed allocation above leaves the count untouched.
  u = m.u;
  addref();
}

Mat& Mat::operator=(const Mat& m) {
  if (this != &m) {
    Mat tmp(m);
    swap(tmp);
  }
  return *this;
}

Mat::~Mat() {
  release();
  free_shape_storage();
}

void Mat::swap(Mat& o) noexcept {
  const bool this_inline_step = step.p == step.buf;
  const bool other_inline_step = o.step.p == o.step.buf;
  const bool this_inline_size = size.p == &rows;
  const bool other_inline_size = o.size.p == &o.rows;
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
  if (other_inline_step) step.p = step.buf;
  if (this_inline_step) o.step.p = o.step.buf;
  if (other_inline_size) size.p = &rows;
  if (this_inline_size) o.size.p = &o.rows;
}

void Mat::free_shape_storage() noexcept {
  if (step.p != step.buf) {
    delete[] step.p;
    step.p = step.buf;
    size.p = &rows;
  }
}

void Mat::set_shape(int ndims, const int* sizes, const size_t* steps, size_t esz) {
  if (ndims > 2) {
    size_t* block = new size_t[ShapeBlock::words(ndims)];
    free_shape_storage();
    step.p = block;
    size.p = reinterpret_cast<int*>(block + ndims) + 1;
    size.p[-1] = ndims;
    dims = ndims;
    rows = cols = -1;
  } else {
    free_shape_storage();
    dims = ndims;
    rows = ndims > 0 ? sizes[0] : 0;
    cols = ndims > 1 ? sizes[1] : 0;
  }
  for (int i = 0; i < ndims; ++i) size.p[i] = sizes[i];
  if (steps != nullptr) {
    for (int i = 0; i < ndims; ++i) step.p[i] = steps[i];
  } else if (ndims > 0) {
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
  set_shape(m.dims, m.size.p, m.step.p, 0);
}

void Mat::addref() noexcept {
  if (u != nullptr) __atomic_add_fetch(&u->int_a, 1, __ATOMIC_ACQ_REL);
}

void Mat::release() noexcept {
  if (u != nullptr && __atomic_sub_fetch(&u->int_a, 1, __ATOMIC_ACQ_REL) == 0) deallocate();
  u = nullptr;
  data = nullptr;
  datastart = dataend = datalimit = nullptr;
  for (int i = 0; i < dims; ++i) size.p[i] = 0;
}

void Mat::deallocate() noexcept {
  if (u == nullptr) return;
  if (u->bytes_b != nullptr) ::operator delete(u->bytes_b, kDataAlign);
  delete u;
  u = nullptr;
}

void Mat::create(int rows_, int cols_, int type_) {
  if (rows_ < 0 || cols_ < 0) throw_arguments_error("negative matrix extent", "ovix::Mat::create");
  if (!valid_type(type_)) throw_arguments_error("invalid element type " + std::to_string(type_), "ovix::Mat::create");
  if (data != nullptr && dims == 2 && rows == rows_ && cols == cols_ && type() == type_) return;
  size_t esz = OV_ELEM_SIZE(type_);
  size_t bytes = 0;
  if (!packed_bytes(rows_, cols_, esz, bytes)) throw_arguments_error("matrix too large", "ovix::Mat::create");

  Mat tmp;
  const int sizes[2] = {rows_, cols_};
  tmp.set_shape(2, sizes, nullptr, esz);
  tmp.flags = kMagicVal | kContinuousFlag | type_;
  if (bytes > 0) {
    std::unique_ptr<MatData> record(new MatData);
    auto* block = static_cast<unsigned char*>(::operator new(bytes, kDataAlign));
    record->int_a = 1;
    record->bytes_a = record->bytes_b = block;
    record->unsigned_a = bytes;
    record->int_c = type_;
    tmp.u = record.release();
    tmp.data = block;
    tmp.datastart = block;
    tmp.dataend = tmp.datalimit = block + bytes;
  }
  swap(tmp);
}

void Mat::create(int rows_, int cols_, DepthTypes depth_, int channels_) {
  if (!valid_depth(depth_))
    throw_arguments_error("invalid depth " + std::to_string(static_cast<int>(depth_)), "ovix::Mat::create");
  if (channels_ < 1 || channels_ > OV_CN_MAX)
    throw_arguments_error("invalid channel count " + std::to_string(channels_), "ovix::Mat::create");
  create(rows_, cols_, OV_MAKETYPE(static_cast<int>(depth_), channels_));
}

bool Mat::from_chars(const char* buffer, int height, int width, DepthTypes depth_, int ch, bool copy) {
  const char* why = nullptr;
  size_t bytes = 0;
  if (buffer == nullptr) {
    why = "null buffer";
  } else if (height <= 0 || width <= 0) {
    why = "height and width must be positive";
  } else if (ch < 1 || ch > OV_CN_MAX) {
    why = "channel count outside 1..512";
  } else if (!valid_depth(depth_)) {
    why = "depth outside kDepth_U8..kDepth_F64";
  } else if (!packed_bytes(height, width, OV_ELEM_SIZE1(static_cast<int>(depth_)) * static_cast<size_t>(ch), bytes)) {
    why = "image too large";
  }
  if (why != nullptr) {
    detail::report_error<exceptions::ArgumentsError>(why, "ovix::Mat::from_chars", "core/mat.cpp", 0);
    return false;
  }

  const int type_ = OV_MAKETYPE(static_cast<int>(depth_), ch);
  Mat tmp;
  if (copy) {
    tmp.create(height, width, type_);
    std::memcpy(tmp.data, buffer, bytes);
  } else {
    const int sizes[2] = {height, width};
    tmp.set_shape(2, sizes, nullptr, OV_ELEM_SIZE(type_));
    tmp.flags = kMagicVal | kContinuousFlag | type_;
    // A record without an allocation of its own: copies share its count, and an outside owner
    // of the buffer can be attached to it.
    auto* record = new MatData;
    auto* block = reinterpret_cast<unsigned char*>(const_cast<char*>(buffer));
    record->int_a = 1;
    record->bytes_a = block;
    record->unsigned_a = bytes;
    record->int_c = type_;
    tmp.u = record;
    tmp.data = block;
    tmp.datastart = block;
    tmp.dataend = tmp.datalimit = block + bytes;
  }
  swap(tmp);
  return true;
}

size_t Mat::total() const noexcept {
  if (dims <= 2) return static_cast<size_t>(rows) * static_cast<size_t>(cols);
  size_t n = 1;
  for (int i = 0; i < dims; ++i) n *= static_cast<size_t>(size.p[i]);
  return n;
}

bool Mat::empty() const noexcept { return data == nullptr || total() == 0; }

}  // namespace ovix
