// The operations of the expression kinds: how each evaluates, answers its size and type, and
// takes a region of itself.  Per-element work runs on the element-wise engine.
#include <algorithm>
#include <cstring>

#include "engine/kernels/elementwise.h"
#include "core/detail/depth.h"
#include "core/detail/errors.h"
#include "core/detail/matop.h"
#include "ovix/core/algebra.h"
#include "ovix/core/linalg.h"

namespace ovix {
namespace detail {
namespace {

// Empty matrix for the mask argument of the elementwise calls below.
const Mat kNoMask;

// Evaluates through compute(dst) into m, converted to the depth of type when one is asked for.
template <class F>
void assign_as(Mat& m, int type, int natural_type, F&& compute) {
  // Only the depth of type counts; its channel count is ignored. With a natural type of 8U and 32F
  // asked for, compute fills t in 8U and convert_to then writes 32F into m, so the arithmetic
  // still happens in the natural depth.
  if (type < 0 || OV_MAT_DEPTH(type) == OV_MAT_DEPTH(natural_type)) {
    compute(m);
    return;
  }
  Mat t;
  compute(t);
  t.convert_to(m, OV_MAT_DEPTH(type));
}

// Looks at four channels whatever the matrix has, so (0, 5, 0, 0) is not zero even for a
// one-channel matrix.
bool is_zero(const Scalar& s) { return s[0] == 0 && s[1] == 0 && s[2] == 0 && s[3] == 0; }

// Whether every channel of s holds one value (so it can be a single number).
bool is_uniform(const Scalar& s, int cn) {
  // A single channel never enters the loop and so counts as uniform.
  for (int c = 1; c < cn; ++c)
    if (s[c] != s[0]) return false;
  return true;
}

// An empty operand must stay empty: the operations below read an empty b as "no second matrix" and
// switch to their scalar form.
Mat region(const Mat& m, const Range& rows, const Range& cols) { return m.empty() ? m : m(rows, cols); }

// The element-wise kinds take a region by taking it of their operands.
class ElementWiseOp : public MatOp {
 public:
  bool element_wise(const MatExpr&) const override { return true; }
  void roi(const MatExpr& e, const Range& rows, const Range& cols, MatExpr& res) const override {
    // The numbers apply alike at each position, so they carry over unchanged. c does too, since
    // the element-wise factories below leave it empty.
    res = MatExpr(e.op, e.flags, region(e.a, rows, cols), region(e.b, rows, cols), e.c, e.alpha, e.beta, e.s);
  }
};

// Stands for a itself. The requested type goes straight to assign_to, so no temporary is needed
// here.
class IdentityOp : public ElementWiseOp {
 public:
  void assign(const MatExpr& e, Mat& m, int type) const override { e.a.assign_to(m, type); }
};

// Evaluates alpha * a + beta * b + s, where b may be empty. Plain copies, sums and differences are
// picked out first; the general weighted kernel takes the remaining cases.
class LinearOp : public ElementWiseOp {
 public:
  void assign(const MatExpr& e, Mat& m, int type) const override {
    assign_as(m, type, e.a.type(), [&](Mat& dst) { compute(e, dst); });
  }

 private:
  // gamma is one number for all channels, so callers pass a scalar here only when its channels
  // agree.
  static void weighted(const Mat& a, const Operand& b, double alpha, double beta, double gamma, Mat& dst) {
    OpParams p;
    p.alpha = alpha;
    p.beta = beta;
    p.gamma = gamma;
    elementwise(ElementOp::kWeighted, a, b, dst, kNoMask, -1, p, "ovix::MatExpr (linear)");
  }
  static void run(ElementOp op, const Operand& a, const Operand& b, Mat& dst) {
    elementwise(op, a, b, dst, kNoMask, -1, OpParams(), "ovix::MatExpr (linear)");
  }
  // alpha * a + s.
  static void scaled(const Mat& a, double alpha, const Scalar& s, Mat& dst) {
    const int cn = a.channels();
    if (alpha == 1 && is_zero(s)) {
      a.copy_to(dst);
    } else if (alpha == 1) {
      // Tested before the uniform case, so a unit alpha does not fall through to the weighted
      // kernel.
      run(ElementOp::kAdd, a, s, dst);  // the engine adds the scalar exactly, rounding the sum once
    } else if (alpha == -1) {
      // Computes s - a in one pass. With s zero this is plain negation.
      run(ElementOp::kSubtract, s, a, dst);
    } else if (is_uniform(s, cn)) {
      // The zero scalar fills the place of b, and beta 0 gives it no weight.
      weighted(a, Scalar::all(0), alpha, 0, s[0], dst);
    } else {
      // Channels that differ do not fit in gamma, so s is added in a second pass over dst. For
      // alpha 2 and s = (1, 2, 3, 0) on three channels, dst first holds 2 * a and then gains 1, 2
      // and 3 per channel.
      weighted(a, Scalar::all(0), alpha, 0, 0, dst);
      run(ElementOp::kAdd, dst, s, dst);
    }
  }
  static void compute(const MatExpr& e, Mat& dst) {
    if (e.b.empty()) return scaled(e.a, e.alpha, e.s, dst);
    const bool uniform = is_uniform(e.s, e.a.channels());
    // A uniform s travels as gamma in the same pass: 2 * a + 3 * b + 5 is one weighted call with
    // gamma 5. This has to precede the unit-weight tests, which have no place for s.
    if (!is_zero(e.s) && uniform) return weighted(e.a, e.b, e.alpha, e.beta, e.s[0], dst);
    if (e.alpha == 1 && e.beta == 1) {
      run(ElementOp::kAdd, e.a, e.b, dst);
    } else if (e.alpha == 1 && e.beta == -1) {
      run(ElementOp::kSubtract, e.a, e.b, dst);
    } else if (e.alpha == -1 && e.beta == 1) {
      // -a + b is computed as b - a, hence the swapped operands.
      run(ElementOp::kSubtract, e.b, e.a, dst);
    } else {
      weighted(e.a, e.b, e.alpha, e.beta, 0, dst);
    }
    // s is non-zero here only when its channels differ, because a uniform one has returned above.
    if (!is_zero(e.s)) run(ElementOp::kAdd, dst, e.s, dst);
  }
};

// flags holds the operator character and alpha the scale. Three forms share the class: a * b, a /
// b, and a number divided by a.
class ProductOp : public ElementWiseOp {
 public:
  void assign(const MatExpr& e, Mat& m, int type) const override {
    assign_as(m, type, e.a.type(), [&](Mat& dst) {
      OpParams p;
      p.scale = e.alpha;
      const char* func = "ovix::MatExpr (product)";
      // The last branch has no b: alpha is the dividend and reaches the kernel as p.scale, so a is
      // passed twice merely to fill both operand places.
      if (e.flags == '*')
        elementwise(ElementOp::kMultiply, e.a, e.b, dst, kNoMask, -1, p, func);
      else if (!e.b.empty())
        elementwise(ElementOp::kDivide, e.a, e.b, dst, kNoMask, -1, p, func);
      else
        elementwise(ElementOp::kScaleDivide, e.a, e.a, dst, kNoMask, -1, p, func);
    });
  }
};

// Translates a comparison code into the engine's operation. compare_expr also calls it just to
// have unknown codes rejected.
ElementOp compare_op(int cmp) {
  switch (cmp) {
    case kCmpEQ: return ElementOp::kCmpEQ;
    case kCmpGT: return ElementOp::kCmpGT;
    case kCmpGE: return ElementOp::kCmpGE;
    case kCmpLT: return ElementOp::kCmpLT;
    case kCmpLE: return ElementOp::kCmpLE;
    case kCmpNE: return ElementOp::kCmpNE;
    default: break;
  }
  throw_arguments_error("unknown comparison", "ovix::MatExpr (compare)");
}

class CompareOp : public ElementWiseOp {
 public:
  void assign(const MatExpr& e, Mat& m, int type) const override {
    // The natural type is 8U rather than that of a, so a request for another depth converts the
    // finished 8-bit results.
    assign_as(m, type, OV_8U, [&](Mat& dst) {
      const char* func = "ovix::MatExpr (compare)";
      // Without b, the one number in s[0] is compared with each channel, which is why it is spread
      // by Scalar::all.
      if (e.b.empty())
        elementwise(compare_op(e.flags), e.a, Scalar::all(e.s[0]), dst, kNoMask, -1, OpParams(), func);
      else
        elementwise(compare_op(e.flags), e.a, e.b, dst, kNoMask, -1, OpParams(), func);
    });
  }
  // The depth of a plays no part: comparing 32F matrices of three channels gives 8U with three
  // channels.
  int type(const MatExpr& e) const override { return OV_MAKETYPE(OV_8U, e.a.channels()); }
};

class BitwiseOp : public ElementWiseOp {
 public:
  void assign(const MatExpr& e, Mat& m, int type) const override {
    assign_as(m, type, e.a.type(), [&](Mat& dst) {
      // A flag other than '&', '|' and '^' means NOT.
      const ElementOp op = e.flags == '&' ? ElementOp::kAnd
                           : e.flags == '|' ? ElementOp::kOr
                           : e.flags == '^' ? ElementOp::kXor
                                            : ElementOp::kNot;
      const char* func = "ovix::MatExpr (bitwise)";
      // NOT has to be tested along with b: it takes one operand, and with an empty b it would
      // otherwise land in the scalar branch. a serves as its filler second operand.
      if (op == ElementOp::kNot || !e.b.empty())
        elementwise(op, e.a, op == ElementOp::kNot ? e.a : e.b, dst, kNoMask, -1, OpParams(), func);
      else
        elementwise(op, e.a, e.s, dst, kNoMask, -1, OpParams(), func);
    });
  }
};

// Gives |a - b|, or |a - s| when b is empty; a zero s therefore yields the plain absolute value.
class AbsOp : public ElementWiseOp {
 public:
  void assign(const MatExpr& e, Mat& m, int type) const override {
    assign_as(m, type, e.a.type(), [&](Mat& dst) {
      const char* func = "ovix::MatExpr (abs)";
      if (e.b.empty())
        elementwise(ElementOp::kAbsdiff, e.a, e.s, dst, kNoMask, -1, OpParams(), func);
      else
        elementwise(ElementOp::kAbsdiff, e.a, e.b, dst, kNoMask, -1, OpParams(), func);
    });
  }
};

// alpha * m + 0 in m's own type (nothing when alpha is 1).
void scale_in_place(Mat& m, double alpha) {
  if (alpha != 1) m.convert_to(m, -1, alpha, 0);
}

// Matrix product with optional added c. It is not element-wise, so it derives its own size, and
// flags says which operands are transposed.
class GemmOp : public MatOp {
 public:
  void assign(const MatExpr& e, Mat& m, int type) const override {
    assign_as(m, type, e.a.type(), [&](Mat& dst) { gemm(e.a, e.b, e.alpha, e.c, e.beta, dst, e.flags); });
  }
  Size size(const MatExpr& e) const override {
    // Size takes width first. A 2 x 3 a times a 3 x 4 b gives width 4 and height 2; under kGemm1T
    // the height comes from a.cols, under kGemm2T the width from b.rows.
    return Size(e.flags & kGemm2T ? e.b.rows : e.b.cols, e.flags & kGemm1T ? e.a.cols : e.a.rows);
  }
};

class TransposeOp : public MatOp {
 public:
  void assign(const MatExpr& e, Mat& m, int type) const override {
    assign_as(m, type, e.a.type(), [&](Mat& dst) {
      const Mat& a = e.a;
      if (a.dims > 2) throw_arguments_error("a transposition needs a two-dimensional matrix", "ovix::MatExpr::t");
      if (a.empty() || a.data == nullptr) {
        dst.release();
        return;
      }
      // The result is built in a matrix of its own, so the loops never read an element already
      // overwritten, even if dst and a share data.
      Mat out(a.cols, a.rows, a.type());
      const size_t esz = a.elem_size();
      // Blocks of 32 x 32 elements keep both sides in cache.
      constexpr int kBlock = 32;
      // The min bounds clip the last blocks: 40 rows are handled as rows 0 to 31 and then 32 to
      // 39.
      for (int y0 = 0; y0 < a.rows; y0 += kBlock)
        for (int x0 = 0; x0 < a.cols; x0 += kBlock)
          for (int y = y0; y < std::min(a.rows, y0 + kBlock); ++y) {
            const unsigned char* src = a.ptr(y);
            // Whole elements are copied as bytes, which works for any depth and keeps the channels
            // in order. The element at row 1, column 2 goes to row 2, at byte offset 1 * esz.
            for (int x = x0; x < std::min(a.cols, x0 + kBlock); ++x)
              std::memcpy(out.ptr(x) + static_cast<size_t>(y) * esz, src + static_cast<size_t>(x) * esz, esz);
          }
      // The byte copy cannot scale, so alpha is applied afterwards.
      scale_in_place(out, e.alpha);
      dst = out;
    });
  }
  // Width first: a 2 x 3 matrix answers width 2 and height 3.
  Size size(const MatExpr& e) const override { return Size(e.a.rows, e.a.cols); }
  void roi(const MatExpr& e, const Range& rows, const Range& cols, MatExpr& res) const override {
    // Rows of the transpose are columns of a, so the ranges swap: rows [0, 2) and columns [1, 3)
    // of the result come from rows [1, 3) and columns [0, 2) of a.
    res = transpose_expr(e.a(cols, rows), e.alpha);
  }
};

class InvertOp : public MatOp {
 public:
  void assign(const MatExpr& e, Mat& m, int type) const override {
    assign_as(m, type, e.a.type(), [&](Mat& dst) {
      const Mat& a = e.a;
      const char* func = "ovix::MatExpr::inv";
      if (a.dims != 2 || a.channels() != 1 || (a.depth() != OV_32F && a.depth() != OV_64F))
        throw_arguments_error("inversion needs a two-dimensional one-channel 32F or 64F matrix", func);
      if (a.empty()) {
        dst.release();
        return;
      }
      // invert receives a bare pointer and the extents but no row step, so rows must lie back to
      // back. A region of a wider matrix is cloned to get that.
      const Mat src = a.is_continuous() ? a : a.clone();
      // Swapped extents also fit the inverse of a rectangular matrix: 3 x 2 gives 2 x 3.
      Mat out(a.cols, a.rows, a.type());
      // invert_expr stored the method in flags as an int.
      const DecompTypes method = static_cast<DecompTypes>(e.flags);
      if (a.depth() == OV_32F)
        ovix::invert(reinterpret_cast<const float*>(src.data), a.rows, a.cols, reinterpret_cast<float*>(out.data), method);
      else
        ovix::invert(reinterpret_cast<const double*>(src.data), a.rows, a.cols, reinterpret_cast<double*>(out.data), method);
      scale_in_place(out, e.alpha);
      dst = out;
    });
  }
  Size size(const MatExpr& e) const override { return Size(e.a.rows, e.a.cols); }
};

// a holds the extents as one row of 32-bit ints, flags the type, s[0] the kind.
class InitializerOp : public MatOp {
 public:
  bool element_wise(const MatExpr&) const override { return true; }
  void assign(const MatExpr& e, Mat& m, int type) const override {
    // A requested type gives only the depth, and the channels stay those of flags. The matrix is
    // built directly in that depth instead of through assign_as, so an alpha of 0.5 on an 8U
    // expression evaluated as 32F is not rounded to 8U first.
    const int t = type < 0 ? e.flags : OV_MAKETYPE(OV_MAT_DEPTH(type), OV_MAT_CN(e.flags));
    const int* sizes = reinterpret_cast<const int*>(e.a.data);
    const int ndims = e.a.cols;
    Mat out;
    out.create(ndims, sizes, t);
    if (out.data == nullptr || out.total() == 0) {
      m = out;
      return;
    }
    std::memset(out.data, 0, out.total() * out.elem_size());  // zero bits are zero in every depth
    const char kind = static_cast<char>(e.s[0]);
    // Zeros, and ones or an identity scaled by 0, are finished after the memset.
    if (kind != 'z' && e.alpha != 0) {
      visit_depth(out.depth(), [&](auto tag) {
        using T = typename decltype(tag)::type;
        const T one = saturate_cast<T>(e.alpha);
        if (kind == '1') {
          const size_t n = out.total(), cn = static_cast<size_t>(out.channels());
          T* p = reinterpret_cast<T*>(out.data);
          // Only the first channel of each element is set. With three channels the writes go to
          // p[0], p[3], p[6], and the others keep their zeros.
          for (size_t i = 0; i < n; ++i) p[i * cn] = one;
        } else {
          // The diagonal ends at the shorter side, so a 2 x 3 matrix gets two entries. Copying
          // sizeof(T) bytes again touches the first channel alone.
          for (int i = 0; i < std::min(out.rows, out.cols); ++i)
            std::memcpy(out.ptr(i) + static_cast<size_t>(i) * out.elem_size(), &one, sizeof(T));
        }
      });
    }
    m = out;
  }
  Size size(const MatExpr& e) const override {
    const int* sizes = reinterpret_cast<const int*>(e.a.data);
    // Extents are stored rows first, while Size takes width first. More than two do not fit a Size
    // and answer -1, -1.
    return e.a.cols <= 2 ? Size(sizes[1], sizes[0]) : Size(-1, -1);
  }
  int type(const MatExpr& e) const override { return e.flags; }
  void roi(const MatExpr& e, const Range& rows, const Range& cols, MatExpr& res) const override {
    const Size sz = size(e);
    // Range::all() is replaced by the real extent first, so that the bounds check and the sizes
    // below work on actual numbers.
    const Range r = rows == Range::all() ? Range(0, sz.height) : rows;
    const Range c = cols == Range::all() ? Range(0, sz.width) : cols;
    if (e.a.cols != 2 || r.start < 0 || r.end > sz.height || r.start > r.end || c.start < 0 || c.end > sz.width ||
        c.start > c.end)
      throw_arguments_error("the region lies outside the matrix", "ovix::MatExpr::operator ()");
    // A region off the diagonal of an identity is no identity: evaluate it.
    if (static_cast<char>(e.s[0]) == 'I' && r.start != c.start) {
      // In a 4 x 4 identity, columns [1, 4) of rows [0, 3) hold their ones below the region's own
      // diagonal, which kind 'I' cannot express.
      const Mat m = evaluate(e);
      res = identity_expr(m(r, c));
      return;
    }
    // Zeros and ones look alike in any region, and an identity region starting on the diagonal is
    // again an identity: rows [1, 3) and columns [1, 4) give a 2 x 3 one.
    const int sizes[2] = {r.size(), c.size()};
    res = initializer_expr(static_cast<char>(e.s[0]), 2, sizes, e.flags, e.alpha);
  }
};

// Expressions point to these objects, and kind_of recognises a kind by address, so each kind must
// keep its single instance.
const IdentityOp kIdentityOp;
const LinearOp kLinearOp;
const ProductOp kProductOp;
const CompareOp kCompareOp;
const BitwiseOp kBitwiseOp;
const AbsOp kAbsOp;
const GemmOp kGemmOp;
const TransposeOp kTransposeOp;
const InvertOp kInvertOp;
const InitializerOp kInitializerOp;

bool same_shape(const Mat& a, const Mat& b) { return a.dims == b.dims && a.size == b.size; }

// Depths are not compared here. The factories call this while the expression is built, so a
// mismatch is reported before evaluation.
void require_element_wise_pair(const Mat& a, const Mat& b, const char* func) {
  if (!same_shape(a, b) || a.channels() != b.channels())
    throw_arguments_error("the operands differ in size or channel count", func);
}

}  // namespace

ExprKind kind_of(const MatExpr& e) {
  const MatOp* op = e.op;
  if (op == &kIdentityOp) return ExprKind::kIdentity;
  if (op == &kLinearOp) return ExprKind::kLinear;
  if (op == &kProductOp) return ExprKind::kProduct;
  if (op == &kCompareOp) return ExprKind::kCompare;
  if (op == &kBitwiseOp) return ExprKind::kBitwise;
  if (op == &kAbsOp) return ExprKind::kAbs;
  if (op == &kGemmOp) return ExprKind::kGemm;
  if (op == &kTransposeOp) return ExprKind::kTranspose;
  if (op == &kInvertOp) return ExprKind::kInvert;
  if (op == &kInitializerOp) return ExprKind::kInitializer;
  // Reached for a null operation too, so this function needs no check beforehand.
  return ExprKind::kOther;
}

MatExpr identity_expr(const Mat& m) { return MatExpr(&kIdentityOp, 0, m, Mat(), Mat(), 1, 0); }

MatExpr linear_expr(const Mat& a, const Mat& b, double alpha, double beta, const Scalar& s) {
  if (!b.empty()) require_element_wise_pair(a, b, "ovix::operator+-");
  // Without b its weight is stored as 0, whatever the caller passed.
  return MatExpr(&kLinearOp, 0, a, b, Mat(), alpha, b.empty() ? 0 : beta, s);
}

MatExpr product_expr(char op, const Mat& a, const Mat& b, double scale) {
  // A product needs b, so an empty b beside a non-empty a is rejected. For a division an empty b
  // is valid and means scale / a.
  if (op == '*' || !b.empty()) require_element_wise_pair(a, b, op == '*' ? "ovix::MatExpr::mul" : "ovix::operator/");
  return MatExpr(&kProductOp, op, a, b, Mat(), scale, 1);
}

MatExpr compare_expr(int cmp, const Mat& a, const Mat& b, double s) {
  if (!b.empty()) require_element_wise_pair(a, b, "ovix::compare");
  // The result is dropped; the call makes an unknown code fail now and not at evaluation.
  compare_op(cmp);
  return MatExpr(&kCompareOp, cmp, a, b, Mat(), 1, 1, Scalar(s));
}

MatExpr bitwise_expr(char op, const Mat& a, const Mat& b, const Scalar& s) {
  if (!b.empty()) require_element_wise_pair(a, b, "ovix::bitwise");
  return MatExpr(&kBitwiseOp, op, a, b, Mat(), 1, 1, s);
}

MatExpr absdiff_expr(const Mat& a, const Mat& b, const Scalar& s) {
  if (!b.empty()) require_element_wise_pair(a, b, "ovix::abs");
  return MatExpr(&kAbsOp, 0, a, b, Mat(), 1, 1, s);
}

MatExpr gemm_expr(const Mat& a, const Mat& b, double alpha, int flags, const Mat& c, double beta) {
  // The inner dimensions after any transposition: a 2 x 3 a and a 3 x 4 b give k1 = k2 = 3. c is
  // not examined here.
  const int k1 = flags & kGemm1T ? a.rows : a.cols, k2 = flags & kGemm2T ? b.cols : b.rows;
  if (a.dims > 2 || b.dims > 2 || k1 != k2)
    throw_arguments_error("the inner dimensions of the matrix product differ", "ovix::operator*");
  return MatExpr(&kGemmOp, flags, a, b, c, alpha, beta);
}

MatExpr transpose_expr(const Mat& a, double alpha) { return MatExpr(&kTransposeOp, 0, a, Mat(), Mat(), alpha, 0); }

MatExpr invert_expr(const Mat& a, int method, double alpha) {
  return MatExpr(&kInvertOp, method, a, Mat(), Mat(), alpha, 0);
}

MatExpr initializer_expr(char kind, int ndims, const int* sizes, int type, double alpha) {
  const char* func = "ovix::Mat::zeros";
  if (sizes == nullptr || ndims < 1 || ndims > OV_MAX_DIM) throw_arguments_error("bad extents", func);
  if (OV_MAT_DEPTH(type) > OV_16F || OV_MAT_CN(type) < 1) throw_arguments_error("bad type", func);
  // The extents are copied into a matrix the expression holds, so the caller's array may be a
  // local one, as in InitializerOp::roi.
  Mat extents(1, ndims, OV_32S);
  for (int i = 0; i < ndims; ++i) {
    // Zero is accepted and leads to a matrix without elements, which assign returns unfilled.
    if (sizes[i] < 0) throw_arguments_error("a negative extent", func);
    reinterpret_cast<int*>(extents.data)[i] = sizes[i];
  }
  if (kind == 'I' && ndims != 2) throw_arguments_error("an identity is two-dimensional", "ovix::Mat::eye");
  // The kind travels as a character code in s[0]; assign and roi cast it back to char.
  return MatExpr(&kInitializerOp, OV_MAT_TYPE(type), extents, Mat(), Mat(), alpha, 0, Scalar(kind));
}

const MatOp& operation_of(const MatExpr& e, const char* func) {
  if (e.op == nullptr) {
    exceptions::LogicError error("an expression without an operation cannot be used", func, "core/matop.cpp", 0);
    // When enabled, the handler sees the error first; if it returns, the error is still thrown, so
    // no null operation is dereferenced.
    if (exceptions::exception_enabled()) exceptions::handle_error(error);
    throw error;
  }
  return *e.op;
}

Mat evaluate(const MatExpr& e) {
  Mat m;
  // Type -1 asks for the expression's natural depth, so no conversion takes place.
  operation_of(e, "ovix::MatExpr::operator Mat").assign(e, m, -1);
  return m;
}

}  // namespace detail
}  // namespace ovix
