// Channels: merge, split, mix_channels, extract_channel, insert_channel.
//
// Every operation is a list of channel moves (input matrix and channel to output matrix and
// channel) run row by row on the pool.  Splitting into, or merging from, single-channel planes of
// 2 to 4 channels has its own loops, which the compiler turns into vector shuffles; any other
// move is a strided copy of one channel.  Elements are moved as bytes of their size, so every
// depth shares the same loops.

#include "ovix/arithm/channels.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "core/detail/cpu_targets.h"
#include "core/detail/depth.h"
#include "core/detail/errors.h"
#include "core/detail/parallel.h"
#include "detail/lines.h"

namespace ovix {
namespace {

using detail::throw_arguments_error;

// ---- row loops -----------------------------------------------------------------------------

template <class T, int CN>
__attribute__((always_inline)) inline void split_row(const void* src, void* const* dst, size_t n) {
  const T* s = static_cast<const T*>(src);
  T* d[CN];
  for (int c = 0; c < CN; ++c) d[c] = static_cast<T*>(dst[c]);
  for (size_t i = 0; i < n; ++i)
    for (int c = 0; c < CN; ++c) d[c][i] = s[i * CN + c];
}
template <class T, int CN>
__attribute__((always_inline)) inline void merge_row(const void* const* src, void* dst, size_t n) {
  const T* s[CN];
  for (int c = 0; c < CN; ++c) s[c] = static_cast<const T*>(src[c]);
  T* d = static_cast<T*>(dst);
  for (size_t i = 0; i < n; ++i)
    for (int c = 0; c < CN; ++c) d[i * CN + c] = s[c][i];
}

using SplitFn = void (*)(const void*, void* const*, size_t);
using MergeFn = void (*)(const void* const*, void*, size_t);

#define OVIX_PLANE_ROWS(T, CN, suffix)                                                          \
  OVIX_CPU_CLONES(void, split_##suffix, (const void* s, void* const* d, size_t n), (s, d, n)) { \
    split_row<T, CN>(s, d, n);                                                                  \
  }                                                                                             \
  OVIX_CPU_CLONES(void, merge_##suffix, (const void* const* s, void* d, size_t n), (s, d, n)) { \
    merge_row<T, CN>(s, d, n);                                                                  \
  }
#define OVIX_PLANE_ROWS_CN(T, suffix) \
  OVIX_PLANE_ROWS(T, 2, suffix##_2)   \
  OVIX_PLANE_ROWS(T, 3, suffix##_3)   \
  OVIX_PLANE_ROWS(T, 4, suffix##_4)
OVIX_PLANE_ROWS_CN(uint8_t, b1)
OVIX_PLANE_ROWS_CN(uint16_t, b2)
OVIX_PLANE_ROWS_CN(uint32_t, b4)
OVIX_PLANE_ROWS_CN(uint64_t, b8)
#undef OVIX_PLANE_ROWS_CN
#undef OVIX_PLANE_ROWS

// Index: element size 1, 2, 4, 8 -> 0..3; channels 2..4 -> 0..2.
const SplitFn kSplit[4][3] = {{split_b1_2, split_b1_3, split_b1_4},
                              {split_b2_2, split_b2_3, split_b2_4},
                              {split_b4_2, split_b4_3, split_b4_4},
                              {split_b8_2, split_b8_3, split_b8_4}};
const MergeFn kMerge[4][3] = {{merge_b1_2, merge_b1_3, merge_b1_4},
                              {merge_b2_2, merge_b2_3, merge_b2_4},
                              {merge_b4_2, merge_b4_3, merge_b4_4},
                              {merge_b8_2, merge_b8_3, merge_b8_4}};

int size_slot(size_t esz1) { return esz1 == 1 ? 0 : esz1 == 2 ? 1 : esz1 == 4 ? 2 : 3; }

// One channel of n elements from s (scn channels, channel si) to d (dcn channels, channel di);
// a negative si writes zeros.
template <class T>
void move_channel_t(const unsigned char* s, int scn, int si, unsigned char* d, int dcn, int di, size_t n) {
  T* dp = reinterpret_cast<T*>(d) + di;
  if (si < 0) {
    for (size_t i = 0; i < n; ++i) dp[i * static_cast<size_t>(dcn)] = T(0);
    return;
  }
  const T* sp = reinterpret_cast<const T*>(s) + si;
  for (size_t i = 0; i < n; ++i) dp[i * static_cast<size_t>(dcn)] = sp[i * static_cast<size_t>(scn)];
}
void move_channel(size_t esz1, const unsigned char* s, int scn, int si, unsigned char* d, int dcn, int di, size_t n) {
  // esz1 is the size of one channel value of a depth: 1, 2, 4 or 8 bytes.
  detail::visit_elem_size(esz1, [&](auto tag) {
    using T = typename decltype(tag)::type;
    if constexpr (std::is_integral_v<T>) move_channel_t<T>(s, scn, si, d, dcn, di, n);
  });
}

// ---- the shared plan ---------------------------------------------------------------------

// A matrix seen as rows of elements: a 2-D matrix by its rows, a continuous one of more
// dimensions as one row.
struct Rows {
  int rows = 0;
  size_t cols = 0;
};
Rows rows_of(const Mat& m, const char* func) {
  if (m.dims <= 2) return Rows{m.rows, static_cast<size_t>(m.cols)};
  if (!m.is_continuous()) throw_arguments_error("a matrix of more than two dimensions must be continuous", func);
  return Rows{1, m.total()};
}
const unsigned char* row_of(const Mat& m, int r) { return m.dims <= 2 ? m.ptr(r) : m.data; }

struct Move {
  const Mat* src;  // null: zeros
  int si;
  Mat* dst;
  int di;
};

// Runs the moves over all rows; every matrix has the shape of ref and elements of esz1 bytes.
void run_moves(const std::vector<Move>& moves, const Mat& ref, const char* func) {
  const Rows shape = rows_of(ref, func);
  if (shape.rows <= 0 || shape.cols == 0 || moves.empty()) return;
  const size_t esz1 = ref.elem_size1();
  auto band = [&](int begin, int end) {
    for (int r = begin; r < end; ++r) {
      for (const Move& m : moves) {
        const unsigned char* s = m.src != nullptr ? row_of(*m.src, r) : nullptr;
        move_channel(esz1, s, m.src != nullptr ? m.src->channels() : 1, m.src != nullptr ? m.si : -1,
                     const_cast<unsigned char*>(row_of(*m.dst, r)), m.dst->channels(), m.di, shape.cols);
      }
    }
  };
  detail::run_row_bands(shape.rows, shape.cols * esz1 * moves.size(), band);
}

bool same_shape(const Mat& a, const Mat& b) { return a.dims == b.dims && a.size == b.size; }

// Finds the matrix that holds channel `ch` counted across mats; answers its channel there.
template <class M>
int locate(std::vector<M*>& mats, int ch, M*& found) {
  for (M* m : mats) {
    if (ch < m->channels()) {
      found = m;
      return ch;
    }
    ch -= m->channels();
  }
  found = nullptr;
  return -1;
}

void mix(std::vector<const Mat*> src, std::vector<Mat*> dst, const int* from_to, size_t npairs, const char* func) {
  if (npairs == 0) return;
  if (from_to == nullptr) throw_arguments_error("the channel pairs are missing", func);
  if (dst.empty()) throw_arguments_error("there is no output matrix", func);
  const Mat* ref = src.empty() ? dst[0] : src[0];
  for (const Mat* m : src)
    if (!same_shape(*m, *ref) || m->depth() != ref->depth())
      throw_arguments_error("the input matrices differ in size or depth", func);
  for (const Mat* m : dst)
    if (m->empty() || !same_shape(*m, *ref) || m->depth() != ref->depth())
      throw_arguments_error("the output matrices must exist with the inputs' size and depth", func);
  // An input that shares memory with an output is read from a copy, so that no channel is
  // overwritten before it is moved (exchanging two channels of one matrix, say).
  std::vector<Mat> copies;
  copies.reserve(src.size());
  for (const Mat*& m : src) {
    for (const Mat* d : dst) {
      if (detail::shares_data(*m, *d)) {
        copies.push_back(m->clone());
        m = &copies.back();
        break;
      }
    }
  }
  std::vector<Move> moves;
  for (size_t k = 0; k < npairs; ++k) {
    const int from = from_to[2 * k], to = from_to[2 * k + 1];
    Move m{nullptr, -1, nullptr, -1};
    if (from >= 0) {
      m.si = locate(src, from, m.src);
      if (m.src == nullptr) throw_arguments_error("input channel " + std::to_string(from) + " does not exist", func);
    }
    m.di = to < 0 ? -1 : locate(dst, to, m.dst);
    if (m.dst == nullptr) throw_arguments_error("output channel " + std::to_string(to) + " does not exist", func);
    moves.push_back(m);
  }
  run_moves(moves, *ref, func);
}

}  // namespace

void merge(const std::vector<Mat>& mv, Mat& dst) {
  const char* func = "ovix::merge";
  if (mv.empty()) throw_arguments_error("there is nothing to merge", func);
  const std::vector<Mat> src = mv;  // dst may be one of them
  int cn = 0;
  for (const Mat& m : src) {
    if (!same_shape(m, src[0]) || m.depth() != src[0].depth())
      throw_arguments_error("the matrices differ in size or depth", func);
    cn += m.channels();
  }
  if (cn > OV_CN_MAX) throw_arguments_error("too many channels", func);
  // dst keeps its storage when it has the shape and type already and is none of the sources.
  const int type = OV_MAKETYPE(src[0].depth(), cn);
  bool reuse = dst.data != nullptr && same_shape(dst, src[0]) && dst.type() == type;
  for (const Mat& m : src) reuse = reuse && !detail::shares_data(dst, m);
  Mat out;
  if (reuse) out = dst;
  else out.create(src[0].dims, src[0].size.p, type);
  const size_t esz1 = out.elem_size1();
  bool planes = cn >= 2 && cn <= 4 && static_cast<int>(src.size()) == cn;
  if (planes && !src[0].empty()) {
    const Rows shape = rows_of(out, func);
    for (const Mat& m : src) rows_of(m, func);
    const MergeFn fn = kMerge[size_slot(esz1)][cn - 2];
    auto band = [&](int begin, int end) {
      const void* s[4];
      for (int r = begin; r < end; ++r) {
        for (int c = 0; c < cn; ++c) s[c] = row_of(src[static_cast<size_t>(c)], r);
        fn(s, const_cast<unsigned char*>(row_of(out, r)), shape.cols);
      }
    };
    detail::run_row_bands(shape.rows, shape.cols * esz1 * static_cast<size_t>(cn) * 2, band);
  } else {
    std::vector<Move> moves;
    int at = 0;
    for (const Mat& m : src)
      for (int c = 0; c < m.channels(); ++c) moves.push_back(Move{&m, c, &out, at++});
    run_moves(moves, out, func);
  }
  if (out.data != dst.data) dst = std::move(out);
}

void split(const Mat& src, std::vector<Mat>& mv) {
  const char* func = "ovix::split";
  const Mat s = src;  // src may be one of mv
  const int cn = s.channels();
  // The planes of mv keep their storage where it fits and is not src's.
  std::vector<Mat> planes(static_cast<size_t>(cn));
  for (size_t c = 0; c < planes.size(); ++c) {
    const Mat* old = c < mv.size() ? &mv[c] : nullptr;
    bool reuse = old != nullptr && old->data != nullptr && same_shape(*old, s) &&
                 old->type() == OV_MAKETYPE(s.depth(), 1) && !detail::shares_data(*old, s);
    for (size_t k = 0; k < c && reuse; ++k) reuse = !detail::shares_data(*old, planes[k]);
    if (reuse)
      planes[c] = *old;
    else
      planes[c].create(s.dims, s.size.p, OV_MAKETYPE(s.depth(), 1));
  }
  if (!s.empty()) {
    const size_t esz1 = s.elem_size1();
    const Rows shape = rows_of(s, func);
    if (cn == 1) {
      auto band = [&](int begin, int end) {
        for (int r = begin; r < end; ++r)
          std::memcpy(const_cast<unsigned char*>(row_of(planes[0], r)), row_of(s, r), shape.cols * esz1);
      };
      detail::run_row_bands(shape.rows, shape.cols * esz1, band);
    } else if (cn <= 4) {
      const SplitFn fn = kSplit[size_slot(esz1)][cn - 2];
      auto band = [&](int begin, int end) {
        void* d[4];
        for (int r = begin; r < end; ++r) {
          for (int c = 0; c < cn; ++c) d[c] = const_cast<unsigned char*>(row_of(planes[static_cast<size_t>(c)], r));
          fn(row_of(s, r), d, shape.cols);
        }
      };
      detail::run_row_bands(shape.rows, shape.cols * esz1 * static_cast<size_t>(cn) * 2, band);
    } else {
      std::vector<Move> moves;
      for (int c = 0; c < cn; ++c) moves.push_back(Move{&s, c, &planes[static_cast<size_t>(c)], 0});
      run_moves(moves, s, func);
    }
  }
  mv.resize(planes.size());
  for (size_t c = 0; c < planes.size(); ++c)
    if (mv[c].data != planes[c].data) mv[c] = std::move(planes[c]);
}

void mix_channels(const Mat* src, size_t nsrcs, Mat* dst, size_t ndsts, const int* from_to, size_t npairs) {
  const char* func = "ovix::mix_channels";
  if ((nsrcs > 0 && src == nullptr) || (ndsts > 0 && dst == nullptr))
    throw_arguments_error("a matrix count names matrices that are missing", func);
  std::vector<const Mat*> s;
  std::vector<Mat*> d;
  for (size_t i = 0; i < nsrcs; ++i) s.push_back(&src[i]);
  for (size_t i = 0; i < ndsts; ++i) d.push_back(&dst[i]);
  mix(s, d, from_to, npairs, func);
}

void mix_channels(const std::vector<Mat>& src, std::vector<Mat>& dst, const std::vector<int>& from_to) {
  const char* func = "ovix::mix_channels";
  if (from_to.size() % 2 != 0) throw_arguments_error("the channel list must hold pairs", func);
  std::vector<const Mat*> s;
  std::vector<Mat*> d;
  for (const Mat& m : src) s.push_back(&m);
  for (Mat& m : dst) d.push_back(&m);
  mix(s, d, from_to.data(), from_to.size() / 2, func);
}

void extract_channel(const Mat& src, Mat& dst, int coi) {
  const char* func = "ovix::extract_channel";
  if (coi < 0 || coi >= src.channels())
    throw_arguments_error("channel " + std::to_string(coi) + " is not a channel of the array", func);
  const Mat s = src;
  Mat out;
  out.create(s.dims, s.size.p, OV_MAKETYPE(s.depth(), 1));
  run_moves({Move{&s, coi, &out, 0}}, s, func);
  dst = std::move(out);
}

void insert_channel(const Mat& src, Mat& dst, int coi) {
  const char* func = "ovix::insert_channel";
  if (src.channels() != 1) throw_arguments_error("the inserted array must have one channel", func);
  if (!same_shape(src, dst) || src.depth() != dst.depth())
    throw_arguments_error("the arrays differ in size or depth", func);
  if (coi < 0 || coi >= dst.channels())
    throw_arguments_error("channel " + std::to_string(coi) + " is not a channel of the output", func);
  const Mat s = src;
  run_moves({Move{&s, 0, &dst, coi}}, dst, func);
}

}  // namespace ovix
