#pragma once
// Matrix decompositions on image matrices: singular value decomposition, principal component
// analysis and Fisher's linear discriminant analysis.
//
// Inputs are two-dimensional matrices of any depth (a multi-channel element counts as that many
// columns); the work is done in double precision.  Results are single-channel 32F matrices, or 64F
// when the input is 64F.  Conventions the results follow:
// - singular values and eigenvalues are sorted from the largest to the smallest;
// - the sign of every singular or eigen vector is fixed so that its entry of largest magnitude
//   (the first such entry on a tie) is positive: for the SVD this holds for the right singular
//   vectors (rows of vt) and u follows from it.

#include <vector>

#include "ovix/core/mat.h"

namespace ovix {

class SVD {
 public:
  enum Flags : int {
    kDefault = 0,
    kModifyA = 1,  // the source may be overwritten (this library never does)
    kNoUV = 2,     // only the singular values
    kFullUV = 4,   // square u (m x m) and vt (n x n) instead of the thin m x k and k x n
  };

  SVD();
  SVD(const Mat& src, Flags flags = kDefault);
  SVD(const SVD& other);
  SVD& operator=(const SVD& other);
  virtual ~SVD();

  // Decomposes src = u * diag(w) * vt: w is a k x 1 column (k = min(rows, cols)).
  SVD& operator()(const Mat& src, Flags flags = kDefault);

  static void compute(const Mat& src, Mat& w, Mat& u, Mat& vt, Flags flags = kDefault);
  static void compute(const Mat& src, Mat& w, Flags flags = kDefault);
  // x = vt^T * diag(w)^-1 * u^T * rhs; singular values at or below the rounding level of the
  // largest one count as zero (their terms are dropped: a least-squares, minimum-norm answer).
  // An empty rhs stands for the identity: x is then the pseudo-inverse.
  static void back_subst(const Mat& u, const Mat& w, const Mat& vt, const Mat& rhs, Mat& dst);
  // The unit vector x minimising |src * x|: the right singular vector of the smallest singular
  // value, as a vt.cols x 1 column of vt's type.
  static void solve_z(const Mat& src, Mat& dst);
  void back_subst(const Mat& rhs, Mat& dst) const;

  Mat u;
  Mat w;
  Mat vt;
};

void svd_decomp(const Mat& src, Mat& w, Mat& u, Mat& vt, SVD::Flags flags = SVD::kDefault);
void svd_back_subst(const Mat& u, const Mat& w, const Mat& vt, const Mat& rhs, Mat& dst);

class PCA {
 public:
  enum Flags : int {
    kDataAsRow = 0,
    kDataAsCol = 1,
    kUseAge = 2,  // use the given mean (a non-empty mean is always used)
  };

  PCA();
  // max_components 0 (or anything not below the dimension) keeps all components.
  PCA(const Mat& data, const Mat& mean, Flags flags, int max_components = 0);
  // Keeps the fewest leading components whose eigenvalues sum to at least retained_variance
  // times the total (at least one component; 1 or more keeps all).
  PCA(const Mat& data, const Mat& mean, Flags flags, double retained_variance);
  PCA(const PCA& other);
  PCA& operator=(const PCA& other);
  virtual ~PCA();

  // The eigenvectors of the samples' covariance matrix, one per row of `eigenvectors`, their
  // eigenvalues in a k x 1 column of `eigenvalues`, and the mean (a row for kDataAsRow, a column
  // for kDataAsCol).  An empty mean asks for the data's own.
  PCA& operator()(const Mat& data, const Mat& mean, Flags flags, int max_components = 0);
  PCA& operator()(const Mat& data, const Mat& mean, Flags flags, double retained_variance);

  // Coordinates of the vectors in the component basis, laid out as the analysed data.
  Mat project(const Mat& vec) const;
  void project(const Mat& vec, Mat& result) const;
  Mat back_project(const Mat& vec) const;
  void back_project(const Mat& vec, Mat& result) const;

  Mat eigenvectors;
  Mat eigenvalues;
  Mat mean;
};

void pca_compute(const Mat& data, Mat& mean, Mat& eigenvectors, int max_components = 0);
void pca_compute(const Mat& data, Mat& mean, Mat& eigenvectors, Mat& eigenvalues, int max_components = 0);
void pca_compute(const Mat& data, Mat& mean, Mat& eigenvectors, double retained_variance);
void pca_compute(const Mat& data, Mat& mean, Mat& eigenvectors, Mat& eigenvalues, double retained_variance);
// Row samples: (data - mean) * eigenvectors^T and its inverse.
void pca_project(const Mat& data, const Mat& mean, const Mat& eigenvectors, Mat& result);
void pca_back_project(const Mat& data, const Mat& mean, const Mat& eigenvectors, Mat& result);

// Fisher's linear discriminant analysis.  The discriminants are the leading eigenvectors of
// Sw^-1 Sb (within- and between-class scatter), stored as the columns of the eigenvector matrix
// (dimension x components, 64F) with their eigenvalues in a 1 x components row.  A component
// count of 0 or less, or more than the number of classes - 1, keeps classes - 1 components.
class LDA {
 public:
  explicit LDA(int num_components = 0);
  // One sample per matrix (read row by row as one vector); labels hold one integer per sample.
  LDA(const std::vector<Mat>& src, const Mat& labels, int num_components = 0);
  // The same from adaptors: src names a list of samples or a matrix of row samples.
  LDA(InputArrayOfArrays src, InputArray labels, int num_components = 0);
  LDA(const LDA& other);
  LDA& operator=(const LDA& other);
  virtual ~LDA();

  void compute(const std::vector<Mat>& src, const Mat& labels);
  void compute(InputArrayOfArrays src, InputArray labels);
  // Row samples into the discriminant space and back (no mean is involved).
  Mat project(const Mat& src);
  Mat project(InputArray src);
  Mat reconstruct(const Mat& src);
  Mat reconstruct(InputArray src);

  Mat eigenvectors() const { return eigenvectors_mat; }
  Mat eigenvalues() const { return eigenvalues_mat; }

  // (src - mean) * W and src * W^T + mean, the mean a row (empty: none).
  static Mat subspace_project(const Mat& W, const Mat& mean, const Mat& src);
  static Mat subspace_project(InputArray W, InputArray mean, InputArray src);
  static Mat subspace_reconstruct(const Mat& W, const Mat& mean, const Mat& src);
  static Mat subspace_reconstruct(InputArray W, InputArray mean, InputArray src);

  int num_components;
  Mat eigenvectors_mat;
  Mat eigenvalues_mat;
};

}  // namespace ovix
