// The element-wise engine: lines up the operands, picks the working depth, converts where needed
// and runs an operation's row kernel over bands of runs on the thread pool.

#include "engine/kernels/elementwise.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#include "core/detail/depth.h"
#include "core/detail/errors.h"
#include "core/detail/mat_rows.h"
#include "core/detail/parallel.h"

namespace ovix {
namespace detail {
namespace {

enum class Family { kArithmetic, kCompare, kBitwise, kMath };

Family family_of(ElementOp op) {
  if (op >= ElementOp::kScaleAbs) return Family::kMath;
  if (op >= ElementOp::kCmpEQ) return Family::kCompare;
  if (op >= ElementOp::kAnd) return Family::kBitwise;
  return Family::kArithmetic;
}

// The operations that read one matrix (the other slot repeats it).
bool reads_one_operand(ElementOp op) {
  return op == ElementOp::kNot || op == ElementOp::kScaleAbs || op == ElementOp::kSqrt || op == ElementOp::kExp ||
         op == ElementOp::kLog || op == ElementOp::kPow;
}

// n elements from one depth to another, saturating and rounding as saturate_cast does.
using ConvertFn = void (*)(const void* src, void* dst, size_t n);

template <class S, class D>
void convert_row(const void* src, void* dst, size_t n) {
  const S* s = static_cast<const S*>(src);
  D* d = static_cast<D*>(dst);
  for (size_t i = 0; i < n; ++i) {
    if constexpr (std::is_arithmetic_v<S> && std::is_floating_point_v<D>) {
      d[i] = static_cast<D>(s[i]);
    } else {
      d[i] = saturate_cast<D>(to_double(s[i]));
    }
  }
}

ConvertFn converter(int from, int to) {
  return visit_depth(from, [to](auto s) {
    return visit_depth(to, [](auto d) -> ConvertFn {
      return &convert_row<typename decltype(s)::type, typename decltype(d)::type>;
    });
  });
}

size_t depth_size(int depth) { return OV_ELEM_SIZE1(OV_MAKETYPE(depth, 1)); }

// The scalar as `count` elements of depth, channel values repeating.
std::vector<unsigned char> scalar_pattern(const Scalar& s, int depth, int cn, size_t count) {
  std::vector<unsigned char> buf(count * depth_size(depth));
  visit_depth(depth, [&](auto tag) {
    using T = typename decltype(tag)::type;
    T* p = reinterpret_cast<T*>(buf.data());
    for (size_t i = 0; i < count; ++i) p[i] = saturate_cast<T>(s[static_cast<int>(i % cn)]);
  });
  return buf;
}

// True when every channel value of s is exactly an element of depth.
bool exact_in(const Scalar& s, int depth, int cn) {
  return visit_depth(depth, [&](auto tag) {
    using T = typename decltype(tag)::type;
    for (int c = 0; c < cn; ++c) {
      if (to_double(saturate_cast<T>(s[c])) != s[c]) return false;
    }
    return true;
  });
}

bool same_shape(const Mat& x, const Mat& y) { return x.dims == y.dims && x.size == y.size; }

// Continuous operands are walked in pieces of kFlatRunPixels pixels.
constexpr size_t kFlatRunPixels = 16384;

template <class P>
__attribute__((noinline)) void select_pixels(const unsigned char* src, const unsigned char* mask, unsigned char* dst,
                                             size_t pixels) {
  const P* s = reinterpret_cast<const P*>(src);
  P* d = reinterpret_cast<P*>(dst);
  for (size_t x = 0; x < pixels; ++x) d[x] = mask[x] != 0 ? s[x] : d[x];
}

// Copies the pixels whose mask byte is non-zero, as whole-pixel selects where the pixel size
// allows.
void masked_copy(const unsigned char* src, const unsigned char* mask, unsigned char* dst, size_t pixels,
                 size_t pixel_bytes) {
  visit_elem_size(pixel_bytes, [&](auto tag) {
    using P = typename decltype(tag)::type;
    if constexpr (std::is_void_v<P>) {
      for (size_t x = 0; x < pixels; ++x) {
        if (mask[x] != 0) std::memcpy(dst + x * pixel_bytes, src + x * pixel_bytes, pixel_bytes);
      }
    } else {
      select_pixels<P>(src, mask, dst, pixels);
    }
  });
}

const Mat kNoMatrix;

// Where an operand's elements come from: a matrix (converted when its depth is not the working
// one) or a broadcast pattern.
struct Source {
  const Mat* mat = nullptr;
  ConvertFn convert = nullptr;
  std::vector<unsigned char> pattern;
};

}  // namespace

void elementwise(ElementOp op, const Operand& a, const Operand& b, Mat& dst, const Mat& mask, int dtype,
                 const OpParams& params, const char* func) {
  if (a.is_scalar() && b.is_scalar()) throw_arguments_error("at least one operand must be a matrix", func);
  const Family family = family_of(op);
  // dst may be one of the operands and be reallocated below: such an operand is read through a
  // header of our own (made only then), the others in place; a scalar reads as an empty matrix.
  const bool dst_is_read = a.mat == &dst || b.mat == &dst || &mask == &dst;
  const std::unique_ptr<const Mat> dst_before(dst_is_read ? new Mat(dst) : nullptr);
  auto operand_mat = [&](const Mat* m) { return m == nullptr ? &kNoMatrix : m == &dst ? dst_before.get() : m; };
  const Mat* pa = operand_mat(a.mat);
  const Mat* pb = operand_mat(b.mat);
  const Mat& M = *operand_mat(&mask);
  bool a_scalar = a.is_scalar(), b_scalar = b.is_scalar();
  // The one-operand operations read a single matrix; the other slot repeats it.
  if (reads_one_operand(op)) {
    if (a_scalar) throw_arguments_error("the operand must be a matrix", func);
    pb = pa;
    b_scalar = false;
  } else if (op == ElementOp::kScaleDivide) {
    if (b_scalar) throw_arguments_error("the divisor must be a matrix", func);
    pa = pb;
    a_scalar = false;
  }
  const Mat& A = *pa;
  const Mat& B = *pb;
  const Mat& ref = a_scalar ? B : A;
  if (ref.empty()) {
    dst.release();
    return;
  }
  const int cn = ref.channels();
  if (!a_scalar && !b_scalar) {
    if (!same_shape(A, B)) throw_arguments_error("the operands differ in size", func);
    if (A.channels() != B.channels()) throw_arguments_error("the operands differ in channel count", func);
  } else if (cn > 4) {
    throw_arguments_error("a scalar operand covers at most 4 channels", func);
  }
  if (!M.empty() && (M.type() != OV_8UC1 || !same_shape(M, ref))) {
    throw_arguments_error("the mask must be an 8-bit one-channel matrix of the operands' size", func);
  }
  const bool depths_differ = !a_scalar && !b_scalar && A.depth() != B.depth();
  const Scalar& scalar = a_scalar ? a.scalar : b.scalar;
  const bool has_scalar = a_scalar || b_scalar;

  int result_depth = 0;   // of dst
  int compute_depth = 0;  // of the operands as the kernel reads them
  int kernel_depth = 0;   // of the kernel's result
  const KernelRow* kernels = nullptr;
  size_t kernel_width = 1;  // elements handed to the kernel per element (bytes for bitwise)
  switch (family) {
    case Family::kArithmetic:
      if (dtype < 0 && depths_differ) {
        throw_arguments_error("operands of different depths need an explicit output depth", func);
      }
      result_depth = dtype < 0 ? ref.depth() : OV_MAT_DEPTH(dtype);
      compute_depth = kernel_depth = result_depth == OV_16F ? OV_32F : result_depth;
      // A scalar the working depth cannot hold exactly (300 or -2 or 0.5 against 8-bit elements)
      // is applied in double and only the result saturated: saturate(a + s), not a + saturate(s).
      if (has_scalar && compute_depth != OV_64F && !exact_in(scalar, compute_depth, cn)) {
        compute_depth = kernel_depth = OV_64F;
      }
      // Integer quotients computed in double still give 0 for a zero divisor.
      kernels = compute_depth == OV_64F && result_depth < OV_32F &&
                        (op == ElementOp::kDivide || op == ElementOp::kScaleDivide)
                    ? &integer_quotient_kernels(op)
                    : &arithmetic_kernels(op, params);
      break;
    case Family::kCompare:
      if (depths_differ) throw_arguments_error("compared matrices must have one depth", func);
      result_depth = kernel_depth = OV_8U;
      compute_depth = ref.depth() == OV_16F ? OV_32F : ref.depth();
      // A scalar the elements cannot hold exactly is compared in double, so that a > 2.5 on
      // integers means what it says.
      if (has_scalar && !exact_in(scalar, compute_depth, cn)) compute_depth = OV_64F;
      kernels = &compare_kernels(op);
      break;
    case Family::kBitwise:
      if (!a_scalar && !b_scalar && A.type() != B.type()) {
        throw_arguments_error("bitwise operands must have one type", func);
      }
      result_depth = compute_depth = kernel_depth = ref.depth();
      kernels = &bitwise_kernels(op);
      kernel_width = depth_size(result_depth);
      break;
    case Family::kMath: {
      if (depths_differ) throw_arguments_error("the operands must have one depth", func);
      const int depth = ref.depth();
      const bool is_float = depth == OV_32F || depth == OV_64F || depth == OV_16F;
      if (op == ElementOp::kScaleAbs) {
        result_depth = OV_8U;
        compute_depth = kernel_depth = OV_64F;
      } else if (op == ElementOp::kPow) {
        result_depth = depth;
        compute_depth = kernel_depth = is_float ? (depth == OV_16F ? OV_32F : depth) : OV_64F;
      } else {
        if (!is_float) throw_arguments_error("the operands must have a floating-point depth", func);
        result_depth = depth;
        compute_depth = kernel_depth = depth == OV_16F ? OV_32F : depth;
      }
      kernels = &math_kernels(op, params);
      break;
    }
  }
  const RowKernel kernel = family == Family::kBitwise ? kernels->by_depth[0] : kernels->by_depth[compute_depth];

  const int result_type = OV_MAKETYPE(result_depth, cn);
  const bool reuse = dst.data != nullptr && same_shape(dst, ref) && dst.type() == result_type;
  if (!reuse) {
    dst.create(ref.dims, ref.size.p, result_type);
    if (!M.empty()) std::memset(dst.data, 0, dst.total() * dst.elem_size());
  }

  // Matrices that are all continuous, fit in one run and need no conversion, scalar pattern or
  // mask are one kernel call on the calling thread: the same call the walk below would make for
  // its only run, without its set-up, which is most of the cost of a call on a few elements.
  if (!a_scalar && !b_scalar && M.empty() && kernel_depth == result_depth && A.depth() == compute_depth &&
      B.depth() == compute_depth && A.is_continuous() && B.is_continuous() && dst.is_continuous()) {
    const size_t pixels = ref.dims <= 2 ? static_cast<size_t>(ref.rows) * static_cast<size_t>(ref.cols) : ref.total();
    if (pixels <= kFlatRunPixels) {
      kernel(A.data, B.data, dst.data, pixels * static_cast<size_t>(cn) * kernel_width, params);
      return;
    }
  }

  const RunWalk runs(ref, {&A, &B, &dst, &M}, kFlatRunPixels, func);
  const size_t max_elems = runs.run_pixels() * static_cast<size_t>(cn);

  Source sa, sb;
  auto prepare = [&](Source& s, const Mat& m, bool is_scalar) {
    if (is_scalar) {
      s.pattern = scalar_pattern(scalar, compute_depth, cn, max_elems);
    } else {
      s.mat = &m;
      if (m.depth() != compute_depth) s.convert = converter(m.depth(), compute_depth);
    }
  };
  prepare(sa, A, a_scalar);
  prepare(sb, B, b_scalar);
  const ConvertFn to_result = kernel_depth != result_depth ? converter(kernel_depth, result_depth) : nullptr;
  const bool staged = to_result != nullptr || !M.empty();
  const size_t compute_size = depth_size(compute_depth);
  const size_t kernel_size = depth_size(kernel_depth);
  const size_t pixel_bytes = dst.elem_size();

  auto band = [&](int begin, int end) {
    std::vector<unsigned char> ta(sa.convert ? max_elems * compute_size : 0);
    std::vector<unsigned char> tb(sb.convert ? max_elems * compute_size : 0);
    std::vector<unsigned char> tk(staged ? max_elems * kernel_size : 0);
    std::vector<unsigned char> tr(to_result && !M.empty() ? max_elems * pixel_bytes / cn : 0);
    auto fetch = [&](const Source& s, std::vector<unsigned char>& t, int i, size_t n) -> const void* {
      if (s.mat == nullptr) return s.pattern.data();
      const unsigned char* p = runs.at(*s.mat, i);
      if (s.convert == nullptr) return p;
      s.convert(p, t.data(), n);
      return t.data();
    };
    for (int i = begin; i < end; ++i) {
      const size_t pixels = runs.pixels(i);
      const size_t n = pixels * static_cast<size_t>(cn);
      const void* pa = fetch(sa, ta, i, n);
      const void* pb = fetch(sb, tb, i, n);
      unsigned char* out = runs.at(dst, i);
      if (!staged) {
        kernel(pa, pb, out, n * kernel_width, params);
        continue;
      }
      kernel(pa, pb, tk.data(), n * kernel_width, params);
      if (M.empty()) {
        to_result(tk.data(), out, n);
        continue;
      }
      const unsigned char* result = tk.data();
      if (to_result != nullptr) {
        to_result(tk.data(), tr.data(), n);
        result = tr.data();
      }
      masked_copy(result, runs.at(M, i), out, pixels, pixel_bytes);
    }
  };
  run_row_bands(runs.count(), runs.run_pixels() * static_cast<size_t>(cn) * compute_size, RowBandFn(band));
}

}  // namespace detail
}  // namespace ovix
