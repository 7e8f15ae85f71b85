/* Linear algebra on image matrices: the decompositions SVD, PCA and LDA, the matrix algebra
 * functions (gemm ... mahalanobis), k-means, and the raw-array solvers and norms.
 *
 * Matrices are Mat proxies.  The library's array adaptors are not offered yet, so the positions
 * that take them elsewhere take a Mat here; k-means takes its termination criteria as a
 * TermCriteria proxy or as a (type, max_count, epsilon) tuple. */

#ifndef PYOVIX_CORE_LINALG_I
#define PYOVIX_CORE_LINALG_I

%include "frame.i"
%include "core/mat.i"
%include "core/matvec.i"

%{
#include "ovix/core/algebra.h"
#include "ovix/core/decomp.h"
#include "ovix/core/linalg.h"
#include "ovix/core/mat_blocks.h"
%}

/* Every matrix argument is read (or created) through its header: a header bent past its data
 * block is refused before the library touches it. */
%typemap(check, noblock=1) ovix::Mat const &, ovix::Mat & {
  if (!frame_elements_live($1)) SWIG_fail;
}

/* A decomposition's own matrices are fields Python may have bent as well. */
%header %{
namespace {
bool linalg_fields_live(const ovix::SVD *s) {
  return !s || (frame_elements_live(&s->u) && frame_elements_live(&s->w) && frame_elements_live(&s->vt));
}
bool linalg_fields_live(const ovix::PCA *p) {
  return !p || (frame_elements_live(&p->eigenvectors) && frame_elements_live(&p->eigenvalues) && frame_elements_live(&p->mean));
}
}  // namespace
%}
%define %linalg_checked_member(METHOD)
%exception METHOD {
  if (!frame_skip_action1) {
    if (!linalg_fields_live(arg1)) SWIG_fail;
    try {
      $action
    } catch (...) {
      pyovix::frame::raise_current_exception();
      SWIG_fail;
    }
  }
}
%enddef
%linalg_checked_member(ovix::SVD::back_subst(ovix::Mat const &, ovix::Mat &) const)
%linalg_checked_member(ovix::PCA::project)
%linalg_checked_member(ovix::PCA::back_project)

/* Termination criteria by value: a TermCriteria proxy, whose fields are copied, or a tuple
 * (type, max_count, epsilon). */
%header %{
namespace {
bool linalg_term_criteria(PyObject *obj, swig_type_info *type, ovix::TermCriteria *out) {
  void *p = 0;
  if (obj != Py_None && SWIG_IsOK(SWIG_ConvertPtr(obj, &p, type, 0)) && p) {
    if (out) *out = *static_cast<ovix::TermCriteria *>(p);
    return true;
  }
  if (!PyTuple_Check(obj) || PyTuple_GET_SIZE(obj) != 3) return false;
  int t = 0, count = 0;
  double eps = 0;
  if (!SWIG_IsOK(SWIG_AsVal_int(PyTuple_GET_ITEM(obj, 0), &t)) || !SWIG_IsOK(SWIG_AsVal_int(PyTuple_GET_ITEM(obj, 1), &count)) ||
      !SWIG_IsOK(SWIG_AsVal_double(PyTuple_GET_ITEM(obj, 2), &eps))) {
    PyErr_Clear();
    return false;
  }
  if (out) *out = ovix::TermCriteria(t, count, eps);
  return true;
}
}  // namespace
%}
%fragment("SWIG_AsVal_int");
%fragment("SWIG_AsVal_double");
%typemap(typecheck, precedence=SWIG_TYPECHECK_POINTER, noblock=1) ovix::TermCriteria criteria {
  $1 = linalg_term_criteria($input, $descriptor(ovix::TermCriteria *), 0) ? 1 : 0;
}
%typemap(in, noblock=1) ovix::TermCriteria criteria {
  if (!linalg_term_criteria($input, $descriptor(ovix::TermCriteria *), &$1)) {
    %argument_fail(SWIG_TypeError, "ovix::TermCriteria", $symname, $argnum);
  }
}

/* Raw element arrays: a pointer is read only as far as it reaches, inside a live matrix block or
 * through an element view that reaches that many elements. */
%header %{
namespace {
bool linalg_reaches(PyObject *proxy, const void *p, long long count, size_t esz) {
  if (count <= 0) return true;
  if (!p) {
    PyErr_SetString(PyExc_ValueError, "a null pointer where elements are read");
    return false;
  }
  if (ovix::block_contains(p, static_cast<size_t>(count) * esz)) return true;
  const char *why = frame_pointer_refusal(proxy, static_cast<Py_ssize_t>(count));
  if (!why) return true;
  PyErr_SetString(PyExc_ValueError, why);
  return false;
}
/* Elements a rows x cols array with a row step of `step` bytes spans. */
long long linalg_span(int rows, int cols, size_t step, size_t esz) {
  if (rows <= 0 || cols <= 0) return 0;
  return static_cast<long long>((static_cast<unsigned long long>(rows - 1) * step) / esz) + cols;
}
bool linalg_solver_args(PyObject **objs, const void *a, size_t astep, int m, const void *b, size_t bstep, int n, size_t esz) {
  if (m < 0 || n < 0) {
    PyErr_SetString(PyExc_ValueError, "the matrix order and the right-hand side's column count must not be negative");
    return false;
  }
  if ((astep % esz) != 0 || (b && (bstep % esz) != 0) || (m > 0 && astep < m * esz) || (b && m > 0 && bstep < n * esz)) {
    PyErr_SetString(PyExc_ValueError, "a row step must be a whole number of elements, at least one row long");
    return false;
  }
  return linalg_reaches(objs[0], a, linalg_span(m, m, astep, esz), esz) &&
         (!b || linalg_reaches(objs[3], b, linalg_span(m, n, bstep, esz), esz));
}
}  // namespace
%}
%define %linalg_raw(NAME, CHECK)
%exception NAME {
  if (!(CHECK)) SWIG_fail;
  try {
    $action
  } catch (...) {
    pyovix::frame::raise_current_exception();
    SWIG_fail;
  }
}
%enddef
%linalg_raw(ovix::LU, linalg_solver_args(swig_obj, arg1, arg2, arg3, arg4, arg5, arg6, sizeof(*arg1)))
%linalg_raw(ovix::Cholesky, linalg_solver_args(swig_obj, arg1, arg2, arg3, arg4, arg5, arg6, sizeof(*arg1)))
%linalg_raw(ovix::norm_l1, linalg_reaches(swig_obj[0], arg1, arg3, sizeof(*arg1)) && linalg_reaches(swig_obj[1], arg2, arg3, sizeof(*arg1)))
%linalg_raw(ovix::norm_l2_sqr, linalg_reaches(swig_obj[0], arg1, arg3, sizeof(*arg1)) && linalg_reaches(swig_obj[1], arg2, arg3, sizeof(*arg1)))

/* -------------------------------------------------------------------------------------------
 * Help texts.
 * ------------------------------------------------------------------------------------------- */
%feature("docstring") ovix::SVD::SVD "
the default constructor

initializes an empty SVD structure
";
%feature("docstring") ovix::SVD::operator() "
the operator that performs SVD. The previously allocated u, w and vt are released.

The operator performs the singular value decomposition of the supplied matrix. The u, vt , and
the vector of singular values w are stored in the structure. The same SVD structure can be
reused many times with different matrices. Each time, if needed, the previous u, vt , and w
are reclaimed and the new matrices are created, which is all handled by Mat::create.
:type src: :py:class:`Mat`
:param src: decomposed matrix. The depth has to be OV_32F or OV_64F.
:type flags: int, optional
:param flags: operation flags (SVD::Flags)
";
%feature("docstring") ovix::SVD::compute "
decomposes matrix and stores the results to user-provided matrices

:type src: :py:class:`Mat`
:param src: decomposed matrix. The depth has to be OV_32F or OV_64F.
:type w: :py:class:`Mat`
:param w: calculated singular values
:type u: :py:class:`Mat`
:param u: calculated left singular vectors
:type vt: :py:class:`Mat`
:param vt: transposed matrix of right singular vectors
:type flags: int, optional
:param flags: operation flags - see SVD::Flags.
";
%feature("docstring") ovix::SVD::solve_z "
solves an under-determined singular linear system

The method finds a unit-length solution x of a singular linear system
A\\*x = 0. Depending on the rank of A, there can be no solutions, a
single solution or an infinite number of solutions. In general, the
algorithm solves the following problem: x = argmin |src\\*x| subject to |x| = 1.
:type src: :py:class:`Mat`
:param src: left-hand-side matrix.
:type dst: :py:class:`Mat`
:param dst: found solution.
";
%feature("docstring") ovix::SVD::back_subst(ovix::Mat const &, ovix::Mat const &, ovix::Mat const &, ovix::Mat const &, ovix::Mat &) "performs back substitution";
%feature("docstring") ovix::SVD::back_subst(ovix::Mat const &, ovix::Mat &) const "
performs a singular value back substitution.

The method calculates a back substitution for the specified right-hand
side: x = vt^T \\* diag(w)^-1 \\* u^T \\* rhs
:type rhs: :py:class:`Mat`
:param rhs: right-hand side of a linear system (u\\*w\\*v')\\*dst = rhs to
    be solved, where A has been previously decomposed.
:type dst: :py:class:`Mat`
:param dst: found solution of the system.
";
%feature("docstring") ovix::svd_decomp "wrap SVD::compute";
%feature("docstring") ovix::svd_back_subst "wrap SVD::back_subst";
%feature("docstring") ovix::SVD::u "left singular vectors";
%feature("docstring") ovix::SVD::w "singular values";
%feature("docstring") ovix::SVD::vt "transposed matrix of right singular vectors";

%feature("docstring") ovix::PCA::eigenvectors "eigenvectors of the covariation matrix";
%feature("docstring") ovix::PCA::eigenvalues "eigenvalues of the covariation matrix";
%feature("docstring") ovix::PCA::mean "mean value subtracted before the projection and added after the back projection";
%feature("docstring") ovix::pca_compute(ovix::Mat const &, ovix::Mat &, ovix::Mat &, int) "wrap PCA::operator()";
%feature("docstring") ovix::pca_compute(ovix::Mat const &, ovix::Mat &, ovix::Mat &, ovix::Mat &, int) "wrap PCA::operator() and add eigenvalues output parameter";
%feature("docstring") ovix::pca_compute(ovix::Mat const &, ovix::Mat &, ovix::Mat &, double) "wrap PCA::operator()";
%feature("docstring") ovix::pca_compute(ovix::Mat const &, ovix::Mat &, ovix::Mat &, ovix::Mat &, double) "wrap PCA::operator() and add eigenvalues output parameter";
%feature("docstring") ovix::pca_project "wrap PCA::project";
%feature("docstring") ovix::pca_back_project "wrap PCA::back_project";

%feature("docstring") ovix::LDA::compute "Compute the discriminants for data in src (row aligned) and labels.";
%feature("docstring") ovix::LDA::project "
Projects samples into the LDA subspace.
src may be one or more row aligned samples.
";
%feature("docstring") ovix::LDA::reconstruct "
Reconstructs projections from the LDA subspace.
src may be one or more row aligned projections.
";
%feature("docstring") ovix::LDA::eigenvectors "Returns the eigenvectors of this LDA.";
%feature("docstring") ovix::LDA::eigenvalues "Returns the eigenvalues of this LDA.";

%feature("docstring") ovix::gemm "
Performs generalized matrix multiplication.

The function computes dst = alpha \\* op(src1) \\* op(src2) + beta \\* op(src3), where op(X) is X or
its transposition as flags say; for example gemm(src1, src2, alpha, src3, beta, dst, kGemm1T + kGemm3T)
computes dst = alpha \\* src1^T \\* src2 + beta \\* src3^T.
:type src1: :py:class:`Mat`
:param src1: first multiplied input matrix that could be real(OV_32FC1, OV_64FC1) or complex(OV_32FC2, OV_64FC2).
:type src2: :py:class:`Mat`
:param src2: second multiplied input matrix of the same type as src1.
:type alpha: float
:param alpha: weight of the matrix product.
:type src3: :py:class:`Mat`
:param src3: third optional delta matrix added to the matrix product; it should have the same type as src1 and src2.
:type beta: float
:param beta: weight of src3.
:type dst: :py:class:`Mat`
:param dst: output matrix; it has the proper size and the same type as input matrices.
:type flags: int, optional
:param flags: operation flags (ovix::GemmFlags)
";
%feature("docstring") ovix::mul_transposed "
Calculates the product of a matrix and its transposition.

dst = scale \\* (src - delta)^T \\* (src - delta) when aTa is true, and
dst = scale \\* (src - delta) \\* (src - delta)^T otherwise.
:type src: :py:class:`Mat`
:param src: input single-channel matrix.
:type dst: :py:class:`Mat`
:param dst: output square matrix.
:type aTa: boolean
:param aTa: Flag specifying the multiplication ordering.
:type delta: :py:class:`Mat`, optional
:param delta: Optional delta matrix subtracted from src before the multiplication; an empty matrix means none, a smaller one is repeated.
:type scale: float, optional
:param scale: Optional scale factor for the matrix product.
:type dtype: int, optional
:param dtype: Optional type of the output matrix. When it is negative, the output matrix has the type of src (at least OV_32F).
";
%feature("docstring") ovix::complete_symm "
Copies the lower or the upper half of a square matrix to its another half.

:type m: :py:class:`Mat`
:param m: input-output floating-point square matrix.
:type lower_to_upper: boolean, optional
:param lower_to_upper: operation flag; if true, the lower half is copied to the upper half. Otherwise, the upper half is copied to the lower half.
";
%feature("docstring") ovix::set_identity "
Initializes a scaled identity matrix.

The matrix need not be square: its diagonal elements are set to s and all others to 0.
:type mtx: :py:class:`Mat`
:param mtx: matrix to initialize (not necessarily square).
:type s: :py:class:`OvScalar`, optional
:param s: value to assign to diagonal elements.
";
%feature("docstring") ovix::determinant "
Returns the determinant of a square floating-point matrix.

:type mtx: :py:class:`Mat`
:param mtx: input matrix that must have OV_32FC1 or OV_64FC1 type and square size.
";
%feature("docstring") ovix::trace "
Returns the trace of a matrix.

:type m: :py:class:`Mat`
:param m: input matrix.
";
%feature("docstring") ovix::invert "
Finds the inverse or pseudo-inverse of a matrix.

In case of the kDecompLU method, the function returns a non-zero value if the inverse has been
successfully calculated and 0 if src is singular. In case of the kDecompSVD method, the function
returns the inverse condition number of src (the ratio of the smallest singular value to the
largest singular value) and 0 if src is singular.
:type src: :py:class:`Mat`
:param src: input floating-point M x N matrix.
:type dst: :py:class:`Mat`
:param dst: output matrix of N x M size and the same type as src.
:type flags: int, optional
:param flags: inversion method (ovix::DecompTypes)
";
%feature("docstring") ovix::solve "
Solves one or more linear systems or least-squares problems.

The function returns true with kDecompLU or kDecompCholeshy when src1 is non-singular. The
least-squares solution of an over-defined system is possible with the kDecompSVD or kDecompQR
methods, or by specifying the flag kDecompNormal.
:type src1: :py:class:`Mat`
:param src1: input matrix on the left-hand side of the system.
:type src2: :py:class:`Mat`
:param src2: input matrix on the right-hand side of the system.
:type dst: :py:class:`Mat`
:param dst: output solution.
:type flags: int, optional
:param flags: solution (matrix inversion) method (ovix::DecompTypes)
";
%feature("docstring") ovix::solve_cubic "
Finds the real roots of a cubic equation.

With 4 coefficients the equation is coeffs[0] x^3 + coeffs[1] x^2 + coeffs[2] x + coeffs[3] = 0;
with 3 it is x^3 + coeffs[0] x^2 + coeffs[1] x + coeffs[2] = 0.
:type coeffs: :py:class:`Mat`
:param coeffs: equation coefficients, an array of 3 or 4 elements.
:type roots: :py:class:`Mat`
:param roots: output array of real roots.
:rtype: int
:return: the number of real roots: 0, 1, 2 or 3 (-1 when every x is a root).
";
%feature("docstring") ovix::solve_poly "
Finds the real or complex roots of a polynomial equation.

The equation is coeffs[n] x^n + coeffs[n-1] x^(n-1) + ... + coeffs[1] x + coeffs[0] = 0.
:type coeffs: :py:class:`Mat`
:param coeffs: array of polynomial coefficients.
:type roots: :py:class:`Mat`
:param roots: output (complex) array of roots.
:type max_iters: int, optional
:param max_iters: maximum number of iterations the algorithm does.
";
%feature("docstring") ovix::eigen "
Calculates eigenvalues and eigenvectors of a symmetric matrix.

:type src: :py:class:`Mat`
:param src: input matrix that must have OV_32FC1 or OV_64FC1 type, square size and be symmetrical (src ^T^ == src).
:type eigenvalues: :py:class:`Mat`
:param eigenvalues: output vector of eigenvalues of the same type as src; the eigenvalues are stored in the descending order.
:type eigenvectors: :py:class:`Mat`, optional
:param eigenvectors: output matrix of eigenvectors; it has the same size and type as src; the eigenvectors are stored as subsequent matrix rows, in the same order as the corresponding eigenvalues.
";
%feature("docstring") ovix::eigen_non_symmetric "
Calculates eigenvalues and eigenvectors of a non-symmetric matrix (real eigenvalues only).

:type src: :py:class:`Mat`
:param src: input matrix (OV_32FC1 or OV_64FC1 type, square).
:type eigenvalues: :py:class:`Mat`
:param eigenvalues: output vector of eigenvalues of the same type as src.
:type eigenvectors: :py:class:`Mat`
:param eigenvectors: output matrix of eigenvectors of the same type as src. The eigenvectors are stored as subsequent matrix rows, in the same order as the corresponding eigenvalues.
";
%feature("docstring") ovix::calc_covar_matrix "
Calculates the covariance matrix of a set of vectors.

:type samples: :py:class:`Mat`
:param samples: samples stored as rows/columns of a single matrix.
:type covar: :py:class:`Mat`
:param covar: output covariance matrix of the type ctype and square size.
:type mean: :py:class:`Mat`
:param mean: input or output (depending on the flags) array as the average value of the input vectors.
:type flags: int
:param flags: operation flags as a combination of ovix::CovarFlags; use #kCovarRows or #kCovarCols flag
:type ctype: int, optional
:param ctype: type of the matrix; it equals 'OV_64F' by default.
";
%feature("docstring") ovix::mahalanobis "
Calculates the mahalanobis distance between two vectors.

:type v1: :py:class:`Mat`
:param v1: first 1D input vector.
:type v2: :py:class:`Mat`
:param v2: second 1D input vector.
:type icovar: :py:class:`Mat`
:param icovar: inverse covariance matrix.
";
%feature("docstring") ovix::kmeans "
Finds centers of clusters and groups input samples around the clusters.

:type data: :py:class:`Mat`
:param data: Data for clustering: one row per sample, one float column per coordinate (or one
    column or row of multi-channel points).
:type K: int
:param K: Number of clusters to split the set by.
:type bestLabels: :py:class:`Mat`
:param bestLabels: Input/output integer array that stores the cluster indices for every sample.
:type criteria: :py:class:`TermCriteria`
:param criteria: The algorithm termination criteria, that is, the maximum number of iterations
    and/or the desired accuracy. The accuracy is specified as criteria.epsilon. As soon as each of
    the cluster centers moves by less than criteria.epsilon on some iteration, the algorithm stops.
:type attempts: int
:param attempts: Flag to specify the number of times the algorithm is executed using different
    initial labellings. The algorithm returns the labels that yield the best compactness.
:type flags: int
:param flags: Flag that can take values of ovix::KmeansFlags
:type centers: :py:class:`Mat`, optional
:param centers: Output matrix of the cluster centers, one row per each cluster center.
:return: The function returns the compactness measure, the sum over all samples of the squared
    distance between the sample and the centre of its label, computed after every attempt; the
    best (minimum) value is chosen and the corresponding labels and the compactness value are
    returned by the function.
";
%feature("docstring") ovix::LU "proxy for hal::LU";
%feature("docstring") ovix::Cholesky "proxy for hal::Cholesky";

/* -------------------------------------------------------------------------------------------
 * Declarations.
 * ------------------------------------------------------------------------------------------- */
%rename(__call__) ovix::SVD::operator();
%rename(__call__) ovix::PCA::operator();

namespace ovix {

enum GemmFlags {};
enum DecompTypes {};
enum CovarFlags {};
enum KmeansFlags {};

class SVD {
 public:
  enum Flags {};
  SVD();
  SVD(Mat const &src, Flags flags = kDefault);
  virtual ~SVD();
  SVD &operator()(Mat const &src, Flags flags = kDefault);
  static void compute(Mat const &src, Mat &w, Mat &u, Mat &vt, Flags flags = kDefault);
  static void compute(Mat const &src, Mat &w, Flags flags = kDefault);
  static void solve_z(Mat const &src, Mat &dst);
  static void back_subst(Mat const &u, Mat const &w, Mat const &vt, Mat const &rhs, Mat &dst);
  void back_subst(Mat const &rhs, Mat &dst) const;
  Mat u;
  Mat w;
  Mat vt;
};

void svd_decomp(Mat const &src, Mat &w, Mat &u, Mat &vt, SVD::Flags flags = SVD::kDefault);
void svd_back_subst(Mat const &u, Mat const &w, Mat const &vt, Mat const &rhs, Mat &dst);

class PCA {
 public:
  enum Flags {};
  PCA();
  PCA(Mat const &data, Mat const &mean, Flags flags, int max_components = 0);
  PCA(Mat const &data, Mat const &mean, Flags flags, double retained_variance);
  virtual ~PCA();
  PCA &operator()(Mat const &data, Mat const &mean, Flags flags, int max_components = 0);
  PCA &operator()(Mat const &data, Mat const &mean, Flags flags, double retained_variance);
  Mat project(Mat const &vec) const;
  void project(Mat const &vec, Mat &result) const;
  Mat back_project(Mat const &vec) const;
  void back_project(Mat const &vec, Mat &result) const;
  Mat eigenvectors;
  Mat eigenvalues;
  Mat mean;
};

void pca_compute(Mat const &data, Mat &mean, Mat &eigenvectors, int max_components = 0);
void pca_compute(Mat const &data, Mat &mean, Mat &eigenvectors, Mat &eigenvalues, int max_components = 0);
void pca_compute(Mat const &data, Mat &mean, Mat &eigenvectors, double retained_variance);
void pca_compute(Mat const &data, Mat &mean, Mat &eigenvectors, Mat &eigenvalues, double retained_variance);
void pca_project(Mat const &data, Mat const &mean, Mat const &eigenvectors, Mat &result);
void pca_back_project(Mat const &data, Mat const &mean, Mat const &eigenvectors, Mat &result);

class LDA {
 public:
  LDA(int num_components = 0);
  LDA(std::vector<Mat> const &src, Mat const &labels, int num_components = 0);
  virtual ~LDA();
  void compute(std::vector<Mat> const &src, Mat const &labels);
  Mat project(Mat const &src);
  Mat reconstruct(Mat const &src);
  Mat eigenvectors() const;
  Mat eigenvalues() const;
  static Mat subspace_project(Mat const &W, Mat const &mean, Mat const &src);
  static Mat subspace_reconstruct(Mat const &W, Mat const &mean, Mat const &src);
};

void gemm(Mat const &src1, Mat const &src2, double alpha, Mat const &src3, double beta, Mat &dst, GemmFlags flags = kGemmDefault);
void mul_transposed(Mat const &src, Mat &dst, bool aTa, Mat const &delta = Mat(), double scale = 1, int dtype = -1);
void complete_symm(Mat &m, bool lower_to_upper = false);
void set_identity(Mat &mtx, Scalar const &s = Scalar(1, 0, 0, 0));
double determinant(Mat const &mtx);
Scalar trace(Mat const &m);
double invert(Mat const &src, Mat &dst, DecompTypes flags = kDecompLU);
bool solve(Mat const &src1, Mat const &src2, Mat &dst, DecompTypes flags = kDecompLU);
int solve_cubic(Mat const &coeffs, Mat &roots);
double solve_poly(Mat const &coeffs, Mat &roots, int max_iters = 300);
bool eigen(Mat const &src, Mat &eigenvalues, Mat &eigenvectors);
bool eigen(Mat const &src, Mat &eigenvalues);
void eigen_non_symmetric(Mat const &src, Mat &eigenvalues, Mat &eigenvectors);
void calc_covar_matrix(Mat const &samples, Mat &covar, Mat &mean, CovarFlags flags, int ctype = OV_64F);
double mahalanobis(Mat const &v1, Mat const &v2, Mat const &icovar);

double kmeans(Mat const &data, int K, Mat &bestLabels, ovix::TermCriteria criteria, int attempts, KmeansFlags flags, Mat &centers);
double kmeans(Mat const &data, int K, Mat &bestLabels, ovix::TermCriteria criteria, int attempts, KmeansFlags flags);

int LU(float *A, size_t astep, int m, float *b, size_t bstep, int n);
int LU(double *A, size_t astep, int m, double *b, size_t bstep, int n);
bool Cholesky(float *A, size_t astep, int m, float *b, size_t bstep, int n);
bool Cholesky(double *A, size_t astep, int m, double *b, size_t bstep, int n);
float norm_l2_sqr(float const *a, float const *b, int n);
float norm_l1(float const *a, float const *b, int n);
int norm_l1(uchar const *a, uchar const *b, int n);

}  // namespace ovix

%clear ovix::Mat const &, ovix::Mat &;
%clear ovix::TermCriteria criteria;

#endif
