// Principal component analysis: the eigen-decomposition of the samples' covariance matrix (the
// population covariance, divided by the sample count).  With fewer samples than dimensions the
// small Gram matrix of the samples is decomposed instead and its eigenvectors are mapped back.
#include <algorithm>
#include <cmath>

#include "detail/decompositions.h"
#include "detail/dense.h"
#include "detail/errors.h"
#include "ovix/core/decomp.h"

namespace ovix {
namespace {

using detail::Dense;

// Fits a principal component basis to a set of samples and maps vectors into component coordinates
// and back. Both call operators arrange the samples one per row, run the same analysis in double
// precision, decide how many components to keep and store the eigenvectors, eigenvalues and mean
// in the object. Projection in either direction reads just the stored eigenvectors and mean, so
// the free functions can fill an object by hand and skip the analysis. The sample layout is not
// stored as such: it is read back from the shape of the stored mean.
struct Analysis {
  Eigen::RowVectorXd mean;
  Dense vectors;  // one eigenvector per row, largest eigenvalue first
  Eigen::VectorXd values;
};

// Samples as rows, the mean subtracted in place.
Analysis analyse(Dense& x, const Mat& mean, const char* func) {
  const Eigen::Index n = x.rows(), d = x.cols();
  if (n == 0 || d == 0) detail::throw_arguments_error("the data matrix is empty", func);
  Analysis a;
  if (!mean.empty()) {
    const Dense given = detail::to_dense(mean, func);
    // Only the number of values is compared, so a row and a column are both accepted as the mean.
    if (given.size() != d) detail::throw_arguments_error("the mean must have one value per dimension of the data", func);
    a.mean = Eigen::Map<const Eigen::RowVectorXd>(given.data(), d);
  } else {
    a.mean = x.colwise().sum() / static_cast<double>(n);
  }
  // Both branches below form their products from centred samples, so this has to come first. The
  // caller's x stays changed.
  x.rowwise() -= a.mean;
  detail::use_pool_threads();
  // The smaller of the two matrices is decomposed: 20 samples of 1000 dimensions need a 20 by 20
  // problem, not a 1000 by 1000 one.
  if (d <= n) {
    Dense covar(d, d);
    covar.noalias() = x.transpose() * x;
    covar /= static_cast<double>(n);
    detail::use_one_thread();
    const Eigen::SelfAdjointEigenSolver<Dense> es(covar);
    // Eigen returns eigenvalues in increasing order with the eigenvectors as columns in the same
    // order. Values and vectors must be reversed together to stay paired.
    a.values = es.eigenvalues().reverse();
    a.vectors = es.eigenvectors().rowwise().reverse().transpose();
  } else {
    Dense gram(n, n);
    gram.noalias() = x * x.transpose();
    gram /= static_cast<double>(n);
    detail::use_one_thread();
    const Eigen::SelfAdjointEigenSolver<Dense> es(gram);
    a.values = es.eigenvalues().reverse();
    // If g is an eigenvector of x * x^T / n, then x^T * g is one of x^T * x / n for the same
    // eigenvalue. This yields n rows of d values, so there are never more components than samples.
    a.vectors = (x.transpose() * es.eigenvectors().rowwise().reverse()).transpose();
    for (Eigen::Index r = 0; r < a.vectors.rows(); ++r) {
      const double norm = a.vectors.row(r).norm();
      // A mapped vector has length sqrt(n * eigenvalue), not 1, and projection relies on unit
      // rows. A row of length zero has no direction and stays zero, which avoids 0 / 0.
      if (norm > 0) a.vectors.row(r) /= norm;
    }
  }
  // Rounding leaves tiny negative eigenvalues of a positive semi-definite matrix.
  a.values = a.values.cwiseMax(0.0);
  // An eigenvector is determined only up to its sign, so the signs are settled before anything is
  // stored.
  detail::fix_row_signs(a.vectors);
  return a;
}

// After this step the rest of the code sees one sample per row, whichever layout the caller uses.
Dense samples_of(const Mat& data, int flags, const char* func) {
  Dense x = detail::to_dense(data, func);
  if (flags & PCA::kDataAsCol) x.transposeInPlace();
  return x;
}

void store(PCA& pca, const Analysis& a, Eigen::Index keep, int flags, int depth) {
  // At least one component is kept, and at most as many as were computed: 5 samples of 100
  // dimensions give no more than 5.
  keep = std::max<Eigen::Index>(1, std::min(keep, a.values.size()));
  detail::from_dense(a.vectors.topRows(keep), pca.eigenvectors, depth);
  detail::from_dense(Dense(a.values.head(keep)), pca.eigenvalues, depth);
  // The mean keeps the orientation of a sample. Projection depends on this, since column_layout()
  // looks at nothing else.
  if (flags & PCA::kDataAsCol)
    detail::from_dense(Dense(a.mean.transpose()), pca.mean, depth);
  else
    detail::from_dense(Dense(a.mean), pca.mean, depth);
}

// The basis and the mean as the analysis stored them; empty ones are refused.
struct Basis {
  Dense vectors;
  Eigen::RowVectorXd mean;
};

Basis basis_of(const PCA& pca, const char* func) {
  if (pca.eigenvectors.empty()) detail::throw_arguments_error("the analysis holds no eigenvectors", func);
  Basis b;
  b.vectors = detail::to_dense(pca.eigenvectors, func);
  const Eigen::Index d = b.vectors.cols();
  if (pca.mean.empty()) {
    // A missing mean counts as zero, so vectors are then projected without centring.
    b.mean = Eigen::RowVectorXd::Zero(d);
  } else {
    const Dense m = detail::to_dense(pca.mean, func);
    if (m.size() != d) detail::throw_arguments_error("the mean does not match the eigenvectors", func);
    b.mean = Eigen::Map<const Eigen::RowVectorXd>(m.data(), d);
  }
  return b;
}

// The mean was stored as a column for column data.
bool column_layout(const PCA& pca) { return pca.mean.cols == 1 && pca.mean.rows > 1; }

}  // namespace

PCA::PCA() {}
PCA::PCA(const Mat& data, const Mat& mean_, Flags flags, int max_components) { (*this)(data, mean_, flags, max_components); }
// The type of the last argument picks the meaning: 1 keeps one component, while 1.0 keeps the
// whole variance.
PCA::PCA(const Mat& data, const Mat& mean_, Flags flags, double retained_variance) {
  (*this)(data, mean_, flags, retained_variance);
}
PCA::PCA(const PCA& other) : eigenvectors(other.eigenvectors), eigenvalues(other.eigenvalues), mean(other.mean) {}
PCA& PCA::operator=(const PCA& other) {
  eigenvectors = other.eigenvectors;
  eigenvalues = other.eigenvalues;
  mean = other.mean;
  return *this;
}
PCA::~PCA() {}

PCA& PCA::operator()(const Mat& data, const Mat& mean_, Flags flags, int max_components) {
  const char* func = "ovix::PCA::operator ()";
  Dense x = samples_of(data, flags, func);
  const Analysis a = analyse(x, mean_, func);
  const Eigen::Index all = a.values.size();
  // Zero, a negative count or one above the number available keeps all components.
  store(*this, a, max_components <= 0 || max_components > all ? all : max_components, flags, detail::float_depth_of(data));
  return *this;
}

PCA& PCA::operator()(const Mat& data, const Mat& mean_, Flags flags, double retained_variance) {
  const char* func = "ovix::PCA::operator ()";
  // A NaN would fail the comparison with 1.0 below and silently keep every component.
  if (std::isnan(retained_variance)) detail::throw_arguments_error("the retained variance is NaN", func);
  Dense x = samples_of(data, flags, func);
  const Analysis a = analyse(x, mean_, func);
  const double total = a.values.sum();
  Eigen::Index keep = a.values.size();
  // A fraction of 1 or more keeps everything, and so does a total of zero, as with identical
  // samples, where no share of the variance can be formed.
  if (retained_variance < 1.0 && total > 0) {
    double sum = 0;
    for (Eigen::Index k = 0; k < a.values.size(); ++k) {
      sum += a.values[k];
      // With eigenvalues 6, 3, 1 and a fraction of 0.8 the target is 8: the sum 6 falls short, 9
      // reaches it, and two components are kept. A fraction of zero or less stops at the first.
      if (sum >= retained_variance * total) {
        keep = k + 1;
        break;
      }
    }
  }
  store(*this, a, keep, flags, detail::float_depth_of(data));
  return *this;
}

void PCA::project(const Mat& vec, Mat& result) const {
  const char* func = "ovix::PCA::project";
  const Basis b = basis_of(*this, func);
  const bool by_col = column_layout(*this);
  Dense v = detail::to_dense(vec, func);
  if (by_col) v.transposeInPlace();
  // The check follows the transposition, so the columns of v are the dimensions in both layouts.
  if (v.cols() != b.vectors.cols()) detail::throw_arguments_error("the vectors do not have the dimension of the analysed data", func);
  v.rowwise() -= b.mean;
  // Each row of the product holds one vector's coordinates, one per kept component.
  Dense y = v * b.vectors.transpose();
  if (by_col) y.transposeInPlace();
  // The result takes its depth from the eigenvectors, not from vec.
  detail::from_dense(y, result, detail::float_depth_of(eigenvectors));
}

Mat PCA::project(const Mat& vec) const {
  Mat result;
  project(vec, result);
  return result;
}

void PCA::back_project(const Mat& vec, Mat& result) const {
  const char* func = "ovix::PCA::back_project";
  const Basis b = basis_of(*this, func);
  const bool by_col = column_layout(*this);
  Dense v = detail::to_dense(vec, func);
  if (by_col) v.transposeInPlace();
  if (v.cols() != b.vectors.rows()) detail::throw_arguments_error("the coordinates do not have one value per component", func);
  // Each output row is the sum of the eigenvectors weighted by the coordinates. Directions of
  // dropped components contribute nothing, so there the result equals the mean.
  Dense x = v * b.vectors;
  x.rowwise() += b.mean;
  if (by_col) x.transposeInPlace();
  detail::from_dense(x, result, detail::float_depth_of(eigenvectors));
}

Mat PCA::back_project(const Mat& vec) const {
  Mat result;
  back_project(vec, result);
  return result;
}

// The mean is both input and output: an empty one is computed from the rows of data, a filled one
// is used as given, and either way it is overwritten with the stored mean.
void pca_compute(const Mat& data, Mat& mean, Mat& eigenvectors, int max_components) {
  PCA pca(data, mean, PCA::kDataAsRow, max_components);
  mean = pca.mean;
  eigenvectors = pca.eigenvectors;
}

void pca_compute(const Mat& data, Mat& mean, Mat& eigenvectors, Mat& eigenvalues, int max_components) {
  PCA pca(data, mean, PCA::kDataAsRow, max_components);
  mean = pca.mean;
  eigenvectors = pca.eigenvectors;
  eigenvalues = pca.eigenvalues;
}

void pca_compute(const Mat& data, Mat& mean, Mat& eigenvectors, double retained_variance) {
  PCA pca(data, mean, PCA::kDataAsRow, retained_variance);
  mean = pca.mean;
  eigenvectors = pca.eigenvectors;
}

void pca_compute(const Mat& data, Mat& mean, Mat& eigenvectors, Mat& eigenvalues, double retained_variance) {
  PCA pca(data, mean, PCA::kDataAsRow, retained_variance);
  mean = pca.mean;
  eigenvectors = pca.eigenvectors;
  eigenvalues = pca.eigenvalues;
}

// Eigenvalues are not needed here. The shape of mean decides the layout: a column of several
// values makes data be read as one vector per column, otherwise as one per row.
void pca_project(const Mat& data, const Mat& mean, const Mat& eigenvectors, Mat& result) {
  PCA pca;
  pca.mean = mean;
  pca.eigenvectors = eigenvectors;
  pca.project(data, result);
}

void pca_back_project(const Mat& data, const Mat& mean, const Mat& eigenvectors, Mat& result) {
  PCA pca;
  pca.mean = mean;
  pca.eigenvectors = eigenvectors;
  pca.back_project(data, result);
}

}  // namespace ovix
