#pragma once
// Typed element access of the image matrix: the bodies of the Mat::at member templates declared in
// mat.h.  Every form is checked in every build; a failed check throws before any address is formed.
//
// The bounds are computed in 64 bits, so no product wraps an index outside the matrix back inside
// it; the check texts keep the library's 32-bit spelling.  The row/column and point forms count
// the column in elements of _Tp along a row of size.p[1] * channels() channel values and admit an
// element only when all its channels lie inside that row (not merely its first one).

#include <cstdint>
#include <type_traits>

#include "ovix/core/mat.h"

namespace ovix {
namespace detail {

// What element access needs of an element type: its channel count and the size of one channel.
// Vectors (and fixed-size matrices) carry both; a plain arithmetic type is one channel of itself.
template <typename _Tp, typename = void>
struct ElemTraits {
  static constexpr int channels = 1;
  static constexpr size_t size1 = sizeof(_Tp);
};
template <typename _Tp>
struct ElemTraits<_Tp, std::void_t<typename _Tp::value_type, decltype(_Tp::channels)>> {
  static constexpr int channels = _Tp::channels;
  static constexpr size_t size1 = sizeof(typename _Tp::value_type);
};

// idx in [0, extent), without the wrap of a 32-bit product.
inline bool index_below(int64_t idx, int64_t extent) noexcept { return idx >= 0 && idx < extent; }

}  // namespace detail

// --- one index: counts rows x cols elements row by row ---------------------------------------
template <typename _Tp>
inline const unsigned char* Mat::at_address1(int i0, int line) const {
  OVIX_CHECK(dims <= 2, "dims <= 2", "ovix::Mat::at", "core/mat.inl", line);
  OVIX_CHECK(data, "data", "ovix::Mat::at", "core/mat.inl", line + 1);
  OVIX_CHECK(detail::index_below(i0, static_cast<int64_t>(size.p[0]) * size.p[1]),
             "(unsigned)i0 < (unsigned)(size.p[0] * size.p[1])", "ovix::Mat::at", "core/mat.inl", line + 2);
  OVIX_CHECK(elem_size() == sizeof(_Tp), "elem_size() == sizeof(_Tp)", "ovix::Mat::at", "core/mat.inl", line + 3);
  if (is_continuous() || size.p[0] == 1) return data + static_cast<size_t>(i0) * sizeof(_Tp);
  if (size.p[1] == 1) return data + static_cast<size_t>(i0) * step.p[0];
  const int r = i0 / cols, c = i0 - r * cols;
  return data + static_cast<size_t>(r) * step.p[0] + static_cast<size_t>(c) * sizeof(_Tp);
}

// --- row and column (also the point form, with its own texts) ----------------------------------
template <typename _Tp>
inline const unsigned char* Mat::at_address2(int i0, int i1, int line, bool point) const {
  using traits = detail::ElemTraits<_Tp>;
  OVIX_CHECK(dims <= 2, "dims <= 2", "ovix::Mat::at", "core/mat.inl", line);
  OVIX_CHECK(data, "data", "ovix::Mat::at", "core/mat.inl", line + 1);
  OVIX_CHECK(detail::index_below(i0, size.p[0]),
             point ? "(unsigned)pt.y < (unsigned)size.p[0]" : "(unsigned)i0 < (unsigned)size.p[0]", "ovix::Mat::at",
             "core/mat.inl", line + 2);
  const char* column = point ? "(unsigned)(pt.x * DataType<_Tp>::channels) < (unsigned)(size.p[1] * channels())"
                             : "(unsigned)(i1 * DataType<_Tp>::channels) < (unsigned)(size.p[1] * channels())";
  const int64_t row_values = static_cast<int64_t>(size.p[1]) * channels();
  OVIX_CHECK(detail::index_below(static_cast<int64_t>(i1) * traits::channels, row_values), column, "ovix::Mat::at",
             "core/mat.inl", line + 3);
  OVIX_CHECK(traits::size1 == elem_size1(), "OV_ELEM_SIZE1(traits::Depth<_Tp>::value) == elem_size1()",
             "ovix::Mat::at", "core/mat.inl", line + 4);
  // Not only its first channel: the whole element, channels i1 * n to (i1 + 1) * n - 1, lies in the
  // row.  Checked after the channel size, which decides first whether the type fits at all.
  OVIX_CHECK((static_cast<int64_t>(i1) + 1) * traits::channels <= row_values, column, "ovix::Mat::at", "core/mat.inl",
             line + 3);
  return data + static_cast<size_t>(i0) * step.p[0] + static_cast<size_t>(i1) * sizeof(_Tp);
}

template <typename _Tp>
inline void Mat::at_check_size(int line) const {
  OVIX_CHECK(elem_size() == sizeof(_Tp), "elem_size() == sizeof(_Tp)", "ovix::Mat::at", "core/mat.inl", line);
}

template <typename _Tp>
inline _Tp& Mat::at(int i0) {
  return *reinterpret_cast<_Tp*>(const_cast<unsigned char*>(at_address1<_Tp>(i0, 742)));
}
template <typename _Tp>
inline const _Tp& Mat::at(int i0) const {
  return *reinterpret_cast<const _Tp*>(at_address1<_Tp>(i0, 757));
}
template <typename _Tp>
inline _Tp& Mat::at(int i0, int i1) {
  return *reinterpret_cast<_Tp*>(const_cast<unsigned char*>(at_address2<_Tp>(i0, i1, 698, false)));
}
template <typename _Tp>
inline const _Tp& Mat::at(int i0, int i1) const {
  return *reinterpret_cast<const _Tp*>(at_address2<_Tp>(i0, i1, 709, false));
}
template <typename _Tp>
inline _Tp& Mat::at(Point pt) {
  return *reinterpret_cast<_Tp*>(const_cast<unsigned char*>(at_address2<_Tp>(pt.y, pt.x, 720, true)));
}
template <typename _Tp>
inline const _Tp& Mat::at(Point pt) const {
  return *reinterpret_cast<const _Tp*>(at_address2<_Tp>(pt.y, pt.x, 731, true));
}
template <typename _Tp>
inline _Tp& Mat::at(int i0, int i1, int i2) {
  at_check_size<_Tp>(772);
  return *reinterpret_cast<_Tp*>(ptr(i0, i1, i2));
}
template <typename _Tp>
inline const _Tp& Mat::at(int i0, int i1, int i2) const {
  at_check_size<_Tp>(779);
  return *reinterpret_cast<const _Tp*>(ptr(i0, i1, i2));
}
template <typename _Tp>
inline _Tp& Mat::at(const int* idx) {
  at_check_size<_Tp>(786);
  return *reinterpret_cast<_Tp*>(ptr(idx));
}
template <typename _Tp>
inline const _Tp& Mat::at(const int* idx) const {
  at_check_size<_Tp>(793);
  return *reinterpret_cast<const _Tp*>(ptr(idx));
}

}  // namespace ovix
