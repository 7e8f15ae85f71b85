// Fisher's linear discriminant analysis: the leading eigenvectors of Sw^+ Sb, Sw^+ being the
// pseudo-inverse of the within-class scatter (so that more dimensions than samples still give
// an answer in the span of the data).
#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>

#include "detail/decompositions.h"
#include "detail/dense.h"
#include "detail/errors.h"
#include "ovix/core/decomp.h"

namespace ovix {
namespace {

using detail::Dense;

// Inverts the singular values that count as non-zero and leaves the others at 0, so directions
// without within-class scatter drop out instead of being blown up.
Dense pseudo_inverse(const Dense& a) {
  const Eigen::BDCSVD<Dense> svd(a, Eigen::ComputeThinU | Eigen::ComputeThinV);
  const Eigen::VectorXd& s = svd.singularValues();
  // Eigen sorts singular values in decreasing order, so s[0] is the largest. For 100 rows and s[0]
  // = 10 the tolerance is about 2.2e-13. An empty matrix has no s[0] to read.
  const double tolerance = s.size() ? std::numeric_limits<double>::epsilon() * s[0] * a.rows() : 0.0;
  Eigen::VectorXd inv(s.size());
  for (Eigen::Index i = 0; i < s.size(); ++i) inv[i] = s[i] > tolerance ? 1.0 / s[i] : 0.0;
  return svd.matrixV() * inv.asDiagonal() * svd.matrixU().transpose();
}

// Row samples against the columns of W, with an optional row mean.
Dense rows_of(const Mat& src, Eigen::Index d, const char* func) {
  Dense x = detail::to_dense(src, func);
  if (x.cols() != d) {
    // A single sample may come in any shape with d elements: for d = 6 a 6 x 1 column or a 2 x 3
    // matrix becomes one row of 6. The values are copied before x is overwritten.
    if (x.size() != d) detail::throw_arguments_error("the samples do not have the dimension of the analysis", func);
    x = Dense(Eigen::Map<const Dense>(x.data(), 1, d));
  }
  return x;
}

// An empty mean stands for zeros, which lets project and reconstruct share the subspace functions
// without centring anything.
Eigen::RowVectorXd mean_row(const Mat& mean, Eigen::Index d, const char* func) {
  if (mean.empty()) return Eigen::RowVectorXd::Zero(d);
  const Dense m = detail::to_dense(mean, func);
  if (m.size() != d) detail::throw_arguments_error("the mean does not have the dimension of the analysis", func);
  return Eigen::Map<const Eigen::RowVectorXd>(m.data(), d);
}

// Results leave in double whatever the element type of the input was.
Mat to_mat(const Dense& x) {
  Mat m;
  detail::from_dense(x, m, OV_64F);
  return m;
}

}  // namespace

LDA::LDA(int num_components_) : num_components(num_components_) {}
// Trains at once, so an error in compute leaves no object behind. The component count must be set
// first because compute reads it.
LDA::LDA(const std::vector<Mat>& src, const Mat& labels, int num_components_) : num_components(num_components_) {
  compute(src, labels);
}
LDA::LDA(InputArrayOfArrays src, InputArray labels, int num_components_) : num_components(num_components_) {
  compute(src, labels);
}
// The copied matrices share their storage with the other object. Training either one again
// replaces its matrices by new ones and leaves the other's results alone.
LDA::LDA(const LDA& other)
    : num_components(other.num_components), eigenvectors_mat(other.eigenvectors_mat), eigenvalues_mat(other.eigenvalues_mat) {}
LDA& LDA::operator=(const LDA& other) {
  num_components = other.num_components;
  eigenvectors_mat = other.eigenvectors_mat;
  eigenvalues_mat = other.eigenvalues_mat;
  return *this;
}
LDA::~LDA() {}

// Flattens the samples to rows, groups them by label, builds both scatter matrices and solves for
// the discriminants. The members are assigned at the very end, so an error on the way keeps the
// earlier result.
void LDA::compute(const std::vector<Mat>& src, const Mat& labels) {
  const char* func = "ovix::LDA::compute";
  const Eigen::Index n = static_cast<Eigen::Index>(src.size());
  if (n == 0) detail::throw_arguments_error("no samples", func);
  // The first sample sets the dimension, channels included: a 10 x 10 sample with 3 channels gives
  // d = 300. The others may differ in shape but not in this count.
  const Eigen::Index d = static_cast<Eigen::Index>(src[0].total() * src[0].channels());
  if (d == 0) detail::throw_arguments_error("the samples are empty", func);
  Dense x(n, d);
  for (Eigen::Index i = 0; i < n; ++i) {
    const Dense s = detail::to_dense(src[static_cast<size_t>(i)], func);
    if (s.size() != d) detail::throw_arguments_error("the samples differ in size", func);
    x.row(i) = Eigen::Map<const Eigen::RowVectorXd>(s.data(), d);
  }
  const Dense l = detail::to_dense(labels, func);
  if (l.size() != n) detail::throw_arguments_error("there must be one label per sample", func);
  // The map is ordered by label, so the scatter sums are formed in the same class order whatever
  // order the samples come in.
  std::map<long long, std::vector<Eigen::Index>> classes;
  for (Eigen::Index i = 0; i < n; ++i) {
    const double label = l.data()[i];
    // The negated test also refuses NaN. Below this bound a double holds every integer exactly, so
    // large labels cannot merge through lost digits.
    if (!(std::fabs(label) < 9.0e15)) detail::throw_arguments_error("a label is not an integer value", func);
    classes[std::llround(label)].push_back(i);
  }
  const Eigen::Index c = static_cast<Eigen::Index>(classes.size());
  if (c < 2) detail::throw_arguments_error("at least two classes are needed", func);

  detail::use_pool_threads();
  const Eigen::RowVectorXd mean = x.colwise().mean();
  Dense sw = Dense::Zero(d, d), sb = Dense::Zero(d, d);
  for (const auto& entry : classes) {
    const std::vector<Eigen::Index>& members = entry.second;
    Dense xc(static_cast<Eigen::Index>(members.size()), d);
    for (size_t k = 0; k < members.size(); ++k) xc.row(static_cast<Eigen::Index>(k)) = x.row(members[k]);
    // The class mean has to be taken before the rows are centred on it; the difference from the
    // overall mean then enters sb.
    const Eigen::RowVectorXd mc = xc.colwise().mean();
    xc.rowwise() -= mc;
    sw.noalias() += xc.transpose() * xc;
    const Eigen::RowVectorXd diff = mc - mean;
    // diff is a row, so diff^T diff is a d x d outer product, weighted by the class size. The
    // weighted differences add up to zero over the classes, so sb has a rank of at most c - 1.
    sb.noalias() += static_cast<double>(members.size()) * diff.transpose() * diff;
  }
  detail::use_one_thread();
  // The product of two symmetric matrices is in general not symmetric, so the general solver is
  // needed.
  const Eigen::EigenSolver<Dense> es(Dense(pseudo_inverse(sw) * sb));
  if (es.info() != Eigen::Success) detail::throw_arguments_error("the scatter matrices have no eigen-decomposition", func);
  // The general solver answers in complex numbers; only the real parts are used from here on.
  const Eigen::VectorXd values = es.eigenvalues().real();
  const Dense vectors = es.eigenvectors().real();
  std::vector<Eigen::Index> order(static_cast<size_t>(values.size()));
  std::iota(order.begin(), order.end(), 0);
  // The solver promises no order, so indices are sorted by decreasing eigenvalue and the vectors
  // are fetched through them. Equal eigenvalues keep the solver's order.
  std::stable_sort(order.begin(), order.end(), [&](Eigen::Index a, Eigen::Index b) { return values[a] > values[b]; });
  const Eigen::Index keep = num_components <= 0 || num_components > c - 1 ? c - 1 : std::min<Eigen::Index>(num_components, d);
  Dense w(keep, d);  // one discriminant per row while the signs are fixed
  Dense lambda(1, keep);
  for (Eigen::Index k = 0; k < keep; ++k) {
    w.row(k) = vectors.col(order[static_cast<size_t>(k)]).transpose();
    // Dropping the imaginary part can shorten a vector, so its length is made 1 again; a zero
    // vector is left as it is rather than divided by 0.
    const double norm = w.row(k).norm();
    if (norm > 0) w.row(k) /= norm;
    lambda(0, k) = values[order[static_cast<size_t>(k)]];
  }
  // An eigenvector is determined only up to its sign. The signs are settled while each
  // discriminant is still a row, before the transpose.
  detail::fix_row_signs(w);
  // Stored with one discriminant per column, the layout that subspace_project and
  // subspace_reconstruct expect of W; the eigenvalues form a single row in the same order.
  eigenvectors_mat = to_mat(w.transpose());
  eigenvalues_mat = to_mat(lambda);
}

// Accepts a vector of matrices, one per sample, or a single matrix with one sample per row.
void LDA::compute(InputArrayOfArrays src, InputArray labels) {
  std::vector<Mat> samples;
  if (src.kind() == _InputArray::kStdVectorMat) {
    src.get_mat_vector(samples);
  } else {
    const Mat data = src.get_mat();
    // A matrix of more than two dimensions has rows = -1; the clamp keeps that from becoming a
    // huge reservation, and compute then reports that there are no samples.
    samples.reserve(static_cast<size_t>(std::max(data.rows, 0)));
    for (int r = 0; r < data.rows; ++r) samples.push_back(data.row(r));
  }
  compute(samples, labels.get_mat());
}

Mat LDA::project(InputArray src) { return project(src.get_mat()); }
Mat LDA::reconstruct(InputArray src) { return reconstruct(src.get_mat()); }
Mat LDA::subspace_project(InputArray W, InputArray mean, InputArray src) {
  return subspace_project(W.get_mat(), mean.get_mat(), src.get_mat());
}
Mat LDA::subspace_reconstruct(InputArray W, InputArray mean, InputArray src) {
  return subspace_reconstruct(W.get_mat(), mean.get_mat(), src.get_mat());
}

// Passes no mean although compute centred the data, so projections are offset by the projected
// mean.
Mat LDA::project(const Mat& src) { return subspace_project(eigenvectors_mat, Mat(), src); }
Mat LDA::reconstruct(const Mat& src) { return subspace_reconstruct(eigenvectors_mat, Mat(), src); }

Mat LDA::subspace_project(const Mat& W, const Mat& mean, const Mat& src) {
  const char* func = "ovix::LDA::subspace_project";
  const Dense w = detail::to_dense(W, func);
  if (w.size() == 0) detail::throw_arguments_error("the analysis holds no eigenvectors", func);
  // For W of 4 x 2, ten samples of 4 values give a 10 x 2 result, one row of coordinates per
  // sample.
  Dense x = rows_of(src, w.rows(), func);
  x.rowwise() -= mean_row(mean, w.rows(), func);
  return to_mat(x * w);
}

Mat LDA::subspace_reconstruct(const Mat& W, const Mat& mean, const Mat& src) {
  const char* func = "ovix::LDA::subspace_reconstruct";
  const Dense w = detail::to_dense(W, func);
  if (w.size() == 0) detail::throw_arguments_error("the analysis holds no eigenvectors", func);
  // Here the input holds coordinates, so its width must match the columns of W, while the mean has
  // the length of its rows.
  Dense y = rows_of(src, w.cols(), func);
  // W^T undoes W only as far as the columns of W are orthonormal. The mean is added after the
  // product, mirroring its subtraction in subspace_project.
  Dense x = y * w.transpose();
  x.rowwise() += mean_row(mean, w.rows(), func);
  return to_mat(x);
}

}  // namespace ovix
