#pragma once
// The image matrix: an n-dimensional dense array header over a reference-counted data block that
// several headers may share.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "ovix/core/base.h"
#include "ovix/core/check.h"

namespace ovix {

// Depth of the elements as passed to constructors and filling functions (also reachable as
// DepthTypes::kDepth_U8 and so on).
enum DepthTypes {
  kDepth_Original = -1,
  kDepth_U8 = 0,
  kDepth_S8 = 1,
  kDepth_U16 = 2,
  kDepth_S16 = 3,
  kDepth_S32 = 4,
  kDepth_F32 = 5,
  kDepth_F64 = 6,
};

enum AccessFlag {
  kAccessRead = 16777216,
  kAccessWrite = 33554432,
  kAccessRW = 50331648,
  kAccessMask = 50331648,
  kAccessFast = 67108864,
};

class MatAllocator;

// Record of one data block.  The field roles used by this library:
//   int_a        reference count of the headers sharing the block (changed atomically)
//   bytes_a      first byte of the block
//   bytes_b      the allocation this library must free, null when the block belongs to someone else
//   unsigned_a   size of the block in bytes
//   int_c        the block's element type code
//   shared_owner keeps an outside owner of the bytes alive for as long as the record lives
// The other fields are reserved and stay zero.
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

// The extents of a matrix; p[-1] holds the number of dimensions.
struct MatSize {
  // Copies and assignments copy p: the extents themselves stay where they are.
  explicit MatSize(int* p_) noexcept : p(p_) {}

  int dims() const noexcept { return p[-1]; }

  // Negative indices are refused as well: p[-1] is the dimension count, not an extent.
  const int& operator[](int i) const {
    OVIX_CHECK(i >= 0 && i < dims(), "i < dims()", "ovix::MatSize::operator []", "core/mat.inl", 954);
    return p[i];
  }
  int& operator[](int i) {
    OVIX_CHECK(i >= 0 && i < dims(), "i < dims()", "ovix::MatSize::operator []", "core/mat.inl", 961);
    return p[i];
  }
  operator const int*() const noexcept { return p; }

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

  Mat() noexcept;
  // A rows x cols matrix of the given type with its own, uninitialised data.
  Mat(int rows, int cols, int type);
  // A header over caller storage: it neither counts, owns nor frees the data.  With step
  // kAutoStep the rows are packed.
  Mat(int rows, int cols, int type, void* data, size_t step = kAutoStep);
  // Shares the data of m (the block's reference count is raised).
  Mat(const Mat& m);
  Mat& operator=(const Mat& m);
  ~Mat();

  // Gives the matrix data of the requested shape and type; keeps the present data when both
  // already match, otherwise drops it and allocates a new block with a count of 1.
  void create(int rows, int cols, int type);
  void create(int rows, int cols, DepthTypes depth, int channels);

  void addref() noexcept;
  // Drops this header's reference; the last reference frees the block.
  void release() noexcept;
  // Frees the block whatever its count; for the library's own use when the count reaches 0.
  void deallocate() noexcept;
  // Takes over the dimension count, extents and steps of m.
  void copy_size(const Mat& m);

  // Fills the matrix from height x width pixels of ch interleaved channels laid out row by row
  // in buffer.  With copy the pixels are copied into data of the matrix's own; without, the
  // matrix refers to the buffer, which the caller keeps alive (an outside owner may be attached
  // through u->shared_owner).  Answers false, and leaves the matrix unchanged, for a null buffer,
  // non-positive extents, a channel count outside 1..OV_CN_MAX or a depth outside U8..F64.
  bool from_chars(const char* buffer, int height, int width, DepthTypes depth, int ch, bool copy);

  bool empty() const noexcept;
  size_t total() const noexcept;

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
  // Formed in 64 bits: rows * cols of a large image would overflow an int.
  size_t data_byte_size() const {
    size_t es = elem_size();
    return es * static_cast<size_t>(static_cast<int64_t>(rows) * static_cast<int64_t>(cols));
  }
  bool is_continuous() const noexcept { return (flags & kContinuousFlag) != 0; }
  bool is_submatrix() const noexcept { return (flags & kSubMatrixFlag) != 0; }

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
  // Sets dims, the extents and (when steps is null) packed steps for elements of esz bytes,
  // moving the extent and step storage out of the header when there are more than two dims.
  void set_shape(int ndims, const int* sizes, const size_t* steps, size_t esz);
  void free_shape_storage() noexcept;
  void swap(Mat& other) noexcept;
};

// The adaptors through which functions take matrices and other arrays.
class _InputArray {
 public:
  enum KindFlag {
    kKindShift = 16,
    kFixedType = -2147483647 - 1,
    kFixedSize = 1073741824,
    kKindMask = 2031616,
    kNone = 0,
    kMat = 65536,
    kMatx = 131072,
    kStdVector = 196608,
    kStdVectorVector = 262144,
    kStdVectorMat = 327680,
    kExpr = 393216,
    kStdBoolVector = 786432,
    kStdArray = 917504,
    kStdArrayMat = 983040,
  };
};

class _OutputArray {
 public:
  enum DepthMask {
    kDepthMask8U = 1,
    kDepthMask8S = 2,
    kDepthMask16U = 4,
    kDepthMask16S = 8,
    kDepthMask32S = 16,
    kDepthMask32F = 32,
    kDepthMask64F = 64,
    kDepthMask16F = 128,
    kDepthMaskAll = 127,
    kDepthMaskAllBut8S = 125,
    kDepthMaskAll16F = 255,
    kDepthMaskFlt = 96,
  };
};

}  // namespace ovix
