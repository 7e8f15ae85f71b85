#pragma once
// The image matrix: an n-dimensional dense array header over a reference-counted data block that
// several headers may share.
//
// Layout contract (the Python module reads these fields in place):
//   flags      element type in bits 0-11 (depth + (channels - 1) << 3), continuity bit 14,
//              submatrix bit 15, magic 0x42FF in bits 16-31;
//   dims       number of dimensions; rows and cols are -1 beyond two dimensions;
//   data       first element; datastart / datalimit bound the data block the matrix lies in and
//              dataend is one past its last element, so that a region knows its parent block;
//   u          the block's record with its atomic reference count, null for caller storage
//              (a header over external data neither counts, owns nor frees it);
//   size.p     the extents, size.p[-1] the dimension count: &rows up to two dimensions, a heap
//              array beyond;
//   step.p     the byte steps, step.p[dims - 1] the element size: step.buf up to two dimensions.
//
// Sizes and byte counts are formed in 64 bits; every extent, step and range is checked before
// anything is allocated or addressed, and a failure throws the library's ArgumentsError (or
// GeneralOvixAssertException for the inline checks) whatever the exception switch says, so a
// half-built header never escapes.

#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "ovix/core/base.h"
#include "ovix/core/check.h"
#include "ovix/core/types.h"

namespace meridex {
namespace geometry {
struct MultiPolygon2i;
}
}  // namespace meridex

namespace ovix {

// Depth of the elements as passed to constructors and filling functions (also reachable as
// DepthTypes::kDepth_U8 and so on).  16-bit floats have the code 7 but no enumerator.
enum DepthTypes : int {
  kDepth_Original = -1,
  kDepth_U8 = 0,
  kDepth_S8 = 1,
  kDepth_U16 = 2,
  kDepth_S16 = 3,
  kDepth_S32 = 4,
  kDepth_F32 = 5,
  kDepth_F64 = 6,
};

enum AccessFlag : int {
  kAccessRead = 16777216,
  kAccessWrite = 33554432,
  kAccessRW = 50331648,
  kAccessMask = 50331648,
  kAccessFast = 67108864,
};

class Mat;
class MatExpr;
class MatOp;
class MatAllocator;
class _InputArray;
class _OutputArray;
class _InputOutputArray;
// Array parameters of the library's functions (ovix/core/array.h).
typedef const _InputArray& InputArray;
typedef InputArray InputArrayOfArrays;
typedef const _OutputArray& OutputArray;
typedef OutputArray OutputArrayOfArrays;
typedef const _InputOutputArray& InputOutputArray;
typedef InputOutputArray InputOutputArrayOfArrays;

// Record of one data block.  The field roles used by this library:
//   int_a        reference count of the headers sharing the block (changed atomically)
//   bytes_a      first byte of the block
//   bytes_b      the allocation the block's allocator must free, null when the block belongs
//                to someone else
//   unsigned_a   size of the block in bytes
//   int_c        the block's element type code
//   pointer_a    the allocator that made the record
//   shared_owner keeps an outside owner of the bytes alive for as long as the record lives
// The other fields are reserved and stay zero.  Copies describe the same block; only the
// library's allocators create and destroy the records that headers count.
struct MatData {
  void* pointer_a = nullptr;
  void* pointer_b = nullptr;
  int int_a = 0;
  int int_b = 0;
  unsigned char* bytes_a = nullptr;
  unsigned char* bytes_b = nullptr;
  uint64_t unsigned_a = 0;
  int int_c = 0;
  void* pointer_c = nullptr;
  void* pointer_d = nullptr;
  int int_d = 0;
  int int_e = 0;
  void* pointer_e = nullptr;
  std::shared_ptr<void> shared_owner;
};

// Allocator of data blocks.  The standard allocator (aligned heap blocks) is the default.
class MatAllocator {
 public:
  MatAllocator() {}
  MatAllocator(const MatAllocator&) {}
  virtual ~MatAllocator() {}
  // A new record with a count of 0 for a block of dims extents of the given type; with data
  // non-null the record describes that caller block instead.  step receives the packed steps
  // when it is non-null.
  virtual MatData* allocate(int dims, const int* sizes, int type, void* data, size_t* step, AccessFlag flags,
                            UsageFlags usage) const = 0;
  virtual bool allocate(MatData* data, AccessFlag accessflags, UsageFlags usage) const = 0;
  // Frees the block and the record.
  virtual void deallocate(MatData* data) const = 0;
  // Host memory needs no mapping: these do nothing.
  virtual void map(MatData* data, AccessFlag accessflags) const;
  virtual void unmap(MatData* data) const;
  // Transfers between devices: this library has only host memory, so they raise
  // UnimplementedERROR.
  virtual void download(MatData* data, void* dst, int dims, const size_t sz[], const size_t srcofs[],
                        const size_t srcstep[], const size_t dststep[]) const;
  virtual void upload(MatData* data, const void* src, int dims, const size_t sz[], const size_t dstofs[],
                      const size_t dststep[], const size_t srcstep[]) const;
  virtual void copy(MatData* srcdata, MatData* dstdata, int dims, const size_t sz[], const size_t srcofs[],
                    const size_t srcstep[], const size_t dstofs[], const size_t dststep[], bool sync) const;
  // No buffer pools: null.
  virtual void* getBufferPoolController(const char* id = nullptr) const;
};

// The extents of a matrix; p[-1] holds the number of dimensions.
struct MatSize {
  MatSize() noexcept : p(nullptr) {}
  // Copies and assignments copy p: the extents themselves stay where they are.
  explicit MatSize(int* p_) noexcept : p(p_) {}

  int dims() const noexcept { return p[-1]; }
  Size operator()() const {
    OVIX_CHECK(dims() <= 2, "dims() <= 2", "ovix::MatSize::operator ()", "core/mat.inl", 947);
    return Size(p[1], p[0]);
  }

  // Negative indices are refused as well: p[-1] is the dimension count and p[-2] lies outside.
  const int& operator[](int i) const {
    OVIX_CHECK(i >= 0 && i < dims(), "i < dims()", "ovix::MatSize::operator []", "core/mat.inl", 954);
    return p[i];
  }
  int& operator[](int i) {
    OVIX_CHECK(i >= 0 && i < dims(), "i < dims()", "ovix::MatSize::operator []", "core/mat.inl", 961);
    return p[i];
  }
  operator const int*() const noexcept { return p; }

  // Same dimension count and extents; two sizes without extents (null p) are equal, a null and
  // a real one are not.
  bool operator==(const MatSize& sz) const;
  bool operator!=(const MatSize& sz) const { return !(*this == sz); }

  int* p;
};

// The byte steps of a matrix.  Up to two dimensions they live in buf; beyond that p points at
// storage owned by the matrix, so a step object is never copied on its own.
struct MatStep {
  MatStep() noexcept : p(buf) { buf[0] = buf[1] = 0; }
  explicit MatStep(size_t s) noexcept : p(buf) {
    buf[0] = s;
    buf[1] = 0;
  }
  MatStep(const MatStep&) = delete;
  MatStep& operator=(const MatStep&) = delete;

  // Unchecked: callers stay below dims.  The Python face reaches only buf.
  const size_t& operator[](int i) const noexcept { return p[i]; }
  size_t& operator[](int i) noexcept { return p[i]; }

  operator size_t() const {
    OVIX_CHECK(p == buf, "p == buf", "ovix::MatStep::operator unsigned __int64", "core/mat.inl", 1005);
    return buf[0];
  }
  MatStep& operator=(size_t s) {
    OVIX_CHECK(p == buf, "p == buf", "ovix::MatStep::operator =", "core/mat.inl", 1011);
    buf[0] = s;
    return *this;
  }

  size_t* p;
  size_t buf[2];
};

class Mat {
 public:
  enum {
    kMagicVal = 0x42FF0000,
    kAutoStep = 0,
    kContinuousFlag = OV_MAT_CONT_FLAG,
    kSubMatrixFlag = OV_SUBMAT_FLAG,
  };
  enum { kMagicMask = -65536, kTypeMask = 0x00000FFF, kDepthMask = 7 };

  // --- construction ----------------------------------------------------------------------
  Mat() noexcept;
  // rows x cols of the given type with new, uninitialised data.
  Mat(int rows, int cols, int type);
  // With data null: new data of that depth and channel count; otherwise a header over caller
  // storage with rows step bytes apart (kAutoStep: packed).
  Mat(int rows, int cols, DepthTypes depth, int channels, void* data = nullptr, size_t step = kAutoStep);
  // New data with every element set to the scalar (saturated to the depth; at most 4 channels).
  Mat(int rows, int cols, DepthTypes depth, int channels, const Scalar& s);
  Mat(Size size, int type);
  Mat(int rows, int cols, int type, const Scalar& s);
  Mat(Size size, int type, const Scalar& s);
  // n-dimensional forms: one extent per dimension (1 to OV_MAX_DIM of them).
  Mat(const std::vector<int>& sizes, int type);
  Mat(const std::vector<int>& sizes, int type, const Scalar& s);
  // Shares the data of m (the block's count is raised).
  Mat(const Mat& m);
  // Headers over caller storage: they neither count, own nor free the data.
  Mat(int rows, int cols, int type, void* data, size_t step = kAutoStep);
  Mat(Size size, int type, void* data, size_t step = kAutoStep);
  // steps holds dims - 1 byte steps (the last one is the element size); null: packed.
  Mat(const std::vector<int>& sizes, int type, void* data, const size_t* steps = nullptr);
  // Regions sharing m's data; ranges and rectangles must lie inside m.
  Mat(const Mat& m, const Range& row_range, const Range& col_range = Range::all());
  Mat(const Mat& m, const Rect& roi);
  Mat(const Mat& m, const std::vector<Range>& ranges);
  // Takes over m's header; m is left empty.
  Mat(Mat&& m) noexcept;
  Mat& operator=(const Mat& m);
  Mat& operator=(Mat&& m) noexcept;
  // Evaluates the expression into this matrix through its operation (LogicError without one).
  Mat& operator=(const MatExpr& e);
  ~Mat();

  // --- storage ---------------------------------------------------------------------------
  // Gives the matrix data of the requested shape and type; keeps the present data when both
  // already match (also over caller storage), otherwise drops it and allocates a new block with
  // a count of 1.
  void create(int rows, int cols, DepthTypes depth, int channels);
  void create(int rows, int cols, int type);
  void create(Size size, int type);
  void create(int ndims, const int* sizes, int type);
  void create(const std::vector<int>& sizes, int type);

  void addref() noexcept;
  // Drops this header's reference (the last one frees the block) and always detaches the header
  // from the data, so that a second release or the destructor cannot count it down again.
  void release() noexcept;
  // Detaches the header and drops its reference, exactly like release(): freeing a block that
  // other headers still use would leave them dangling.
  void deallocate() noexcept;
  // Takes over the dimension count, extents and steps of m.
  void copy_size(const Mat& m);
  // Sets or clears the continuity bit from the extents and steps.
  void update_continuity_flag();

  static MatAllocator* get_std_allocator();
  static MatAllocator* get_default_allocator();
  // Null restores the standard allocator.
  static void set_default_allocator(MatAllocator* allocator);

  // --- queries ---------------------------------------------------------------------------
  bool empty() const noexcept;
  // Step of dimension i counted in channels.
  size_t step1(int i = 0) const;
  size_t total() const noexcept;
  // Product of the extents of dimensions start_dim up to (not including) min(end_dim, dims).
  size_t total(int start_dim, int end_dim = 2147483647) const;
  // The number of elem_channels-channel elements when the matrix is a row or column vector of
  // them (or a single-channel matrix of elem_channels columns) of the given depth (negative:
  // any) and, when required, continuous; otherwise -1.
  int check_vector(int elem_channels, int depth = -1, bool require_continuous = true) const;

  int channels() const noexcept { return OV_MAT_CN(flags); }
  int type() const noexcept { return OV_MAT_TYPE(flags); }
  int depth() const noexcept { return OV_MAT_DEPTH(flags); }
  DepthTypes depth_type() const noexcept { return static_cast<DepthTypes>(OV_MAT_DEPTH(flags)); }

  // Read from the steps, not computed from the type.
  size_t elem_size() const {
    size_t res = dims > 0 ? step.p[dims - 1] : 0;
    OVIX_CHECK(res != 0, "res != 0", "ovix::Mat::elem_size", "core/mat.inl", 495);
    return res;
  }
  size_t elem_size1() const noexcept { return OV_ELEM_SIZE1(flags); }
  size_t elem_size_1() const noexcept { return OV_ELEM_SIZE1(flags); }
  int width() const noexcept { return cols; }
  int height() const noexcept { return rows; }
  // rows * cols * elem_size() formed in 64 bits (a large image would overflow an int).  Beyond
  // two dimensions rows and cols are -1, so this is elem_size().
  size_t data_byte_size() const {
    size_t es = elem_size();
    return es * static_cast<size_t>(static_cast<int64_t>(rows) * static_cast<int64_t>(cols));
  }
  bool is_continuous() const noexcept { return (flags & kContinuousFlag) != 0; }
  bool is_submatrix() const noexcept { return (flags & kSubMatrixFlag) != 0; }

  // --- element addresses (checked; indices widen with their sign before the multiply) -------
  unsigned char* ptr(int i0 = 0) {
    OVIX_CHECK(i0 == 0 || (data && dims >= 1 && static_cast<unsigned>(i0) < static_cast<unsigned>(size.p[0])),
               "y == 0 || (data && dims >= 1 && (unsigned)y < (unsigned)size.p[0])", "ovix::Mat::ptr",
               "core/mat.inl", 530);
    return data + static_cast<int64_t>(i0) * static_cast<int64_t>(step.p[0]);
  }
  const unsigned char* ptr(int i0 = 0) const {
    OVIX_CHECK(i0 == 0 || (data && dims >= 1 && static_cast<unsigned>(i0) < static_cast<unsigned>(size.p[0])),
               "y == 0 || (data && dims >= 1 && (unsigned)y < (unsigned)size.p[0])", "ovix::Mat::ptr",
               "core/mat.inl", 537);
    return data + static_cast<int64_t>(i0) * static_cast<int64_t>(step.p[0]);
  }
  unsigned char* ptr(int i0, int i1) { return const_cast<unsigned char*>(ptr2(i0, i1, 558)); }
  const unsigned char* ptr(int i0, int i1) const { return ptr2(i0, i1, 568); }
  unsigned char* ptr(int i0, int i1, int i2) { return const_cast<unsigned char*>(ptr3(i0, i1, i2, 598)); }
  const unsigned char* ptr(int i0, int i1, int i2) const { return ptr3(i0, i1, i2, 609); }
  unsigned char* ptr(const int* idx) { return const_cast<unsigned char*>(ptrn(idx, 644)); }
  const unsigned char* ptr(const int* idx) const { return ptrn(idx, 658); }

  // --- typed elements (bodies in mat_access.h) --------------------------------------------
  // A reference to the element of type _Tp (a Vec, or a plain channel type) inside the data.
  // One index counts the rows x cols elements row by row; two indices and the point address
  // row i0 (pt.y) and element i1 (pt.x) of _Tp along the row's channel values; three indices
  // and the index array (dims entries) address an element of an n-dimensional matrix.
  template <typename _Tp> _Tp& at(int i0 = 0);
  template <typename _Tp> const _Tp& at(int i0 = 0) const;
  template <typename _Tp> _Tp& at(int i0, int i1);
  template <typename _Tp> const _Tp& at(int i0, int i1) const;
  template <typename _Tp> _Tp& at(int i0, int i1, int i2);
  template <typename _Tp> const _Tp& at(int i0, int i1, int i2) const;
  template <typename _Tp> _Tp& at(const int* idx);
  template <typename _Tp> const _Tp& at(const int* idx) const;
  template <typename _Tp> _Tp& at(Point pt);
  template <typename _Tp> const _Tp& at(Point pt) const;

  // --- regions ---------------------------------------------------------------------------
  // The last int index has no successor: its one-element range stays empty, and is refused
  // like every index past the end.
  Mat row(int y) const { return Mat(*this, Range(y, y < INT_MAX ? y + 1 : y), Range::all()); }
  Mat col(int x) const { return Mat(*this, Range::all(), Range(x, x < INT_MAX ? x + 1 : x)); }
  Mat row_range(int startrow, int endrow) const { return Mat(*this, Range(startrow, endrow), Range::all()); }
  Mat row_range(const Range& r) const { return Mat(*this, r, Range::all()); }
  Mat col_range(int startcol, int endcol) const { return Mat(*this, Range::all(), Range(startcol, endcol)); }
  Mat col_range(const Range& r) const { return Mat(*this, Range::all(), r); }
  Mat roi(int x, int y, int width_, int height_) const { return Mat(*this, Rect(x, y, width_, height_)); }
  Mat operator()(Range row_range_, Range col_range_) const { return Mat(*this, row_range_, col_range_); }
  Mat operator()(const Rect& r) const { return Mat(*this, r); }
  Mat operator()(const std::vector<Range>& ranges) const { return Mat(*this, ranges); }
  // A deep copy into new, packed data.
  Mat clone() const;
  // Diagonal d of a two-dimensional matrix as a column sharing the data (d > 0 above the main
  // diagonal, d < 0 below); its rows are one row step plus one element apart.
  Mat diag(int d = 0) const;
  // A square matrix with the vector d (a row or a column) on its diagonal, zeros elsewhere.
  static Mat diag(const Mat& d);
  // The same elements seen with cn channels (0: unchanged) and rows rows (0: unchanged), or with
  // new extents; the data is shared, so the elements must be continuous where they are regrouped.
  Mat reshape(int cn, int rows = 0) const;
  Mat reshape(int cn, int newndims, const int* newsz) const;
  Mat reshape(int cn, const std::vector<int>& newshape) const;
  // Where a region lies in the matrix its data belongs to: that matrix's size and the region's
  // offset in it, found from datastart and datalimit.
  void locate_roi(Size& whole_size, Point& ofs) const;
  // Moves the borders of a region outwards by the given counts (negative: inwards), clipped to
  // the matrix the data belongs to; answers this matrix.
  Mat& adjust_roi(int dtop, int dbottom, int dleft, int dright);
  // The transposition, as an expression (computed when it is evaluated).
  MatExpr t() const;

  // --- copies, conversion and fill (ovix/core/convert.cpp) ------------------------------------
  // Gives the destination this matrix's size and type (reallocating it where they differ) and
  // copies the elements; with a mask (8-bit, one channel or as many as the matrix, same size)
  // only the elements whose mask is non-zero, a destination allocated here starting as zeros.
  // A polygon mask selects the pixels it covers inside the matrix (the pixel rule of
  // ovix/region/run_set.h).  Copying a matrix
  // onto itself leaves it as it is; partly overlapping source and destination are not handled.
  void copy_to(OutputArray m) const;
  void copy_to(OutputArray m, const Mat& mask) const;
  void copy_to(OutputArray m, const meridex::geometry::MultiPolygon2i& mask) const;
  // alpha * element + beta, rounded to nearest (ties to even) and saturated to the depth of
  // rtype (negative: this matrix's type); the channel count stays.  NaN becomes 0 in integer
  // targets, infinities their bounds.
  void convert_to(OutputArray m, int rtype, double alpha = 1, double beta = 0) const;
  // A one-row, one-channel matrix of n elements as a fixed-size row vector, converted to T
  // (saturating) when its element type differs; any other shape fails the check.
  template <typename T, int n>
  operator Matx<T, 1, n>() const;
  // m takes this matrix (type < 0 or the same type: sharing its data) or its conversion.
  void assign_to(Mat& m, int type = -1) const;
  // Sets every element (where the mask is non-zero) to the value, saturated to the depth: a
  // number fills every channel, a scalar or a 1 x 1 / 1 x cn / cn x 1 array one value per channel.
  Mat& set_to(InputArray value, const Mat& mask);
  Mat& set_to(InputArray value);
  Mat& set_to(InputArray value, const meridex::geometry::MultiPolygon2i& mask);
  Mat& set_to(double value, const Mat& mask);
  Mat& set_to(double value);
  Mat& set_to(const Scalar& s, const Mat& mask);
  Mat& set_to(const Scalar& s);

  // --- algebra and initialisers (ovix/core/mat_algebra.cpp) -----------------------------------
  // Results are expressions, computed when they are evaluated.  inv: a one-channel 32F or 64F
  // matrix; LU, Cholesky and EIG need a square one, SVD gives the pseudo-inverse and QR the
  // least-squares inverse; a singular matrix gives zeros.
  MatExpr inv(DecompTypes method = kDecompLU) const;
  // Element-wise product times scale, saturated to this matrix's type.
  MatExpr mul(const Mat& m, double scale = 1) const;
  // Cross product of two 3-element floating vectors of the same shape and type.
  Mat cross(const Mat& m) const;
  // Sum of the products of all elements and channels, worked in double.
  double dot(const Mat& m) const;
  static MatExpr zeros(int rows, int cols, int type);
  static MatExpr zeros(int rows, int cols, DepthTypes depth, int channels);
  static MatExpr zeros(Size size, int type);
  static MatExpr zeros(int ndims, const int* sz, int type);
  // First channel 1, the others 0.
  static MatExpr ones(int rows, int cols, int type);
  static MatExpr ones(int rows, int cols, DepthTypes depth, int channels);
  static MatExpr ones(Size size, int type);
  static MatExpr ones(int ndims, const int* sz, int type);
  // Ones on the diagonal of the first channel, zeros elsewhere.
  static MatExpr eye(int rows, int cols, int type);
  static MatExpr eye(int rows, int cols, DepthTypes depth, int channels);
  static MatExpr eye(Size size, int type);

  // --- growth (rows are the first dimension) ---------------------------------------------
  // Room for sz rows; keeps the rows when it reallocates.
  void reserve(size_t sz);
  // Room for sz bytes; the content may be lost when it reallocates.
  void reserve_buffer(size_t sz);
  // sz rows; keeps the first min(rows, sz) rows; new rows are uninitialised or set to s.
  void resize(size_t sz);
  void resize(size_t sz, const Scalar& s);
  // Appends the rows of m, which has this matrix's type and extents beyond the first (an empty
  // matrix takes over a copy of m).
  void push_back(const Mat& m);
  // Appends one element of elem_size() bytes read from elem to a matrix of one column (an
  // empty one becomes one).  elem must not be null.
  void push_back_(const void* elem);
  // Removes nelems rows from the bottom; more than there are is an ArgumentsError.
  void pop_back(size_t nelems = 1);

  // --- raw bytes -------------------------------------------------------------------------
  // Fills the matrix from height x width pixels of ch interleaved channels laid out row by row
  // in buffer.  With copy the pixels are copied into data of the matrix's own; without, the
  // matrix refers to the buffer, which the caller keeps alive (an outside owner may be attached
  // through u->shared_owner).  Answers false, and leaves the matrix unchanged, for a null buffer,
  // non-positive extents, a channel count outside 1..OV_CN_MAX or a depth outside U8..F64.
  bool from_chars(const char* const buffer, int height, int width, DepthTypes depth, int ch, bool copy = true);
  // Writes the elements row by row without gaps (total() * elem_size() bytes) into buffer, which
  // has room for buf_size bytes; ArgumentsError when that is too little or buffer is null.
  void to_chars(char* buffer, size_t buf_size) const;

  int flags;
  int dims;
  int rows;
  int cols;
  unsigned char* data;
  const unsigned char* datastart;
  const unsigned char* dataend;
  const unsigned char* datalimit;
  MatAllocator* allocator;
  MatData* u;
  MatSize size;
  MatStep step;

 private:
  const unsigned char* ptr2(int i0, int i1, int line) const;
  const unsigned char* ptr3(int i0, int i1, int i2, int line) const;
  const unsigned char* ptrn(const int* idx, int line) const;
  template <typename _Tp> const unsigned char* at_address1(int i0, int line) const;
  template <typename _Tp> const unsigned char* at_address2(int i0, int i1, int line, bool point) const;
  template <typename _Tp> void at_check_size(int line) const;
  // Sets dims, the extents and (when steps is null) packed steps for elements of esz bytes,
  // moving the extent and step storage out of the header when there are more than two dims.
  // steps, when given, holds all dims steps.
  void set_shape(int ndims, const int* sizes, const size_t* steps, size_t esz);
  void free_shape_storage() noexcept;
  void swap(Mat& other) noexcept;
  // Points the header at caller storage (no record, no count).
  void attach_external(void* data, size_t bytes_spanned);
  void fill_with(const Scalar& s);
  void init_filled(int ndims, const int* sizes, int type, const Scalar& s);
  void init_external(int ndims, const int* sizes, int type, void* data, const size_t* steps);
  void set_rows(int new_rows);
};

// A matrix expression: an operation (op) and its operands, evaluated when it is assigned to a
// matrix or read through an input array.  The operands a, b, c share their matrices' data; what
// flags, alpha, beta and s mean belongs to the operation (ovix/core/mat_expr.h lists the kinds).
// Every member below goes through op: an expression without an operation raises LogicError.
class MatExpr {
 public:
  MatExpr();
  // The expression that stands for m itself (evaluating it shares m's data).
  explicit MatExpr(const Mat& m);
  MatExpr(const MatOp* op, int flags, const Mat& a = Mat(), const Mat& b = Mat(), const Mat& c = Mat(),
          double alpha = 1, double beta = 1, const Scalar& s = Scalar());
  MatExpr(const MatExpr& e);
  MatExpr& operator=(const MatExpr& e);
  virtual ~MatExpr();
  operator Mat() const;

  // Width and height, and the element type, of the evaluated matrix.
  Size size() const;
  int type() const;
  // Parts of the evaluated matrix, as expressions (element-wise operations take the part of
  // their operands instead of evaluating everything).
  MatExpr row(int y) const;
  MatExpr col(int x) const;
  MatExpr diag(int d = 0) const;
  MatExpr operator()(const Range& row_range, const Range& col_range) const;
  MatExpr operator()(const Rect& roi) const;
  MatExpr t() const;
  MatExpr inv(int method = kDecompLU) const;
  // Element-wise products times scale.
  MatExpr mul(const MatExpr& e, double scale = 1) const;
  MatExpr mul(const Mat& m, double scale = 1) const;
  Mat cross(const Mat& m) const;
  double dot(const Mat& m) const;
  void swap(MatExpr& b);

  const MatOp* op;
  int flags;
  Mat a, b, c;
  double alpha, beta;
  Scalar s;
};

// An operation over expressions of one kind.  assign evaluates; the other members build the
// expression of a further operation on the result (the defaults combine linear forms, products
// and transpositions without evaluating where they can, and evaluate otherwise) or update a
// matrix in place.  Operations are objects of the library, shared by every expression of their
// kind; expressions never own them.
class MatOp {
 public:
  MatOp() {}
  MatOp(const MatOp&) {}
  virtual ~MatOp() {}
  virtual bool element_wise(const MatExpr& expr) const;
  virtual void assign(const MatExpr& expr, Mat& m, int type = -1) const = 0;
  virtual void roi(const MatExpr& expr, const Range& row_range, const Range& col_range, MatExpr& res) const;
  virtual void diag(const MatExpr& expr, int d, MatExpr& res) const;
  virtual void aug_assign_add(const MatExpr& expr, Mat& m) const;
  virtual void aug_assign_subtract(const MatExpr& expr, Mat& m) const;
  // m becomes the matrix product m * expr.
  virtual void aug_assign_multiply(const MatExpr& expr, Mat& m) const;
  virtual void aug_assign_divide(const MatExpr& expr, Mat& m) const;
  virtual void aug_assign_and(const MatExpr& expr, Mat& m) const;
  virtual void aug_assign_or(const MatExpr& expr, Mat& m) const;
  virtual void aug_assign_xor(const MatExpr& expr, Mat& m) const;
  virtual void add(const MatExpr& expr1, const Scalar& s, MatExpr& res) const;
  virtual void add(const MatExpr& expr1, const MatExpr& expr2, MatExpr& res) const;
  virtual void subtract(const Scalar& s, const MatExpr& expr, MatExpr& res) const;
  virtual void subtract(const MatExpr& expr1, const MatExpr& expr2, MatExpr& res) const;
  virtual void multiply(const MatExpr& expr1, double s, MatExpr& res) const;
  // Element-wise.
  virtual void multiply(const MatExpr& expr1, const MatExpr& expr2, MatExpr& res, double scale = 1) const;
  virtual void divide(double s, const MatExpr& expr, MatExpr& res) const;
  virtual void divide(const MatExpr& expr1, const MatExpr& expr2, MatExpr& res, double scale = 1) const;
  virtual void abs(const MatExpr& expr, MatExpr& res) const;
  virtual void transpose(const MatExpr& expr, MatExpr& res) const;
  // The matrix product.
  virtual void matmul(const MatExpr& expr1, const MatExpr& expr2, MatExpr& res) const;
  virtual void invert(const MatExpr& expr, int method, MatExpr& res) const;
  virtual Size size(const MatExpr& expr) const;
  virtual int type(const MatExpr& expr) const;
};

// Holds the locks of one or two data blocks for its lifetime.  Locks are taken in a fixed order
// (so two holders over the same pair cannot deadlock) and released by what was locked, not by
// u1/u2, which callers may overwrite.  Not copyable: a copy would release locks it never took.
class MatDataAutoLock {
 public:
  explicit MatDataAutoLock(MatData* u);
  MatDataAutoLock(MatData* u1, MatData* u2);
  MatDataAutoLock(const MatDataAutoLock&) = delete;
  MatDataAutoLock& operator=(const MatDataAutoLock&) = delete;
  virtual ~MatDataAutoLock();

  MatData* u1;
  MatData* u2;

 private:
  int locked_[2];
};

// The body of a parallel loop: runs the indices of a sub-range; false reports a failure.
class ParallelLoopBody {
 public:
  ParallelLoopBody() {}
  ParallelLoopBody(const ParallelLoopBody&) {}
  virtual ~ParallelLoopBody();
  virtual bool operator()(const Range& range) const = 0;
};

// Splits range into about nstripes sub-ranges (negative or 0: one per worker thread) and runs
// body on them on the library's thread pool; the calling thread waits.  True when every call
// answered true.  An exception from a body is rethrown here after all workers have stopped.
bool parallel_for_(const Range& range, const ParallelLoopBody& body, double nstripes = -1.);

}  // namespace ovix

#include "ovix/core/array.h"
#include "ovix/core/mat_access.h"
#include "ovix/core/mat_expr.h"
