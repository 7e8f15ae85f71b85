/* Linear algebra on image matrices: the decompositions SVD, PCA and LDA, the matrix algebra
 * functions (gemm ... mahalanobis), k-means, and the raw-array solvers and norms.
 *
 * Matrices are Mat proxies where the library takes a Mat, array adaptors (_InputArray,
 * _OutputArray, _InputOutputArray) where it takes an adaptor; LDA takes either. */

#ifndef PYOVIX_CORE_LINALG_I
#define PYOVIX_CORE_LINALG_I

%include "frame.i"
%include "core/types.i"
%include "core/mat.i"
%include "core/matvec.i"
%include "core/array.i"

%{
#include "ovix/core/algebra.h"
#include "ovix/core/decomp.h"
#include "ovix/core/linalg.h"
#include "ovix/core/mat_blocks.h"
%}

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

/* Termination criteria by value: the fields of a TermCriteria proxy are copied for the call. */
%typemap(typecheck, precedence=SWIG_TYPECHECK_POINTER, noblock=1) ovix::TermCriteria criteria {
  $1 = ($input != Py_None && SWIG_CheckState(SWIG_ConvertPtr($input, 0, $descriptor(ovix::TermCriteria *), SWIG_POINTER_NO_NULL))) ? 1 : 0;
}
%typemap(in, noblock=1) ovix::TermCriteria criteria (void *argp = 0, int res = 0) {
  res = SWIG_ConvertPtr($input, &argp, $descriptor(ovix::TermCriteria *), 0);
  if (!SWIG_IsOK(res)) {
    %argument_fail(res, "ovix::TermCriteria", $symname, $argnum);
  }
  if (!argp) {
    %argument_nullref("ovix::TermCriteria", $symname, $argnum);
  }
  $1 = *%reinterpret_cast(argp, ovix::TermCriteria *);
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

/* Help texts: core/linalg_help.tsv. */
%include "core/linalg_help.i"




/* -------------------------------------------------------------------------------------------
 * Declarations.
 * ------------------------------------------------------------------------------------------- */
%rename(__call__) ovix::SVD::operator();
%rename(__call__) ovix::PCA::operator();

namespace ovix {

enum GemmFlags {};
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
  LDA(InputArrayOfArrays src, InputArray labels, int num_components = 0);
  LDA(std::vector<Mat> const &src, Mat const &labels, int num_components = 0);
  virtual ~LDA();
  void compute(InputArrayOfArrays src, InputArray labels);
  void compute(std::vector<Mat> const &src, Mat const &labels);
  Mat project(InputArray src);
  Mat project(Mat const &src);
  Mat reconstruct(InputArray src);
  Mat reconstruct(Mat const &src);
  Mat eigenvectors() const;
  Mat eigenvalues() const;
  static Mat subspace_project(InputArray W, InputArray mean, InputArray src);
  static Mat subspace_project(Mat const &W, Mat const &mean, Mat const &src);
  static Mat subspace_reconstruct(InputArray W, InputArray mean, InputArray src);
  static Mat subspace_reconstruct(Mat const &W, Mat const &mean, Mat const &src);
};

void gemm(InputArray src1, InputArray src2, double alpha, InputArray src3, double beta, OutputArray dst, GemmFlags flags = kGemmDefault);
void mul_transposed(Mat const &src, Mat &dst, bool aTa, Mat const &delta = Mat(), double scale = 1, int dtype = -1);
void complete_symm(Mat &m, bool lower_to_upper = false);
void set_identity(Mat &mtx, Scalar const &s = Scalar(1, 0, 0, 0));
double determinant(Mat const &mtx);
Scalar trace(Mat const &m);
double invert(Mat const &src, Mat &dst, DecompTypes flags = kDecompLU);
bool solve(Mat const &src1, Mat const &src2, Mat &dst, DecompTypes flags = kDecompLU);
int solve_cubic(InputArray coeffs, OutputArray roots);
double solve_poly(InputArray coeffs, OutputArray roots, int max_iters = 300);
bool eigen(Mat const &src, Mat &eigenvalues, OutputArray eigenvectors);
bool eigen(Mat const &src, Mat &eigenvalues);
void eigen_non_symmetric(Mat const &src, Mat &eigenvalues, OutputArray eigenvectors);
void calc_covar_matrix(Mat const &samples, Mat &covar, Mat &mean, CovarFlags flags, int ctype = OV_64F);
double mahalanobis(InputArray v1, InputArray v2, InputArray icovar);

double kmeans(InputArray data, int K, InputOutputArray bestLabels, ovix::TermCriteria criteria, int attempts, KmeansFlags flags, OutputArray centers);
double kmeans(InputArray data, int K, InputOutputArray bestLabels, ovix::TermCriteria criteria, int attempts, KmeansFlags flags);

int LU(float *A, size_t astep, int m, float *b, size_t bstep, int n);
int LU(double *A, size_t astep, int m, double *b, size_t bstep, int n);
bool Cholesky(float *A, size_t astep, int m, float *b, size_t bstep, int n);
bool Cholesky(double *A, size_t astep, int m, double *b, size_t bstep, int n);
float norm_l2_sqr(float const *a, float const *b, int n);
float norm_l1(float const *a, float const *b, int n);
int norm_l1(uchar const *a, uchar const *b, int n);

}  // namespace ovix

%clear ovix::TermCriteria criteria;

#endif
