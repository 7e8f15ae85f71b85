// The expression holder and the default members of MatOp: these combine the simple kinds
// (identity, linear, transposed, scaled products) into one expression without evaluating, and
// evaluate the operands of anything else first.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <utility>

#include "engine/kernels/elementwise.h"
#include "core/detail/matop.h"
#include "ovix/core/algebra.h"
#include "ovix/core/exceptions.h"

namespace ovix {

using detail::ExprKind;
using detail::kind_of;
using detail::operation_of;

// An expression without an operation. The members below start from one and let an operation fill
// it in as their result.
MatExpr::MatExpr() : op(nullptr), flags(0), a(), b(), c(), alpha(0), beta(0), s() {}

// Lets a plain matrix stand wherever an expression is expected, as an identity expression around
// it.
MatExpr::MatExpr(const Mat& m) : MatExpr(detail::identity_expr(m)) {}

MatExpr::MatExpr(const MatOp* op_, int flags_, const Mat& a_, const Mat& b_, const Mat& c_, double alpha_, double beta_,
                 const Scalar& s_)
    : op(op_), flags(flags_), a(a_), b(b_), c(c_), alpha(alpha_), beta(beta_), s(s_) {}

// The operation pointer is copied, not what it points to, so copies of an expression share one
// operation object.
MatExpr::MatExpr(const MatExpr& e)
    : op(e.op), flags(e.flags), a(e.a), b(e.b), c(e.c), alpha(e.alpha), beta(e.beta), s(e.s) {}

MatExpr& MatExpr::operator=(const MatExpr& e) {
  op = e.op;
  flags = e.flags;
  a = e.a;
  b = e.b;
  c = e.c;
  alpha = e.alpha;
  beta = e.beta;
  s = e.s;
  return *this;
}

// The operation is not owned: the pointer is cleared and nothing is deleted.
MatExpr::~MatExpr() { op = nullptr; }

// Conversion to a matrix is where the postponed work is done. Nothing is stored back in the
// expression, so converting twice asks for two evaluations.
MatExpr::operator Mat() const { return detail::evaluate(*this); }

Mat& Mat::operator=(const MatExpr& e) {
  // The operation writes straight into this matrix, which may also be an operand of e: the scalar
  // += and -= operators assign a + s and a - s to a itself.
  operation_of(e, "ovix::Mat::operator =").assign(e, *this, -1);
  return *this;
}

// Asks the operation, so the size is known without this function evaluating the expression; type()
// works the same way.
Size MatExpr::size() const { return operation_of(*this, "ovix::MatExpr::size").size(*this); }
int MatExpr::type() const { return operation_of(*this, "ovix::MatExpr::type").type(*this); }

// The operation decides how to take the part. The default in MatOp::roi evaluates the whole
// expression first.
MatExpr MatExpr::operator()(const Range& row_range, const Range& col_range) const {
  MatExpr res;
  operation_of(*this, "ovix::MatExpr::operator ()").roi(*this, row_range, col_range, res);
  return res;
}
// The end of [start, start + length) held in an int: beyond the int range it is the largest int,
// which no matrix reaches, so the range is refused like any other past the end.
static int range_end(int start, int length) {
  // Added in 64 bits and then clamped: start 2147483000 with length 1000 gives 2147484000, which
  // becomes 2147483647. A plain int sum would overflow, which is undefined.
  const int64_t end = int64_t{start} + length;
  return static_cast<int>(std::min<int64_t>(std::max<int64_t>(end, INT_MIN), INT_MAX));
}
MatExpr MatExpr::operator()(const Rect& r) const {
  // A rectangle gives x before y, while the ranges go rows first, so y and height make the row
  // range.
  return (*this)(Range(r.y, range_end(r.y, r.height)), Range(r.x, range_end(r.x, r.width)));
}
// The one-row range [y, y + 1) is built through range_end, so even the largest int as y does not
// overflow.
MatExpr MatExpr::row(int y) const { return (*this)(Range(y, range_end(y, 1)), Range::all()); }
MatExpr MatExpr::col(int x) const { return (*this)(Range::all(), Range(x, range_end(x, 1))); }

MatExpr MatExpr::diag(int d) const {
  MatExpr res;
  operation_of(*this, "ovix::MatExpr::diag").diag(*this, d, res);
  return res;
}
MatExpr MatExpr::t() const {
  MatExpr res;
  operation_of(*this, "ovix::MatExpr::t").transpose(*this, res);
  return res;
}
MatExpr MatExpr::inv(int method) const {
  MatExpr res;
  operation_of(*this, "ovix::MatExpr::inv").invert(*this, method, res);
  return res;
}
MatExpr MatExpr::mul(const MatExpr& e, double scale) const {
  MatExpr res;
  // Called for its check alone: the operation of this expression does the combining, but e must
  // have one too before its fields are read.
  operation_of(e, "ovix::MatExpr::mul");
  operation_of(*this, "ovix::MatExpr::mul").multiply(*this, e, res, scale);
  return res;
}
// The matrix is wrapped as an identity expression, so one path serves both forms of the
// element-wise product.
MatExpr MatExpr::mul(const Mat& m, double scale) const { return mul(MatExpr(m), scale); }
// The left side is evaluated for this call alone. Code that needs both cross and dot of one
// expression does better to convert it to a Mat once.
Mat MatExpr::cross(const Mat& m) const { return detail::evaluate(*this).cross(m); }
double MatExpr::dot(const Mat& m) const { return detail::evaluate(*this).dot(m); }

void MatExpr::swap(MatExpr& other) {
  if (&other == this) return;
  std::swap(op, other.op);
  std::swap(flags, other.flags);
  std::swap(a, other.a);
  std::swap(b, other.b);
  std::swap(c, other.c);
  std::swap(alpha, other.alpha);
  std::swap(beta, other.beta);
  std::swap(s, other.s);
}

// --- the defaults of the operations ---------------------------------------------------------
namespace {

// Scalars have four components, and these helpers work on all four whatever the channel count of
// the matrix.
Scalar scaled(const Scalar& s, double k) { return Scalar(s[0] * k, s[1] * k, s[2] * k, s[3] * k); }
Scalar plus(const Scalar& x, const Scalar& y) { return Scalar(x[0] + y[0], x[1] + y[1], x[2] + y[2], x[3] + y[3]); }
Scalar minus(const Scalar& x, const Scalar& y) { return Scalar(x[0] - y[0], x[1] - y[1], x[2] - y[2], x[3] - y[3]); }
// An exact comparison: a tiny offset left over from rounding counts as non-zero and makes
// scaled_parts evaluate.
bool is_zero(const Scalar& x) { return x[0] == 0 && x[1] == 0 && x[2] == 0 && x[3] == 0; }

// e as alpha * a + beta * b + s: directly for the identity and linear kinds, otherwise by
// evaluating it into a.
struct LinearParts {
  Mat a, b;
  double alpha = 1, beta = 0;
  Scalar s;
  LinearParts() = default;
  // With the default factors this reads 1 * m + 0, the form that an evaluated operand takes.
  explicit LinearParts(const Mat& m) : a(m) {}
  // Judged by the second matrix, not by beta: a factor of zero beside a matrix that is present
  // still counts as two operands.
  bool single() const { return b.empty(); }
};

LinearParts linear_parts(const MatExpr& e) {
  LinearParts p;
  switch (kind_of(e)) {
    case ExprKind::kIdentity: p.a = e.a; break;
    case ExprKind::kLinear:
      p.a = e.a;
      p.b = e.b;
      p.alpha = e.alpha;
      p.beta = e.beta;
      p.s = e.s;
      break;
    // The kinds without a linear form are computed here, so the caller gets a finished matrix with
    // factor 1 and no offset.
    default: p.a = detail::evaluate(e); break;
  }
  return p;
}

// e as alpha * a without an offset (a single operand), evaluating where it is not so.
LinearParts scaled_parts(const MatExpr& e) {
  // 2 * a passes through as it is, with alpha 2. 2 * a + 3 or a + b is evaluated and comes back as
  // a new matrix with alpha 1.
  LinearParts p = linear_parts(e);
  if (p.single() && is_zero(p.s)) return p;
  LinearParts q;
  q.a = detail::evaluate(e);
  return q;
}

// e as alpha * op(a) for a matrix product: transpositions stay operands of the product.
LinearParts product_parts(const MatExpr& e, bool& transposed) {
  transposed = false;
  // alpha * transposed a is handed on as a and alpha, with the flag set, so the product can read a
  // transposed instead of having the transposed matrix built first.
  if (kind_of(e) == ExprKind::kTranspose) {
    transposed = true;
    LinearParts p;
    p.a = e.a;
    p.alpha = e.alpha;
    return p;
  }
  return scaled_parts(e);
}

// Writes the per-element op of m and the evaluated expression into m (m keeps its size and type).
void update_in_place(detail::ElementOp op, const MatExpr& e, Mat& m, const char* func) {
  // The whole value is computed before m is written, so e may refer to m: in m += m * 2 the
  // operand is still unchanged while it is read.
  const Mat value = detail::evaluate(e);
  detail::elementwise(op, m, value, m, Mat(), -1, detail::OpParams(), func);
}

}  // namespace

bool MatOp::element_wise(const MatExpr&) const { return false; }

void MatOp::roi(const MatExpr& e, const Range& row_range, const Range& col_range, MatExpr& res) const {
  // The part is cut from the evaluated result, so even a single row costs the full evaluation
  // unless an operation overrides this.
  res = detail::identity_expr(detail::evaluate(e)(row_range, col_range));
}

void MatOp::diag(const MatExpr& e, int d, MatExpr& res) const {
  res = detail::identity_expr(detail::evaluate(e).diag(d));
}

void MatOp::aug_assign_add(const MatExpr& e, Mat& m) const {
  update_in_place(detail::ElementOp::kAdd, e, m, "ovix::MatOp::aug_assign_add");
}
void MatOp::aug_assign_subtract(const MatExpr& e, Mat& m) const {
  update_in_place(detail::ElementOp::kSubtract, e, m, "ovix::MatOp::aug_assign_subtract");
}
void MatOp::aug_assign_multiply(const MatExpr& e, Mat& m) const {
  const Mat value = detail::evaluate(e);
  // The matrix product, not the element-wise one, with m as both left factor and target. value is
  // ready before m changes.
  gemm(m, value, 1, Mat(), 0, m);
}
void MatOp::aug_assign_divide(const MatExpr& e, Mat& m) const {
  update_in_place(detail::ElementOp::kDivide, e, m, "ovix::MatOp::aug_assign_divide");
}
void MatOp::aug_assign_and(const MatExpr& e, Mat& m) const {
  update_in_place(detail::ElementOp::kAnd, e, m, "ovix::MatOp::aug_assign_and");
}
void MatOp::aug_assign_or(const MatExpr& e, Mat& m) const {
  update_in_place(detail::ElementOp::kOr, e, m, "ovix::MatOp::aug_assign_or");
}
void MatOp::aug_assign_xor(const MatExpr& e, Mat& m) const {
  update_in_place(detail::ElementOp::kXor, e, m, "ovix::MatOp::aug_assign_xor");
}

void MatOp::add(const MatExpr& e, const Scalar& s, MatExpr& res) const {
  const LinearParts p = linear_parts(e);
  // Only the offset changes: (2a + 3b + 1) + 4 becomes 2a + 3b + 5, still one expression.
  res = detail::linear_expr(p.a, p.b, p.alpha, p.beta, plus(p.s, s));
}

void MatOp::add(const MatExpr& e1, const MatExpr& e2, MatExpr& res) const {
  LinearParts p1 = linear_parts(e1), p2 = linear_parts(e2);
  // A linear expression has room for two matrices, one from each side. In (a + b) + c the left
  // side already holds two, so it is evaluated to t and the result is t + c.
  if (!p1.single()) p1 = LinearParts(detail::evaluate(e1));
  if (!p2.single()) p2 = LinearParts(detail::evaluate(e2));
  // (2a + 1) + (3b + 4) becomes 2a + 3b + 5, with one pass over the elements when it is evaluated.
  res = detail::linear_expr(p1.a, p2.a, p1.alpha, p2.alpha, plus(p1.s, p2.s));
}

void MatOp::subtract(const Scalar& s, const MatExpr& e, MatExpr& res) const {
  const LinearParts p = linear_parts(e);
  // All signs of e turn: 5 - (2a + 1) becomes -2a + 4.
  res = detail::linear_expr(p.a, p.b, -p.alpha, -p.beta, minus(s, p.s));
}

void MatOp::subtract(const MatExpr& e1, const MatExpr& e2, MatExpr& res) const {
  LinearParts p1 = linear_parts(e1), p2 = linear_parts(e2);
  if (!p1.single()) p1 = LinearParts(detail::evaluate(e1));
  if (!p2.single()) p2 = LinearParts(detail::evaluate(e2));
  // The second factor and offset are subtracted: (2a + 1) - (3b + 4) becomes 2a - 3b - 3.
  res = detail::linear_expr(p1.a, p2.a, p1.alpha, -p2.alpha, minus(p1.s, p2.s));
}

void MatOp::multiply(const MatExpr& e, double k, MatExpr& res) const {
  switch (kind_of(e)) {
    case ExprKind::kIdentity:
    case ExprKind::kLinear: {
      const LinearParts p = linear_parts(e);
      // The offset has to be scaled along with the matrices: 2 * (a + 3) is 2a + 6.
      res = detail::linear_expr(p.a, p.b, p.alpha * k, p.beta * k, scaled(p.s, k));
      return;
    }
    case ExprKind::kProduct:
    case ExprKind::kTranspose:
    case ExprKind::kInvert:
    case ExprKind::kInitializer:
      // In these kinds alpha is a factor of the whole result, so scaling it is enough and the
      // operands stay as they are.
      res = e;
      res.alpha *= k;
      return;
    case ExprKind::kGemm:
      // Two terms are added here, alpha times a product and beta times a third matrix, so both
      // factors take k.
      res = e;
      res.alpha *= k;
      res.beta *= k;
      return;
    default: res = detail::linear_expr(detail::evaluate(e), Mat(), k, 0, Scalar()); return;
  }
}

void MatOp::multiply(const MatExpr& e1, const MatExpr& e2, MatExpr& res, double scale) const {
  // Scale factors can be drawn out of an element-wise product but offsets cannot, hence
  // scaled_parts. (2a).mul(3b, 0.5) becomes 3 times the product of a and b.
  const LinearParts p1 = scaled_parts(e1), p2 = scaled_parts(e2);
  res = detail::product_expr('*', p1.a, p2.a, scale * p1.alpha * p2.alpha);
}

void MatOp::divide(double k, const MatExpr& e, MatExpr& res) const {
  // An empty b marks the form number / matrix, with the number in alpha. 6 / (3 / a) thus becomes
  // 2a without any division of elements.
  if (kind_of(e) == ExprKind::kProduct && e.flags == '/' && e.b.empty()) {
    // k / (c / a) = (k / c) * a
    res = detail::linear_expr(e.a, Mat(), k / e.alpha, 0, Scalar());
    return;
  }
  const LinearParts p = scaled_parts(e);
  // The factor moves into the numerator: 6 / (2a) is stored as 3 / a.
  res = detail::product_expr('/', p.a, Mat(), k / p.alpha);
}

void MatOp::divide(const MatExpr& e1, const MatExpr& e2, MatExpr& res, double scale) const {
  const LinearParts p1 = scaled_parts(e1), p2 = scaled_parts(e2);
  // The divisor's factor divides the common one: (6a) / (3b) becomes 2 * a / b.
  res = detail::product_expr('/', p1.a, p2.a, scale * p1.alpha / p2.alpha);
}

void MatOp::abs(const MatExpr& e, MatExpr& res) const {
  if (kind_of(e) == ExprKind::kLinear || kind_of(e) == ExprKind::kIdentity) {
    const LinearParts p = linear_parts(e);
    // |a - b| and |a + s| (= |a - (-s)|) are absolute differences; the scalar is converted to
    // the depth, so only when it fits.
    if (!p.single() && p.alpha == 1 && p.beta == -1 && is_zero(p.s)) {
      res = detail::absdiff_expr(p.a, p.b);
      return;
    }
    // An unscaled matrix is compared with zero directly, without evaluating it first.
    if (p.single() && p.alpha == 1 && is_zero(p.s)) {
      res = detail::absdiff_expr(p.a, Mat(), Scalar());
      return;
    }
  }
  // The rest, scaled or offset forms included, is evaluated first and the absolute value taken of
  // the result.
  res = detail::absdiff_expr(detail::evaluate(e), Mat(), Scalar());
}

void MatOp::transpose(const MatExpr& e, MatExpr& res) const {
  if (kind_of(e) == ExprKind::kTranspose) {
    // Transposing twice gives the operand back, so only the factor remains and no element is
    // rearranged.
    res = detail::linear_expr(e.a, Mat(), e.alpha, 0, Scalar());
    return;
  }
  const LinearParts p = scaled_parts(e);
  res = detail::transpose_expr(p.a, p.alpha);
}

void MatOp::matmul(const MatExpr& e1, const MatExpr& e2, MatExpr& res) const {
  bool t1 = false, t2 = false;
  const LinearParts p1 = product_parts(e1, t1), p2 = product_parts(e2, t2);
  // Factors multiply and transpositions become flags: (2 * a.t()) * (3 * b) is one product of a
  // and b with factor 6 and kGemm1T. An operand that is itself a product is evaluated first, as in
  // a * b * c.
  res = detail::gemm_expr(p1.a, p2.a, p1.alpha * p2.alpha, (t1 ? kGemm1T : 0) | (t2 ? kGemm2T : 0));
}

void MatOp::invert(const MatExpr& e, int method, MatExpr& res) const {
  const LinearParts p = scaled_parts(e);
  // The inverse of alpha * a is the inverse of a divided by alpha, so 2a gives the factor 0.5 and
  // a itself is not scaled.
  res = detail::invert_expr(p.a, method, 1 / p.alpha);
}

// Takes the result to have the shape of operand a. An operation that changes the shape, such as a
// transposition, needs its own version. Above two dimensions there is no width and height to give,
// and the answer is -1 x -1.
Size MatOp::size(const MatExpr& e) const { return e.a.dims <= 2 ? Size(e.a.cols, e.a.rows) : Size(-1, -1); }
// Holds for results that keep the type of operand a; an operation that changes the type needs its
// own version.
int MatOp::type(const MatExpr& e) const { return e.a.type(); }

}  // namespace ovix
