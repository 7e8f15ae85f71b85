#pragma once
// The adaptors through which the library's functions take their array arguments: _InputArray
// (read), _OutputArray (written) and _InputOutputArray (both).  An adaptor is a non-owning tagged
// pointer: a flags word, the address of the object it names and, for fixed-size operands, their
// extent.  It never owns or counts what it names; that object must outlive every use of it.
//
// The flags word: element type code in bits 0-11, kind in bits 16-20 (KindFlag), access in bits
// 24-26 (AccessFlag), fixed size in bit 30 and fixed type in bit 31.  The (flags, object)
// constructors of the writable adaptors add their access bits arithmetically (modulo 2^32), so a
// flags word that already has the write bit carries into kAccessFast.
//
// Kinds the library reads: kNone (no array), kMat, kMatx (a fixed-size block of elements of the
// flags' type, extent.width columns by extent.height rows, as the double form makes; read as a
// copy, so that the matrix outlives the adaptor), kExpr
// (evaluated when read), kStdVectorMat and kStdBoolVector (read as one 8-bit row of 0 and 1).
// Other kinds raise UnimplementedERROR.  Only kMat and kStdVectorMat can be written.

#include <cstdint>
#include <vector>

#include "ovix/core/mat.h"

namespace ovix {

class _InputArray {
 public:
  enum KindFlag : int {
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

  _InputArray() : flags(0), obj(nullptr), extent() {}
  _InputArray(int flags_, void* obj_) : flags(flags_), obj(obj_), extent() {}
  _InputArray(const Mat& m) : flags(kAccessRead + kMat), obj(const_cast<Mat*>(&m)), extent() {}
  // Names the expression; reading it evaluates it.
  _InputArray(const MatExpr& expr);
  _InputArray(const std::vector<Mat>& vec)
      : flags(kAccessRead + kStdVectorMat), obj(const_cast<std::vector<Mat>*>(&vec)), extent() {}
  _InputArray(const std::vector<bool>& vec)
      : flags(static_cast<int>(0x810C0000u)), obj(const_cast<std::vector<bool>*>(&vec)), extent() {}
  _InputArray(const double& val)
      : flags(static_cast<int>(0xC1020006u)), obj(const_cast<double*>(&val)), extent(1, 1) {}
  _InputArray(const _InputArray& a) : flags(a.flags), obj(a.obj), extent(a.extent) {}
  _InputArray& operator=(const _InputArray& a) {
    flags = a.flags;
    obj = a.obj;
    extent = a.extent;
    return *this;
  }
  virtual ~_InputArray() {}

  // A header over the named matrix (sharing its data), or the matrix the object reads as; i
  // selects a matrix of a vector (-1: the whole object).
  Mat get_mat(int i = -1) const {
    if (kind() == kMat && i < 0) return Mat(*static_cast<const Mat*>(obj));
    return get_mat_(i);
  }
  Mat get_mat_(int i = -1) const;
  void get_mat_vector(std::vector<Mat>& mv) const;

  int get_flags() const { return flags; }
  void* get_obj() const { return obj; }
  Size get_size() const { return extent; }

  KindFlag kind() const;
  int dims(int i = -1) const;
  int cols(int i = -1) const;
  int rows(int i = -1) const;
  // Width and height; for a vector of matrices without index: its length by 1.
  Size size(int i = -1) const;
  // Writes the extents into sz (when not null), answers the dimension count.
  int sizend(int* sz, int i = -1) const;
  bool same_size(const _InputArray& arr) const;
  size_t total(int i = -1) const;
  int type(int i = -1) const;
  int depth(int i = -1) const;
  int channels(int i = -1) const;
  bool is_continuous(int i = -1) const;
  bool is_submatrix(int i = -1) const;
  bool empty() const;
  void copy_to(const _OutputArray& arr) const;
  void copy_to(const _OutputArray& arr, const Mat& mask) const;
  // Byte offset of a region from the start of its data block, and the row step.
  size_t offset(int i = -1) const;
  size_t step(int i = -1) const;

  bool is_mat() const { return kind() == kMat; }
  bool is_mat_vector() const { return kind() == kStdVectorMat; }
  bool is_matx() const { return kind() == kMatx; }
  bool is_vector() const {
    return kind() == kStdVector || kind() == kStdBoolVector ||
           (kind() == kMatx && (extent.width < 2 || extent.height < 2));
  }

 protected:
  void init(int flags_, const void* obj_) {
    flags = flags_;
    obj = const_cast<void*>(obj_);
  }
  void init(int flags_, const void* obj_, Size extent_) {
    init(flags_, obj_);
    extent = extent_;
  }
  // The arithmetic sum of the writable adaptors' constructors, without signed overflow.
  static int add_access(int flags_, int access) {
    return static_cast<int>(static_cast<uint32_t>(flags_) + static_cast<uint32_t>(access));
  }

  int flags;
  void* obj;
  Size extent;
};

class _OutputArray : public _InputArray {
 public:
  enum DepthMask : int {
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

  _OutputArray() { init(kAccessWrite, nullptr); }
  _OutputArray(int flags_, void* obj_) { init(add_access(flags_, kAccessWrite), obj_); }
  _OutputArray(Mat& m) { init(kAccessWrite + kMat, &m); }
  _OutputArray(std::vector<Mat>& vec) { init(kAccessWrite + kStdVectorMat, &vec); }
  _OutputArray(const Mat& m) { init(static_cast<int>(0xC2010000u), &m); }
  _OutputArray(const std::vector<Mat>& vec) { init(kFixedSize + kAccessWrite + kStdVectorMat, &vec); }
  _OutputArray(const _OutputArray& a) : _InputArray(a) {}
  _OutputArray(_OutputArray&& a) noexcept : _InputArray(a) {}
  _OutputArray& operator=(const _OutputArray& a) {
    _InputArray::operator=(a);
    return *this;
  }
  _OutputArray& operator=(_OutputArray&& a) noexcept {
    _InputArray::operator=(a);
    return *this;
  }

  bool fixed_size() const { return (flags & kFixedSize) != 0; }
  bool fixed_type() const { return (flags & kFixedType) != 0; }
  // Whether there is an array to write.
  bool needed() const { return kind() != kNone; }
  // The matrix written (i selects one of a vector).
  Mat& get_mat_ref(int i = -1) const;
  // Gives the matrix (or matrix i of a vector) the size and type, keeping its data when both
  // already match.  A vector without index is resized to the length given by the size (a row or
  // a column).  A fixed-size or fixed-type array refuses another size or type (allow_transposed
  // accepts a vector of the transposed shape); a non-zero depth mask lists the depths a new type
  // may have when the type is left free (negative).
  void create(Size sz, int type, int i = -1, bool allow_transposed = false,
              DepthMask fixed_depth_mask = static_cast<DepthMask>(0)) const;
  void create(int rows, int cols, int type, int i = -1, bool allow_transposed = false,
              DepthMask fixed_depth_mask = static_cast<DepthMask>(0)) const;
  void create(int dims, const int* size, int type, int i = -1, bool allow_transposed = false,
              DepthMask fixed_depth_mask = static_cast<DepthMask>(0)) const;
  void create_same_size(const _InputArray& arr, int mtype) const;
  void release() const;
  void clear() const;
  void set_to(const _InputArray& value, const _InputArray& mask = _InputArray()) const;
  void assign(const Mat& m) const;
  void assign(const std::vector<Mat>& v) const;
  // Takes over m's header (m is left empty) where the adaptor names a matrix; otherwise assigns.
  void move(Mat& m) const;
};

class _InputOutputArray : public _OutputArray {
 public:
  _InputOutputArray() { init(kAccessRW, nullptr); }
  _InputOutputArray(int flags_, void* obj_) { init(add_access(flags_, kAccessRW), obj_); }
  _InputOutputArray(Mat& m) { init(kAccessRW + kMat, &m); }
  _InputOutputArray(std::vector<Mat>& vec) { init(kAccessRW + kStdVectorMat, &vec); }
  _InputOutputArray(const Mat& m) { init(static_cast<int>(0xC3010000u), &m); }
  _InputOutputArray(const std::vector<Mat>& vec) { init(kFixedSize + kAccessRW + kStdVectorMat, &vec); }
  _InputOutputArray(const _InputOutputArray& a) : _OutputArray(a) {}
  _InputOutputArray(_InputOutputArray&& a) noexcept : _OutputArray(a) {}
  _InputOutputArray& operator=(const _InputOutputArray& a) {
    _InputArray::operator=(a);
    return *this;
  }
  _InputOutputArray& operator=(_InputOutputArray&& a) noexcept {
    _InputArray::operator=(a);
    return *this;
  }
};

// The shared empty in-out adaptor that stands for an omitted optional array.
InputOutputArray no_array();

// Defined here, where the output adaptor is complete.
namespace detail {
[[noreturn]] void mat_to_matx_check_failed(const char* element, int n);
}  // namespace detail

template <typename T, int n>
Mat::operator Matx<T, 1, n>() const {
  static_assert(std::is_same<T, float>::value || std::is_same<T, double>::value,
                "fixed-size rows convert to float or double");
  if (!(data && dims <= 2 && rows == 1 && cols == n && (flags & 0xFF8) == 0))
    detail::mat_to_matx_check_failed(detail::element_type_name<T>(), n);
  constexpr int code = std::is_same<T, float>::value ? 5 : 6;
  Matx<T, 1, n> result;
  if ((flags & 0x4000) != 0 && (flags & 0xFFF) == code) {
    for (int i = 0; i < n; ++i) result.val[i] = reinterpret_cast<const T*>(data)[i];
    return result;
  }
  // Convert into a header over the result's own storage.
  Mat header(1, n, code, result.val, 0);
  convert_to(header, code, 1.0, 0.0);
  return result;
}

}  // namespace ovix
