// What the array adaptors name, read and write, per kind.
#include <string>

#include "detail/errors.h"
#include "ovix/core/array.h"
#include "ovix/core/exceptions.h"

namespace ovix {

using detail::throw_arguments_error;

namespace {

constexpr const char* kFile = "core/array.cpp";

[[noreturn]] void unsupported_kind(const char* func) { detail::throw_unimplemented(func, kFile, 0); }

// The cast is unchecked: callers must have established that the kind is kStdVectorMat and that obj
// is not null.
const std::vector<Mat>& mat_vector(const void* obj) { return *static_cast<const std::vector<Mat>*>(obj); }

const Mat& vector_item(const void* obj, int i, const char* func) {
  const std::vector<Mat>& v = mat_vector(obj);
  if (i < 0 || static_cast<size_t>(i) >= v.size())
    throw_arguments_error("index " + std::to_string(i) + " outside a vector of " + std::to_string(v.size()) +
                              " matrices",
                          func);
  return v[static_cast<size_t>(i)];
}

void require_object(const void* obj, const char* func) {
  if (obj == nullptr) throw_arguments_error("the adaptor names no object", func);
}

}  // namespace

_InputArray::_InputArray(const MatExpr& expr)
    : flags(kFixedSize + kAccessRead + kExpr), obj(const_cast<MatExpr*>(&expr)), extent() {}

_InputArray::KindFlag _InputArray::kind() const { return static_cast<KindFlag>(flags & kKindMask); }

// A negative i asks for the whole array. Otherwise i picks a row, except that it picks one matrix
// of a vector of matrices and one element of a bool vector.
Mat _InputArray::get_mat_(int i) const {
  const char* func = "ovix::_InputArray::get_mat_";
  switch (kind()) {
    case kNone:
      return Mat();
    case kMat: {
      require_object(obj, func);
      const Mat& m = *static_cast<const Mat*>(obj);
      if (i < 0) return m;
      return m.row(i);
    }
    case kMatx: {
      require_object(obj, func);
      // A fixed block of a few caller elements: copied, so that the matrix outlives the adaptor.
      const int type = OV_MAT_TYPE(flags);
      unsigned char* first = static_cast<unsigned char*>(obj);
      if (i >= 0) {
        if (i >= extent.height) throw_arguments_error("row index outside the fixed block", func);
        // Rows lie packed, so the offset is i * width elements: with 3 columns of 4-byte elements,
        // row 2 starts 24 bytes in.
        first += static_cast<size_t>(i) * static_cast<size_t>(extent.width) * OV_ELEM_SIZE(type);
        return Mat(1, extent.width, type, first).clone();
      }
      return Mat(extent.height, extent.width, type, first).clone();
    }
    case kExpr: {
      require_object(obj, func);
      // The expression is evaluated on each call. Queries that fall back to get_mat_ therefore
      // compute it again each time, so a caller needing several answers does better to take the
      // matrix once.
      Mat m = static_cast<Mat>(*static_cast<const MatExpr*>(obj));
      return i < 0 ? m : m.row(i);
    }
    case kStdVectorMat:
      require_object(obj, func);
      if (i < 0) throw_arguments_error("a vector of matrices is read one matrix at a time", func);
      return vector_item(obj, i, func);
    case kStdBoolVector: {
      require_object(obj, func);
      const std::vector<bool>& v = *static_cast<const std::vector<bool>*>(obj);
      if (v.empty()) return Mat();
      // std::vector<bool> packs its values and has no bytes to point at, so they are spread into a
      // new 1 x n matrix of 0 and 1. Element i is thus column i.
      Mat m(1, static_cast<int>(v.size()), OV_8UC1);
      for (size_t k = 0; k < v.size(); ++k) m.data[k] = v[k] ? 1 : 0;
      return i < 0 ? m : m.col(i);
    }
    default:
      unsupported_kind(func);
  }
}

void _InputArray::get_mat_vector(std::vector<Mat>& mv) const {
  const char* func = "ovix::_InputArray::get_mat_vector";
  switch (kind()) {
    case kNone:
      mv.clear();
      return;
    case kStdVectorMat:
      require_object(obj, func);
      if (&mv != obj) mv = mat_vector(obj);
      return;
    case kMat:
    case kMatx:
    case kExpr:
    case kStdBoolVector: {
      // Each row is one matrix.
      const Mat m = get_mat_(-1);
      mv.clear();
      if (m.empty()) return;
      for (int r = 0; r < m.rows; ++r) mv.push_back(m.row(r));
      return;
    }
    default:
      unsupported_kind(func);
  }
}

int _InputArray::dims(int i) const {
  if (kind() == kStdVectorMat && i < 0) return 1;
  if (kind() == kNone) return 0;
  return get_mat_(i).dims;
}

Size _InputArray::size(int i) const {
  if (kind() == kStdVectorMat && i < 0) {
    require_object(obj, "ovix::_InputArray::size");
    return Size(static_cast<int>(mat_vector(obj).size()), 1);
  }
  if (kind() == kNone) return Size();
  const Mat m = get_mat_(i);
  // Width and height cannot describe more than two dimensions, so cols() and rows() give -1 too;
  // sizend() has the real extents.
  if (m.dims > 2) return Size(-1, -1);
  return Size(m.cols, m.rows);
}

int _InputArray::cols(int i) const { return size(i).width; }
int _InputArray::rows(int i) const { return size(i).height; }

// Returns the count of extents and, when sz is not null, writes them there. sz needs room for that
// count, so a caller can ask with null first.
int _InputArray::sizend(int* sz, int i) const {
  if (kind() == kNone) return 0;
  if (kind() == kStdVectorMat && i < 0) {
    const Size s = size(-1);
    if (sz) {
      // A vector of five matrices is written as {1, 5}, two extents although dims() answers 1 for
      // it. create() turns this shape back into a length of 5.
      sz[0] = s.height;
      sz[1] = s.width;
    }
    return 2;
  }
  const Mat m = get_mat_(i);
  if (sz)
    for (int d = 0; d < m.dims; ++d) sz[d] = m.size.p[d];
  return m.dims;
}

bool _InputArray::same_size(const _InputArray& arr) const {
  const int d = sizend(nullptr), e = arr.sizend(nullptr);
  if (d != e) return false;
  // Up to two dimensions the sizes decide, so a vector of five matrices matches a 1 x 5 matrix.
  // Above that, size() would answer -1 x -1 for both sides, hence the extents are compared one by
  // one.
  if (d <= 2) {
    const Size a = size(), b = arr.size();
    return a.width == b.width && a.height == b.height;
  }
  std::vector<int> a(static_cast<size_t>(d)), b(static_cast<size_t>(e));
  sizend(a.data());
  arr.sizend(b.data());
  return a == b;
}

size_t _InputArray::total(int i) const {
  if (kind() == kNone) return 0;
  if (kind() == kStdVectorMat && i < 0) {
    require_object(obj, "ovix::_InputArray::total");
    return mat_vector(obj).size();
  }
  return get_mat_(i).total();
}

int _InputArray::type(int i) const {
  switch (kind()) {
    case kNone:
      return -1;
    case kMatx:
    case kStdBoolVector:
      return OV_MAT_TYPE(flags);
    case kStdVectorMat:
      if (i < 0) {
        require_object(obj, "ovix::_InputArray::type");
        const std::vector<Mat>& v = mat_vector(obj);
        // The first matrix speaks for the vector; the others are not compared with it. An empty
        // vector knows a type just when the adaptor fixes one.
        return v.empty() ? ((flags & kFixedType) ? OV_MAT_TYPE(flags) : -1) : v[0].type();
      }
      return vector_item(obj, i, "ovix::_InputArray::type").type();
    default:
      return get_mat_(i).type();
  }
}

int _InputArray::depth(int i) const { return OV_MAT_DEPTH(type(i)); }
int _InputArray::channels(int i) const { return OV_MAT_CN(type(i)); }

bool _InputArray::is_continuous(int i) const {
  switch (kind()) {
    case kNone:
    case kMatx:
    case kStdBoolVector:
      return true;
    case kStdVectorMat:
      return i < 0 ? false : vector_item(obj, i, "ovix::_InputArray::is_continuous").is_continuous();
    default:
      return get_mat_(i).is_continuous();
  }
}

bool _InputArray::is_submatrix(int i) const {
  switch (kind()) {
    case kNone:
    case kMatx:
    case kStdBoolVector:
      return false;
    case kStdVectorMat:
      return i < 0 ? false : vector_item(obj, i, "ovix::_InputArray::is_submatrix").is_submatrix();
    default:
      return get_mat_(i).is_submatrix();
  }
}

// For the kinds listed, a null object counts as empty, where get_mat_ would throw. A vector is
// judged by its length: one holding a single empty matrix is not empty.
bool _InputArray::empty() const {
  switch (kind()) {
    case kNone:
      return true;
    case kMat:
      return obj == nullptr || static_cast<const Mat*>(obj)->empty();
    case kStdVectorMat:
      return obj == nullptr || mat_vector(obj).empty();
    case kStdBoolVector:
      return obj == nullptr || static_cast<const std::vector<bool>*>(obj)->empty();
    case kMatx:
      return obj == nullptr;
    default:
      return get_mat_().empty();
  }
}

size_t _InputArray::offset(int i) const {
  if (kind() == kNone || kind() == kMatx || kind() == kStdBoolVector) return 0;
  if (kind() == kStdVectorMat && i < 0) return 0;
  const Mat m = kind() == kStdVectorMat ? vector_item(obj, i, "ovix::_InputArray::offset") : get_mat_(i);
  return m.data && m.datastart ? static_cast<size_t>(m.data - m.datastart) : 0;
}

size_t _InputArray::step(int i) const {
  if (kind() == kNone) return 0;
  // The rows of a fixed block have no padding: 3 columns of 8-byte elements give 24.
  if (kind() == kMatx) return static_cast<size_t>(extent.width) * OV_ELEM_SIZE(OV_MAT_TYPE(flags));
  if (kind() == kStdVectorMat && i < 0) return 0;
  const Mat m = get_mat_(i);
  return m.dims > 0 ? m.step.p[0] : 0;
}

void _InputArray::copy_to(const _OutputArray& arr) const {
  if (kind() == kNone) {
    // Copying from nothing empties the destination, so no old content is left there; a fixed-size
    // matrix or vector makes release() throw instead.
    arr.release();
    return;
  }
  if (kind() == kStdVectorMat && arr.kind() == kStdVectorMat) {
    arr.assign(mat_vector(obj));
    return;
  }
  get_mat_().copy_to(arr);
}

void _InputArray::copy_to(const _OutputArray& arr, const Mat& mask) const {
  if (kind() == kNone) {
    arr.release();
    return;
  }
  get_mat_().copy_to(arr, mask);
}

// ----------------------------------------------------------------------------------------------

Mat& _OutputArray::get_mat_ref(int i) const {
  const char* func = "ovix::_OutputArray::get_mat_ref";
  require_object(obj, func);
  // Just a whole matrix can be handed out by reference. A row of it would be a temporary header,
  // so kMat with i >= 0 falls through to the error below.
  if (kind() == kMat && i < 0) return *static_cast<Mat*>(obj);
  if (kind() == kStdVectorMat) return const_cast<Mat&>(vector_item(obj, i, func));
  throw_arguments_error("the adaptor names no matrix that can be written", func);
}

void _OutputArray::create(Size sz, int type, int i, bool allow_transposed, DepthMask fixed_depth_mask) const {
  // Size is width first, extents are rows first: 640 x 480 becomes {480, 640}.
  const int sizes[2] = {sz.height, sz.width};
  create(2, sizes, type, i, allow_transposed, fixed_depth_mask);
}

void _OutputArray::create(int rows_, int cols_, int type, int i, bool allow_transposed,
                          DepthMask fixed_depth_mask) const {
  const int sizes[2] = {rows_, cols_};
  create(2, sizes, type, i, allow_transposed, fixed_depth_mask);
}

void _OutputArray::create(int d, const int* sizes, int mtype, int i, bool allow_transposed,
                          DepthMask fixed_depth_mask) const {
  const char* func = "ovix::_OutputArray::create";
  if (d < 0 || d > OV_MAX_DIM) throw_arguments_error("dimension count out of range", func);
  if (d > 0 && sizes == nullptr) throw_arguments_error("no extents given", func);
  if (kind() == kStdVectorMat && i < 0) {
    // The vector's length: the extent of a row or column shape.
    require_object(obj, func);
    // {1, 5}, {5, 1} and the one-dimensional {5} all mean five matrices; {3, 4} picks 3 here but
    // is refused by the next check.
    const int len = d == 0 ? 0 : d == 1 ? sizes[0] : (sizes[0] == 1 ? sizes[1] : sizes[0]);
    if (d == 2 && sizes[0] != 1 && sizes[1] != 1)
      throw_arguments_error("a vector of matrices is created with a row or column shape", func);
    if (len < 0) throw_arguments_error("negative length", func);
    auto& v = *static_cast<std::vector<Mat>*>(obj);
    if (fixed_size() && v.size() != static_cast<size_t>(len))
      throw_arguments_error("the vector's length is fixed", func);
    // Sets the length and nothing else: mtype is not used, and each matrix gets its size and type
    // from a later call with i >= 0.
    v.resize(static_cast<size_t>(len));
    return;
  }
  Mat& m = get_mat_ref(i);
  int type = mtype < 0 ? m.type() : OV_MAT_TYPE(mtype);
  if (fixed_type() && !m.empty() && type != m.type()) {
    // The mask has one bit per depth the caller can also write: depth 2 tests bit value 4. With
    // equal channel counts the existing type then replaces the requested one, so the caller must
    // look up the type it got.
    const bool allowed = fixed_depth_mask != 0 && OV_MAT_CN(type) == m.channels() &&
                         (fixed_depth_mask & (1 << m.depth())) != 0;
    if (!allowed) throw_arguments_error("the array's type is fixed", func);
    type = m.type();
  }
  if (fixed_size() && !m.empty()) {
    bool same = m.dims == d;
    for (int k = 0; same && k < d; ++k) same = m.size.p[k] == sizes[k];
    // For callers that allow it, a fixed 5 x 1 matrix accepts a 1 x 5 request. It keeps its own 5
    // x 1 shape, so the caller must index it by the matrix's rows and cols.
    const bool transposed = allow_transposed && d == 2 && m.dims == 2 && m.rows == sizes[1] && m.cols == sizes[0] &&
                            (sizes[0] == 1 || sizes[1] == 1);
    if (!same && !transposed) throw_arguments_error("the array's size is fixed", func);
    if (transposed) {
      m.create(m.rows, m.cols, type);
      return;
    }
  }
  m.create(d, sizes, type);
}

void _OutputArray::create_same_size(const _InputArray& arr, int mtype) const {
  int sizes[OV_MAX_DIM];
  // The count is asked for alone first, so that the second call cannot write past the array.
  const int d = arr.sizend(nullptr);
  if (d > OV_MAX_DIM) throw_arguments_error("too many dimensions", "ovix::_OutputArray::create_same_size");
  arr.sizend(sizes);
  create(d, sizes, mtype);
}

void _OutputArray::release() const {
  if (obj == nullptr) return;
  if (kind() == kMat) {
    if (fixed_size()) throw_arguments_error("a fixed-size matrix cannot be released", "ovix::_OutputArray::release");
    static_cast<Mat*>(obj)->release();
  } else if (kind() == kStdVectorMat) {
    if (fixed_size()) throw_arguments_error("a fixed-size vector cannot be released", "ovix::_OutputArray::release");
    static_cast<std::vector<Mat>*>(obj)->clear();
  }
}

void _OutputArray::clear() const {
  if (kind() == kMat && obj != nullptr) {
    Mat& m = *static_cast<Mat*>(obj);
    if (fixed_size()) throw_arguments_error("a fixed-size matrix cannot be cleared", "ovix::_OutputArray::clear");
    m.release();
    return;
  }
  release();
}

void _OutputArray::set_to(const _InputArray& value, const _InputArray& mask) const {
  // A missing destination is not an error, so an optional output can be passed on without a test.
  if (kind() == kNone) return;
  if (kind() == kMat) {
    Mat& m = get_mat_ref();
    if (mask.kind() == kNone)
      m.set_to(value);
    else
      m.set_to(value, mask.get_mat());
    return;
  }
  if (kind() == kStdVectorMat) {
    require_object(obj, "ovix::_OutputArray::set_to");
    // Read once and applied to each matrix in turn, so all of them must suit the same mask. An
    // empty matrix stands for no mask.
    const Mat mk = mask.kind() == kNone ? Mat() : mask.get_mat();
    for (Mat& m : *static_cast<std::vector<Mat>*>(obj)) m.set_to(value, mk);
    return;
  }
  unsupported_kind("ovix::_OutputArray::set_to");
}

void _OutputArray::assign(const Mat& m) const {
  if (kind() == kMat) {
    Mat& dst = get_mat_ref();
    if (fixed_size() || fixed_type())
      m.copy_to(*this);  // keeps the destination's data, checks its size and type
    else
      dst = m;
    return;
  }
  if (kind() == kStdVectorMat) {
    // Wrapped as a vector of one, so the length rule stays the same: a fixed vector of three
    // matrices refuses it.
    std::vector<Mat> v;
    v.push_back(m);
    assign(v);
    return;
  }
  unsupported_kind("ovix::_OutputArray::assign");
}

void _OutputArray::assign(const std::vector<Mat>& v) const {
  if (kind() == kStdVectorMat) {
    require_object(obj, "ovix::_OutputArray::assign");
    auto& dst = *static_cast<std::vector<Mat>*>(obj);
    if (fixed_size() && dst.size() != v.size())
      throw_arguments_error("the vector's length is fixed", "ovix::_OutputArray::assign");
    if (&dst != &v) dst = v;
    return;
  }
  if (kind() == kMat) {
    if (v.size() != 1) throw_arguments_error("one matrix expected", "ovix::_OutputArray::assign");
    assign(v[0]);
    return;
  }
  unsupported_kind("ovix::_OutputArray::assign");
}

// Takes m over directly where the destination is a matrix free in size and type. Otherwise it goes
// through assign(), and m is released after that succeeds: if assign() throws, m is not released.
void _OutputArray::move(Mat& m) const {
  if (kind() == kMat && !fixed_size() && !fixed_type()) {
    Mat& dst = get_mat_ref();
    if (&dst != &m) dst = std::move(m);
    return;
  }
  assign(m);
  m.release();
}

InputOutputArray no_array() {
  // One instance serves every call. Its null object makes release() and clear() do nothing.
  static const _InputOutputArray none(0, nullptr);
  return none;
}

}  // namespace ovix
