// K-means clustering by Lloyd's algorithm.  Samples are assigned to their nearest centre on the
// thread pool (each sample independently); the sums that move the centres and the compactness
// are formed in a fixed order, so results never depend on the number of threads.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

#include "detail/dense.h"
#include "detail/errors.h"
#include "ovix/core/algebra.h"
#include "ovix/core/interrupt.h"
#include "ovix/core/random.h"

namespace ovix {
namespace {

using detail::Dense;

// Samples per parallel task. Chunk bounds depend only on the sample count, so each partial sum in
// assign adds the same terms in the same order on any number of threads; 10000 samples give chunks
// of 4096, 4096 and 1808. Another value regroups the sums and can change the last bits of the
// compactness.
constexpr int kChunk = 4096;

template <class F>
class ChunkBody : public ParallelLoopBody {
 public:
  // Keeps a reference, not a copy, so the callable must outlive the body.
  explicit ChunkBody(const F& f) : f_(f) {}
  bool operator()(const Range& r) const override {
    for (int c = r.start; c < r.end; ++c) f_(c);
    return true;
  }

 private:
  const F& f_;
};

// Hands f a chunk index, not a sample index: f works out its own sample range. Calls may run at
// the same time, so f may write only to places that belong to its chunk.
template <class F>
void for_chunks(int n, const F& f) {
  const int chunks = (n + kChunk - 1) / kChunk;
  ChunkBody<F> body(f);
  parallel_for_(Range(0, chunks), body, chunks);
}

struct Problem {
  // assign reaches sample i through a raw pointer at i * d, so the rows must lie packed one after
  // the other.
  Dense x;  // N x d samples
  int n, d, k;
};

// Nearest centre of every sample; answers the compactness, summed chunk by chunk in order.
double assign(const Problem& p, const Dense& centers, std::vector<int>& labels, std::vector<double>& dist) {
  const int chunks = (p.n + kChunk - 1) / kChunk;
  // One slot per chunk keeps the tasks from sharing a running total, which would need a lock and
  // would add in an unpredictable order.
  std::vector<double> partial(static_cast<size_t>(chunks), 0.0);
  for_chunks(p.n, [&](int c) {
    const int begin = c * kChunk, end = std::min(p.n, begin + kChunk);
    double sum = 0;
    for (int i = begin; i < end; ++i) {
      const double* xi = p.x.data() + static_cast<Eigen::Index>(i) * p.d;
      int best = 0;
      // The strict comparison below gives a tie to the lower centre index. A sample whose
      // distances are all NaN keeps label 0 and an infinite distance.
      double best_d = std::numeric_limits<double>::infinity();
      for (int j = 0; j < p.k; ++j) {
        const double* cj = centers.data() + static_cast<Eigen::Index>(j) * p.d;
        double s = 0;
        for (int t = 0; t < p.d; ++t) {
          const double diff = xi[t] - cj[t];
          s += diff * diff;
        }
        if (s < best_d) {
          best_d = s;
          best = j;
        }
      }
      labels[static_cast<size_t>(i)] = best;
      dist[static_cast<size_t>(i)] = best_d;
      sum += best_d;
    }
    partial[static_cast<size_t>(c)] = sum;
  });
  // Added in chunk order after the loop has finished, because floating-point addition gives
  // different roundings in different orders.
  double total = 0;
  for (double s : partial) total += s;
  return total;
}

// Means of the clusters; an empty cluster takes the sample farthest from its own centre.
Dense means(const Problem& p, std::vector<int>& labels, std::vector<double>& dist) {
  Dense c = Dense::Zero(p.k, p.d);
  std::vector<int> counts(static_cast<size_t>(p.k), 0);
  for (int i = 0; i < p.n; ++i) {
    c.row(labels[static_cast<size_t>(i)]) += p.x.row(i);
    ++counts[static_cast<size_t>(labels[static_cast<size_t>(i)])];
  }
  for (int j = 0; j < p.k; ++j) {
    // Empty clusters are filled while the rows of c are still sums, so a sample can leave its old
    // cluster by plain subtraction; the division comes last.
    if (counts[static_cast<size_t>(j)] != 0) continue;
    int far = -1;
    // Only clusters with more than one sample may give one up, so filling one cluster never
    // empties another. With counts {3, 0, 1} and distances 1, 4, 2 in cluster 0, the sample at
    // distance 4 moves and the counts become {2, 1, 1}. Equal distances favour the lowest index.
    for (int i = 0; i < p.n; ++i)
      if (counts[static_cast<size_t>(labels[static_cast<size_t>(i)])] > 1 &&
          (far < 0 || dist[static_cast<size_t>(i)] > dist[static_cast<size_t>(far)]))
        far = i;
    if (far < 0) continue;
    const int from = labels[static_cast<size_t>(far)];
    c.row(from) -= p.x.row(far);
    --counts[static_cast<size_t>(from)];
    c.row(j) = p.x.row(far);
    counts[static_cast<size_t>(j)] = 1;
    labels[static_cast<size_t>(far)] = j;
    dist[static_cast<size_t>(far)] = 0;
  }
  for (int j = 0; j < p.k; ++j)
    if (counts[static_cast<size_t>(j)] > 0) c.row(j) /= counts[static_cast<size_t>(j)];
  return c;
}

// K distinct samples, uniformly.
Dense random_centers(const Problem& p, RNG& rng) {
  std::vector<int> picked;
  // A repeated index is drawn again, so the loop can end only because cluster has already refused
  // K > n. Distinct means distinct rows by index: two samples with equal values can both be
  // picked.
  while (static_cast<int>(picked.size()) < p.k) {
    const int i = static_cast<int>(rng(static_cast<unsigned>(p.n)));
    if (std::find(picked.begin(), picked.end(), i) == picked.end()) picked.push_back(i);
  }
  Dense c(p.k, p.d);
  for (int j = 0; j < p.k; ++j) c.row(j) = p.x.row(picked[static_cast<size_t>(j)]);
  return c;
}

// k-means++: each next centre is a sample drawn with probability proportional to its squared
// distance to the nearest centre so far.
Dense pp_centers(const Problem& p, RNG& rng) {
  Dense c(p.k, p.d);
  c.row(0) = p.x.row(static_cast<int>(rng(static_cast<unsigned>(p.n))));
  std::vector<double> d2(static_cast<size_t>(p.n));
  for (int i = 0; i < p.n; ++i) d2[static_cast<size_t>(i)] = (p.x.row(i) - c.row(0)).squaredNorm();
  for (int j = 1; j < p.k; ++j) {
    double sum = 0;
    for (double v : d2) sum += v;
    // The last sample stands if the running sum never exceeds r.
    int pick = p.n - 1;
    if (sum > 0) {
      // With squared distances {0, 1, 3} the sum is 4; a draw of 0.5 gives r = 2, the running sum
      // goes 0, 1, 4, and sample 2 is picked. The strict test means that a sample at distance 0 is
      // not picked even when r is 0.
      const double r = rng.uniform(0.0, 1.0) * sum;
      double acc = 0;
      for (int i = 0; i < p.n; ++i) {
        acc += d2[static_cast<size_t>(i)];
        if (acc > r) {
          pick = i;
          break;
        }
      }
    } else {
      // Every sample already coincides with a centre, so no weights are left to draw by; the pick
      // is uniform and may repeat a centre.
      pick = static_cast<int>(rng(static_cast<unsigned>(p.n)));
    }
    c.row(j) = p.x.row(pick);
    // d2 already holds the minimum over the earlier centres, so only the new one needs comparing.
    for (int i = 0; i < p.n; ++i)
      d2[static_cast<size_t>(i)] = std::min(d2[static_cast<size_t>(i)], (p.x.row(i) - c.row(j)).squaredNorm());
  }
  return c;
}

// Each attempt picks starting centres, alternates assign and means until the centres settle, and
// competes on compactness. The outputs are written only after the last attempt, so an error or
// interruption during the attempts leaves the caller's labels and centres as they were.
double cluster(const Mat& data, int K, Mat& best_labels, const TermCriteria& criteria, int attempts, int flags, Mat* centers) {
  const char* func = "ovix::kmeans";
  if (data.empty()) detail::throw_arguments_error("there are no samples", func);
  Problem p;
  p.x = detail::to_dense(data, func);
  // A 1 x 5 row of 2-channel points becomes 5 samples of dimension 2. The mapped values are copied
  // into a new matrix before p.x is replaced, and n and d are read only afterwards.
  if (data.rows == 1 && data.cols > 1 && data.channels() > 1) {
    // One row of multi-channel points.
    p.x = Dense(Eigen::Map<const Dense>(p.x.data(), data.cols, data.channels()));
  }
  p.n = static_cast<int>(p.x.rows());
  p.d = static_cast<int>(p.x.cols());
  p.k = K;
  if (K < 1 || K > p.n) detail::throw_arguments_error("K must lie between 1 and the number of samples", func);
  if (attempts < 1) detail::throw_arguments_error("attempts must be at least 1", func);
  // A negative epsilon counts as 0, which stops the iteration only once no centre moves at all.
  // Without the kEps bit a small default applies, and without kCount the limit is 100 rounds.
  const double eps = (criteria.type & TermCriteria::kEps) ? std::max(criteria.epsilon, 0.0) : FLT_EPSILON;
  const int max_iter = (criteria.type & TermCriteria::kCount) ? std::max(criteria.max_count, 1) : 100;

  std::vector<int> labels(static_cast<size_t>(p.n)), best(static_cast<size_t>(p.n));
  std::vector<double> dist(static_cast<size_t>(p.n));
  bool initial = (flags & kKmeansUseInitialLabels) != 0;
  if (initial) {
    if (static_cast<int>(best_labels.total()) != p.n || best_labels.channels() != 1 || best_labels.depth() != OV_32S)
      detail::throw_arguments_error("the initial labels must be one 32S value per sample", func);
    const Dense l = detail::to_dense(best_labels, func);
    for (int i = 0; i < p.n; ++i) {
      // The flat index reads the labels alike from a row or a column. The range check matters
      // because means uses each label as a row number.
      const double v = l.data()[i];
      if (!(v >= 0 && v < K)) detail::throw_arguments_error("an initial label lies outside 0 .. K - 1", func);
      labels[static_cast<size_t>(i)] = static_cast<int>(v);
    }
  }
  RNG& rng = the_rng();
  double best_compactness = std::numeric_limits<double>::infinity();
  Dense best_centers;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    Dense c;
    if (initial && attempt == 0) {
      // means reads dist to fill empty clusters, and no assignment has run yet; with all distances
      // equal it takes the first sample of a cluster that can spare one. Later attempts ignore the
      // given labels and draw their own centres.
      std::fill(dist.begin(), dist.end(), 0.0);
      c = means(p, labels, dist);
    } else {
      c = (flags & kKmeansPPCenters) ? pp_centers(p, rng) : random_centers(p, rng);
    }
    for (int it = 0; it < max_iter; ++it) {
      // Polled once per round on the calling thread, outside the parallel loop, so the exception
      // never has to cross a worker.
      detail::poll_interrupt();
      assign(p, c, labels, dist);
      const Dense moved = means(p, labels, dist);
      // The largest squared move of any centre, hence the comparison with eps squared.
      const double shift = (moved - c).rowwise().squaredNorm().maxCoeff();
      c = moved;
      if (shift <= eps * eps) break;
    }
    // The centres moved after the last assignment, and means may have relabelled samples, so
    // labels and compactness are worked out again for the centres that are returned.
    const double compactness = assign(p, c, labels, dist);
    if (attempt == 0 || compactness < best_compactness) {  // a NaN compactness is still the answer
      best_compactness = compactness;
      best = labels;
      best_centers = c;
    }
    if (best_compactness == 0) break;  // no further attempt can do better
  }
  // The labels come back as an n x 1 column even if they were given as a row. Writing through
  // ptr(i) respects a row step, since create keeps a matrix that already fits.
  best_labels.create(p.n, 1, OV_32SC1);
  for (int i = 0; i < p.n; ++i) *reinterpret_cast<int*>(best_labels.ptr(i)) = best[static_cast<size_t>(i)];
  if (centers) detail::from_dense(best_centers, *centers, OV_32F);
  return best_compactness;
}

}  // namespace

double kmeans(InputArray data, int K, InputOutputArray best_labels, TermCriteria criteria, int attempts, int flags,
              OutputArray centers) {
  // An absent output goes to the overload without centres, so assign is never called on it.
  if (centers.kind() == _InputArray::kNone) return kmeans(data, K, best_labels, criteria, attempts, flags);
  Mat result;
  const double compactness = cluster(data.get_mat(), K, best_labels.get_mat_ref(), criteria, attempts, flags, &result);
  centers.assign(result);
  return compactness;
}

double kmeans(InputArray data, int K, InputOutputArray best_labels, TermCriteria criteria, int attempts, int flags) {
  return cluster(data.get_mat(), K, best_labels.get_mat_ref(), criteria, attempts, flags, nullptr);
}

}  // namespace ovix
