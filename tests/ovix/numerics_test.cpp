// The numerics on image matrices where the C++ side matters: results independent of the thread
// count, sharing of the holders' matrices, the half conversion against the depth table's, and
// values the Python face does not show.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "core/detail/half.h"
#include "ovix/core.h"

namespace ovix {
namespace {

// Each call owns a generator built from `seed`, so the same arguments give the same matrix in both
// runs of a comparison, and the thread's default generator is not advanced.
Mat random_matrix(int rows, int cols, int type, uint64_t seed) {
  Mat m(rows, cols, type);
  RNG rng(seed);
  rng.fill(m, RNG::kNormal, Mat(1, 1, OV_64FC1, Scalar(0, 0)), Mat(1, 1, OV_64FC1, Scalar(1, 0)));
  return m;
}

// Rows are compared one at a time because a matrix may have gaps between rows, whose bytes mean
// nothing. Comparing bytes is stricter than comparing numbers: 0.0 and -0.0 differ, while a NaN
// equals an identical NaN.
bool same_bytes(const Mat& a, const Mat& b) {
  if (a.rows != b.rows || a.cols != b.cols || a.type() != b.type()) return false;
  for (int r = 0; r < a.rows; ++r)
    if (std::memcmp(a.ptr(r), b.ptr(r), a.cols * a.elem_size()) != 0) return false;
  return true;
}

class ThreadCount : public ::testing::Test {
 protected:
  // The pool size is global to the process, so it is put back even when a test ends early on a
  // failure; otherwise later tests would run with the last size set.
  void TearDown() override { set_num_threads(-1); }
};

TEST_F(ThreadCount, ResultsAreBitIdenticalForAnyPoolSize) {
  const Mat a = random_matrix(300, 200, OV_64FC1, 1), b = random_matrix(200, 250, OV_64FC1, 2);
  const Mat samples = random_matrix(20000, 2, OV_32FC1, 3);
  struct Run {
    Mat product, covar, eigenvectors, labels, centers, singular_values, vt;
    double compactness;
  };
  // Everything is computed under one thread count and returned by value, so the two runs share
  // only the inputs `a`, `b` and `samples`.
  auto run = [&](int threads) {
    set_num_threads(threads);
    Run r;
    gemm(a, b, 1.0, Mat(), 0.0, r.product);
    Mat mean;
    calc_covar_matrix(a, r.covar, mean, kCovarNormal | kCovarRows);
    r.eigenvectors = PCA(a, Mat(), PCA::kDataAsRow, 5).eigenvectors;
    Mat u;
    SVD::compute(a, r.singular_values, u, r.vt);
    // Both runs must enter kmeans with this thread's default generator in the same state. Without
    // the reseeding, a difference in labels or centers could come from the random draws and not
    // from the thread count.
    set_rng_seed(9);
    r.compactness = kmeans(samples, 6, r.labels, TermCriteria(TermCriteria::kCount, 20, 0), 2, kKmeansPPCenters, r.centers);
    return r;
  };
  const Run one = run(1), many = run(8);
  EXPECT_TRUE(same_bytes(one.product, many.product));
  EXPECT_TRUE(same_bytes(one.covar, many.covar));
  EXPECT_TRUE(same_bytes(one.eigenvectors, many.eigenvectors));
  EXPECT_TRUE(same_bytes(one.singular_values, many.singular_values));
  EXPECT_TRUE(same_bytes(one.vt, many.vt));
  EXPECT_TRUE(same_bytes(one.labels, many.labels));
  EXPECT_TRUE(same_bytes(one.centers, many.centers));
  EXPECT_EQ(one.compactness, many.compactness);
}

TEST(Holders, CopiesAndAssignmentsShareTheMatrices) {
  const Mat src = random_matrix(4, 3, OV_64FC1, 4);
  const SVD svd(src);
  SVD copy(svd), assigned;
  assigned = svd;
  // Equal `data` pointers prove sharing; equal contents alone would also hold for a deep copy. The
  // copy constructor and the assignment are separate paths, so both are tried.
  for (const SVD* s : {&copy, &assigned}) {
    EXPECT_EQ(s->u.data, svd.u.data);
    EXPECT_EQ(s->w.data, svd.w.data);
    EXPECT_EQ(s->vt.data, svd.vt.data);
  }
  const PCA pca(src, Mat(), PCA::kDataAsRow);
  PCA pc;
  pc = pca;
  EXPECT_EQ(pc.eigenvectors.data, pca.eigenvectors.data);
  EXPECT_EQ(pc.mean.data, pca.mean.data);
  const LDA lda;
  EXPECT_EQ(lda.num_components, 0);
  EXPECT_TRUE(lda.eigenvalues().empty() && lda.eigenvectors().empty());
}

TEST(SolveZ, TakesTheShapeAndTypeOfVt) {
  // Size takes width first, so the three sources are 2x3, 3x3 and 3x2 in rows by columns: wide,
  // square and tall.
  for (const Size& s : {Size(3, 2), Size(3, 3), Size(2, 3)}) {
    const Mat src = random_matrix(s.height, s.width, OV_32FC1, 5);
    // The destination starts with a wrong shape and type, so the checks pass only if solve_z
    // replaces both. For the 2x3 source the result is 3x1: one entry per source column.
    Mat dst(5, 5, OV_8UC3);
    SVD::solve_z(src, dst);
    EXPECT_EQ(dst.rows, s.width);
    EXPECT_EQ(dst.cols, 1);
    EXPECT_EQ(dst.type(), OV_32FC1);
  }
}

TEST(Trace, SumsTheDiagonalPerChannel) {
  // The matrix is not square, so the diagonal has min(3, 4) = 3 elements: 3 * 2 = 6 and 3 * -3 =
  // -9. The channels the matrix lacks stay 0.
  Mat m(3, 4, OV_16SC2, Scalar(2, -3));
  const Scalar t = trace(m);
  EXPECT_EQ(t[0], 6);
  EXPECT_EQ(t[1], -9);
  EXPECT_EQ(t[2], 0);
}

TEST(SetIdentity, WritesHalfFloatsThroughTheDepthTable) {
  Mat m(2, 2, OV_16FC1);
  set_identity(m, Scalar(0.5, 0));
  const uint16_t* row0 = reinterpret_cast<const uint16_t*>(m.ptr(0));
  // 0.5 is 2^-1. A half float stores the exponent with a bias of 15, so the bits are 14 << 10 =
  // 0x3800 with an empty mantissa.
  EXPECT_EQ(row0[0], 0x3800);
  EXPECT_EQ(row0[1], 0);
}

TEST(Float16, AgreesWithTheDepthTablesConversionOutsideNaN) {
  // The counter has 64 bits because a 32-bit one would wrap before passing 0xffffffff and the loop
  // would not end. The odd step gives about a million patterns of both signs, with the low
  // mantissa bits varying too.
  for (uint64_t bits = 0; bits <= 0xffffffffu; bits += 4093) {
    const uint32_t b = static_cast<uint32_t>(bits);
    float f;
    std::memcpy(&f, &b, sizeof f);
    if (std::isnan(f)) continue;
    ASSERT_EQ(float16_t(f).bits(), detail::float_to_half(f)) << std::hex << b;
  }
}

TEST(Norms, AddStrictlyInOrder) {
  std::vector<float> a(1000), b(1000, 0.0f);
  // Float addition is not associative, so the exact comparisons below hold only if the functions
  // accumulate in float from the first element to the last, as the loop here does. Summing in
  // separate lanes and joining them could round differently.
  for (int i = 0; i < 1000; ++i) a[i] = 1.0f + i * 1e-3f;
  float l1 = 0, l2 = 0;
  for (int i = 0; i < 1000; ++i) {
    l1 += std::fabs(a[i] - b[i]);
    l2 += (a[i] - b[i]) * (a[i] - b[i]);
  }
  EXPECT_EQ(norm_l1(a.data(), b.data(), 1000), l1);
  EXPECT_EQ(norm_l2_sqr(a.data(), b.data(), 1000), l2);
}

TEST(Kmeans, TakesARowOfTwoChannelPoints) {
  // One row of six two-channel elements has to be read as six points in the plane, not as one
  // sample of twelve values; hence six labels and centers with two columns.
  Mat points(1, 6, OV_32FC2);
  float* p = reinterpret_cast<float*>(points.ptr(0));
  const float xy[] = {0, 0, 0.1f, 0, 0, 0.1f, 5, 5, 5.1f, 5, 5, 5.1f};
  std::copy(xy, xy + 12, p);
  Mat labels, centers;
  set_rng_seed(3);
  const double c = kmeans(points, 2, labels, TermCriteria(TermCriteria::kCount, 10, 0), 3, kKmeansPPCenters, centers);
  EXPECT_EQ(labels.rows, 6);
  EXPECT_EQ(centers.rows, 2);
  EXPECT_EQ(centers.cols, 2);
  // In each group, one coordinate has the values 0, 0, 0.1 up to a shift, whose squared deviations
  // from the mean sum to 0.1 * 0.1 * 2 / 3. Two groups with two coordinates each make four such
  // terms, about 0.0267.
  EXPECT_NEAR(c, 4 * (0.1 * 0.1 * 2 / 3 + 0.0), 1e-5);
  const int* l = reinterpret_cast<const int*>(labels.data);
  // Only the grouping is checked, since which cluster gets number 0 depends on the random start.
  EXPECT_EQ(l[0], l[1]);
  EXPECT_EQ(l[0], l[2]);
  EXPECT_EQ(l[3], l[4]);
  EXPECT_NE(l[0], l[3]);
}

TEST(Rng, EachThreadHasItsOwnDefaultGenerator) {
  set_rng_seed(1234);
  uint64_t seen_in_thread = 0;
  std::thread worker([&] { seen_in_thread = the_rng().state; });
  // The join must come before the read of `seen_in_thread`: it makes the worker's write visible
  // here. The worker sees the initial state although this thread was seeded first, and this thread
  // keeps its 1234.
  worker.join();
  EXPECT_EQ(seen_in_thread, 4294967295u);
  EXPECT_EQ(the_rng().state, 1234u);
}

}  // namespace
}  // namespace ovix
