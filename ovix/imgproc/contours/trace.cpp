// Contours of binary and label images: border following with the nesting of the borders, and the
// chain approximations.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "core/detail/errors.h"
#include "engine/runs/trace.h"
#include "meridex/geometry/point.h"
#include "ovix/imgproc/contours.h"

namespace ovix {
namespace detail {
namespace {

// Directions counter-clockwise on the screen, starting east.
constexpr int kDx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
// Steps are numbered modulo 8, so adding 4 reverses one: direction 1 is (1, -1) and direction 5 is
// (-1, 1). The border follower relies on this.
constexpr int kDy[8] = {0, -1, -1, -1, 0, 1, 1, 1};

// Expects two points that are 8-neighbours.
int direction_of(const Point& from, const Point& to) {
  const int dx = to.x - from.x;
  const int dy = to.y - from.y;
  for (int d = 0; d < 8; ++d)
    if (kDx[d] == dx && kDy[d] == dy) return d;
  return 0;  // not reached for a traced chain
}

// The points where the chain changes direction (a closed chain: the last point links to the first).
std::vector<Point> simple_chain(const std::vector<Point>& chain) {
  const size_t n = chain.size();
  if (n < 3) return chain;
  std::vector<Point> out;
  // Starts with the closing step from the last point to the first, so chain[0] is judged by the
  // same rule as the rest.
  int in = direction_of(chain[n - 1], chain[0]);
  for (size_t k = 0; k < n; ++k) {
    const int outd = direction_of(chain[k], chain[k + 1 == n ? 0 : k + 1]);
    if (outd != in) out.push_back(chain[k]);
    in = outd;
  }
  if (out.empty()) out.push_back(chain[0]);
  return out;
}

// Dominant points of Teh and Chin on a closed chain.
std::vector<Point> teh_chin_chain(const std::vector<Point>& chain, bool kcos) {
  // Keeps points that turn and are at least as significant as their candidate neighbours within
  // half their region of support. Significance is the turn size, or with kcos the sharpness of the
  // angle between the support arms.
  const int n = static_cast<int>(chain.size());
  if (n < 4) return simple_chain(chain);
  // Adding n before the second remainder handles negative k: with n = 10, k = -1 gives index 9.
  auto at = [&](int k) -> const Point& { return chain[static_cast<size_t>(((k % n) + n) % n)]; };
  std::vector<int> turn(static_cast<size_t>(n));
  std::vector<char> candidate(static_cast<size_t>(n), 0);
  int in = direction_of(at(n - 1), at(0));
  for (int k = 0; k < n; ++k) {
    const int outd = direction_of(at(k), at(k + 1));
    // The signed turn in steps of 45 degrees, from -3 to 4. From direction 7 to 0 the difference
    // wraps to 1, and from 0 to 7 it is 7, which becomes -1.
    int t = (outd - in + 8) & 7;
    if (t > 4) t -= 8;
    turn[static_cast<size_t>(k)] = t;
    candidate[static_cast<size_t>(k)] = t != 0;
    in = outd;
  }
  // Region of support: grow k while the chord lengthens and the point's relative distance from the
  // chord keeps growing (in the direction of its sign).
  std::vector<int> support(static_cast<size_t>(n), 0);
  std::vector<double> sig(static_cast<size_t>(n), 0.0);
  // Keeps the two arms from meeting on the closed chain: with n = 10 the limit is 4, and i - 4 and
  // i + 4 are still different points.
  const int kmax = (n - 1) / 2;
  for (int i = 0; i < n; ++i) {
    if (!candidate[static_cast<size_t>(i)]) continue;
    const Point& p = at(i);
    auto chord = [&](int k, double& len, double& dist) {
      const Point& a = at(i - k);
      const Point& b = at(i + k);
      const double cx = b.x - a.x, cy = b.y - a.y;
      len = std::sqrt(cx * cx + cy * cy);
      // Signed distance of p from the chord, from the cross product; the sign tells the side.
      // Coinciding chord ends give 0 instead of a division by zero.
      dist = len > 0 ? ((p.x - a.x) * cy - (p.y - a.y) * cx) / len : 0.0;
    };
    int k = 1;
    double l0, d0;
    chord(1, l0, d0);
    while (k < kmax) {
      double l1, d1;
      chord(k + 1, l1, d1);
      if (l0 >= l1) break;
      // The ratios cannot divide by zero: a non-zero d0 implies l0 > 0, and l1 is larger than l0
      // once the previous test has passed.
      if (d0 > 0 && d0 / l0 >= d1 / l1) break;
      if (d0 < 0 && d0 / l0 <= d1 / l1) break;
      ++k;
      l0 = l1;
      d0 = d1;
    }
    support[static_cast<size_t>(i)] = k;
    if (kcos) {
      const double ax = at(i - k).x - p.x, ay = at(i - k).y - p.y;
      const double bx = at(i + k).x - p.x, by = at(i + k).y - p.y;
      const double la = std::sqrt(ax * ax + ay * ay), lb = std::sqrt(bx * bx + by * by);
      // The cosine of the angle between the arms, shifted by 1: a straight line gives 0, a right
      // angle 1 and a spike folding back 2. Larger means sharper, the same ordering as the turn
      // size in the other branch.
      sig[static_cast<size_t>(i)] = la > 0 && lb > 0 ? (ax * bx + ay * by) / (la * lb) + 1.0 : 0.0;
    } else {
      sig[static_cast<size_t>(i)] = std::abs(turn[static_cast<size_t>(i)]);
    }
  }
  // Non-maximum suppression over half the region of support.
  std::vector<char> keep(static_cast<size_t>(n), 0);
  for (int i = 0; i < n; ++i) {
    if (!candidate[static_cast<size_t>(i)]) continue;
    // A support of 1 gives half = 0, so such a point is not suppressed here; pairs of these are
    // thinned in the next pass. A support of 5 compares two points on either side.
    const int half = support[static_cast<size_t>(i)] / 2;
    bool best = true;
    for (int j = 1; j <= half && best; ++j) {
      const size_t a = static_cast<size_t>(((i - j) % n + n) % n), b = static_cast<size_t>((i + j) % n);
      // The comparison is strict, so equally significant points survive together.
      if ((candidate[a] && sig[a] > sig[static_cast<size_t>(i)]) || (candidate[b] && sig[b] > sig[static_cast<size_t>(i)]))
        best = false;
    }
    keep[static_cast<size_t>(i)] = best;
  }
  // Of two neighbouring dominant points with a region of support of one, the less significant goes.
  for (int i = 0; i < n; ++i) {
    const size_t a = static_cast<size_t>(i), b = static_cast<size_t>((i + 1) % n);
    // keep is updated as the loop advances, so a point dropped in one pair no longer competes in
    // the next. On equal significance the later point goes: 1 against 1 drops b.
    if (a == b || !keep[a] || !keep[b] || support[a] != 1 || support[b] != 1) continue;
    if (sig[a] < sig[b])
      keep[a] = 0;
    else
      keep[b] = 0;
  }
  std::vector<Point> out;
  for (int i = 0; i < n; ++i)
    if (keep[static_cast<size_t>(i)]) out.push_back(at(i));
  // Fewer than two points would not describe the shape, so the plain corner chain is used instead.
  if (out.size() < 2) return simple_chain(chain);
  return out;
}

// Expects a closed chain of neighbouring pixels. The unapproximated mode hands the storage on
// without copying it.
std::vector<Point> approximate(std::vector<Point>&& chain, ContourApproximationModes method) {
  switch (method) {
    case kChainApproxNone:
      return std::move(chain);
    case kChainApproxSimple:
      return simple_chain(chain);
    case kChainApproxTC89L1:
      return teh_chin_chain(chain, false);
    case kChainApproxTC89Kcos:
      return teh_chin_chain(chain, true);
  }
  return std::move(chain);
}

// Stored at the index of its border number, so the numbers left in the label buffer look it up
// directly.
struct Border {
  bool hole;
  int parent;  // border number; 1 is the frame
};

}  // namespace

// Border following after Suzuki and Abe. f has width + 2 by height + 2 cells with a zero margin
// and 1 for object pixels, and it is overwritten with border numbers. A negative number marks a
// pixel whose right neighbour was seen to be zero. Results are appended to out, so repeated calls
// can collect into one set.
void trace_borders(int* f, int width, int height, RetrievalModes mode, ContourApproximationModes method,
                   Point offset, TracedContours& out) {
  const long stride = width + 2;
  long offs[8];
  // Neighbour steps as offsets into the flat buffer. The zero margin lets them be applied to any
  // image pixel without a bounds test.
  for (int d = 0; d < 8; ++d) offs[d] = kDy[d] * stride + kDx[d];
  std::vector<Border> borders;
  borders.push_back({true, 0});  // unused number 0
  // The frame counts as a hole border, so an outer border found directly inside it gets it as
  // parent through the general rule.
  borders.push_back({true, 0});  // the frame
  std::vector<std::vector<Point> > chains;
  std::vector<long> run;
  // The first real border gets number 2, because 1 in the buffer means an object pixel that no
  // border has marked yet.
  int nbd = 1;
  for (int i = 1; i <= height; ++i) {
    // Each row starts outside all objects, with the frame as the last border met.
    int lnbd = 1;
    int* row = f + i * stride;
    for (int j = 1; j <= width; ++j) {
      const int v = row[j];
      if (v == 0) continue;
      int start_dir = -1;
      bool hole = false;
      // A new outer border starts at an unmarked pixel with background on its left. A marked pixel
      // is excluded, as its outer border has been followed already.
      if (v == 1 && row[j - 1] == 0) {
        start_dir = 4;
      } else if (v >= 1 && row[j + 1] == 0) {
        // A new hole border starts where background follows on the right. Negative values do not
        // get here: their right side belongs to a border already followed.
        start_dir = 0;
        hole = true;
        // This pixel's own mark is the latest border met, but lnbd would not take it up until the
        // end of the iteration, too late for the parent choice.
        if (v > 1) lnbd = v;
      }
      if (start_dir >= 0) {
        ++nbd;
        const Border& last = borders[static_cast<size_t>(lnbd)];
        // Borders of the same kind are siblings and share a parent; otherwise the last border
        // encloses the new one. After outer border 2, a hole gets parent 2, while another outer
        // border gets the parent of 2.
        const int parent = hole == last.hole ? last.parent : lnbd;
        borders.push_back({hole, parent});
        // Follow the border.
        const long s = i * stride + j;
        run.clear();
        int d1 = -1;
        for (int k = 0; k < 8; ++k) {
          // Searches clockwise from the background neighbour that triggered the start. The first
          // object pixel found is where the walk will return from.
          const int d = (start_dir - k) & 7;
          if (f[s + offs[d]] != 0) {
            d1 = d;
            break;
          }
        }
        if (d1 < 0) {
          // An isolated pixel: a border of one point, marked negative because its right neighbour
          // is zero.
          f[s] = -nbd;
          run.push_back(s);
        } else {
          const long i1 = s + offs[d1];
          long i3 = s;
          int dprev = d1;
          for (;;) {
            run.push_back(i3);
            bool east_zero = false;
            int e = dprev;
            // Searches counter-clockwise, beginning just after the pixel the walk came from. The
            // eighth try is that pixel itself, which is non-zero, so the search finds a successor
            // even at the tip of a one-pixel line.
            for (int k = 1; k <= 8; ++k) {
              e = (dprev + k) & 7;
              if (f[i3 + offs[e]] != 0) break;
              if (e == 0) east_zero = true;
            }
            const long i4 = i3 + offs[e];
            // The negative mark is set even over an earlier number, so the row scan does not start
            // this border again. The positive mark goes to unmarked pixels alone and leaves
            // earlier numbers in place.
            if (east_zero)
              f[i3] = -nbd;
            else if (f[i3] == 1)
              f[i3] = nbd;
            // Being back at the start is not enough, since a thin shape can pass through s several
            // times. The walk is complete when it enters s from i1, the pixel found by the first
            // search.
            if (i4 == s && i3 == i1) break;
            // The direction from the new pixel back to the one just left, where the next search
            // begins.
            dprev = (e + 4) & 7;
            i3 = i4;
          }
        }
        std::vector<Point> chain(run.size());
        for (size_t k = 0; k < run.size(); ++k)
          chain[k] = Point(static_cast<int>(run[k] % stride) - 1, static_cast<int>(run[k] / stride) - 1);
        // The follower walks outer borders counter-clockwise on the screen; handed out from the same
        // first point the other way round, outer borders are rings of the geometry library's
        // direction (positive area) and hole borders run against them.
        if (chain.size() > 2) std::reverse(chain.begin() + 1, chain.end());
        chains.push_back(std::move(chain));
      }
      // Read again, because following a border may have changed this cell since v was taken.
      const int w = row[j];
      if (w != 1) lnbd = std::abs(w);
    }
  }

  // Which borders are reported, and under which parent (contour indices; -1: none).
  const int count = static_cast<int>(chains.size());
  // Indices are given out in a pass of their own before anything is written, so the hierarchy can
  // be sized once and references into it stay valid.
  std::vector<int> index(static_cast<size_t>(count), -1);
  std::vector<int> parent(static_cast<size_t>(count), -1);
  int kept = 0;
  for (int c = 0; c < count; ++c) {
    // Border numbers start at 2, after the two placeholders, so chain c belongs to border c + 2.
    const Border& b = borders[static_cast<size_t>(c) + 2];
    switch (mode) {
      case kRetrievalExternal:
        // The continue goes on with the enclosing loop, so a skipped border keeps index -1. Outer
        // borders nested in a hole are skipped too, as their parent is not the frame.
        if (b.hole || b.parent != 1) continue;
        break;
      case kRetrievalList:
        break;
      case kRetrievalTree:
        // Turns a border number into a chain index; the frame, number 1, becomes -1, which means
        // no parent.
        parent[static_cast<size_t>(c)] = b.parent - 2;
        break;
      default:  // two levels
        // Holes hang under their outer border, while outer borders stay at the top level however
        // deeply they are nested.
        if (b.hole) parent[static_cast<size_t>(c)] = b.parent - 2;
        break;
    }
    index[static_cast<size_t>(c)] = kept++;
  }
  // Contours from earlier calls stay in front, and the links written below are shifted by this
  // amount.
  const int base = static_cast<int>(out.contours.size());
  out.hierarchy.resize(out.hierarchy.size() + static_cast<size_t>(kept), Vec4i(-1, -1, -1, -1));
  // Siblings in the order found: remember the last child of every parent (and of the top level).
  std::vector<int> last_child(static_cast<size_t>(count) + 1, -1);
  // Top-level siblings continue after those already in out.
  int top_last = -1;
  // Finds the last top-level contour of earlier calls, so the sibling chain runs on across calls,
  // as trace_labels needs for its successive regions.
  for (int k = base - 1; k >= 0; --k) {
    if (out.hierarchy[static_cast<size_t>(k)][3] < 0) {
      top_last = k;
      break;
    }
  }
  for (int c = 0; c < count; ++c) {
    if (index[static_cast<size_t>(c)] < 0) continue;
    const int me = base + index[static_cast<size_t>(c)];
    for (Point& p : chains[static_cast<size_t>(c)]) {
      p.x += offset.x;
      p.y += offset.y;
    }
    out.contours.push_back(approximate(std::move(chains[static_cast<size_t>(c)]), method));
    const int pc = parent[static_cast<size_t>(c)];
    // The four links are, in order, next sibling, previous sibling, first child and parent; -1
    // means none.
    Vec4i& h = out.hierarchy[static_cast<size_t>(me)];
    int* last = nullptr;
    if (pc >= 0) {
      // The parent has a valid index, since the modes that set parents do not skip borders.
      const int pme = base + index[static_cast<size_t>(pc)];
      h[3] = pme;
      // Set by the first child found; later children are reached through the sibling links.
      if (out.hierarchy[static_cast<size_t>(pme)][2] < 0) out.hierarchy[static_cast<size_t>(pme)][2] = me;
      last = &last_child[static_cast<size_t>(pc)];
    } else {
      last = &top_last;
    }
    if (*last >= 0) {
      out.hierarchy[static_cast<size_t>(*last)][0] = me;
      h[1] = *last;
    }
    *last = me;
  }
}

namespace {

const char* const kFunc = "ovix::find_contours";

void check_modes(RetrievalModes mode, ContourApproximationModes method) {
  if (mode < kRetrievalExternal || mode > kRetrievalFloodfill) throw_arguments_error("unknown retrieval mode", kFunc);
  if (method < kChainApproxNone || method > kChainApproxTC89Kcos)
    throw_arguments_error("unknown approximation method", kFunc);
}

// The padded 0/1 buffer of an 8-bit image.
std::vector<int> binary_buffer(const Mat& image) {
  const int w = image.cols, h = image.rows;
  // The extra cell on each side stays 0 and forms the margin trace_borders reads beyond the image.
  std::vector<int> f(static_cast<size_t>(w + 2) * static_cast<size_t>(h + 2), 0);
  for (int y = 0; y < h; ++y) {
    const unsigned char* s = image.ptr(y);
    int* d = f.data() + static_cast<size_t>(y + 1) * static_cast<size_t>(w + 2) + 1;
    // Any non-zero byte becomes 1, because larger values would be taken for border numbers.
    for (int x = 0; x < w; ++x) d[x] = s[x] != 0;
  }
  return f;
}

// Every non-zero label of a 32S image as a region of its own, with its holes.
void trace_labels(const Mat& image, ContourApproximationModes method, Point offset, TracedContours& out) {
  struct Box {
    int label, x0, y0, x1, y1;
  };
  std::vector<Box> boxes;
  std::unordered_map<int, int> where;  // label -> box index
  const int w = image.cols, h = image.rows;
  int last_label = 0, last_box = -1;
  for (int y = 0; y < h; ++y) {
    const int* s = reinterpret_cast<const int*>(image.ptr(y));
    int x = 0;
    while (x < w) {
      const int label = s[x];
      int e = x + 1;
      while (e < w && s[e] == label) ++e;
      if (label != 0) {
        // Remembers the latest label so that successive runs of the same one skip the hash lookup.
        if (label != last_label || last_box < 0) {
          // Offers the next free box index; if the label is known, emplace leaves the map alone
          // and returns the existing entry.
          auto it = where.emplace(label, static_cast<int>(boxes.size()));
          if (it.second) boxes.push_back({label, x, y, e - 1, y});
          last_label = label;
          last_box = it.first->second;
        }
        Box& b = boxes[static_cast<size_t>(last_box)];
        b.x0 = std::min(b.x0, x);
        b.x1 = std::max(b.x1, e - 1);
        // y0 needs no update, because rows are visited downwards and the box was created at the
        // label's first row.
        b.y1 = y;
      }
      x = e;
    }
  }
  std::vector<int> f;
  for (const Box& b : boxes) {
    const int bw = b.x1 - b.x0 + 1, bh = b.y1 - b.y0 + 1;
    // Every element of the padded crop is written: the frame with 0, the inside from the labels.
    const size_t stride = static_cast<size_t>(bw + 2);
    // One buffer serves all boxes and grows when a larger one comes, so it may hold numbers left
    // by the previous trace. That is why the margin and inside are rewritten each time.
    if (f.size() < stride * static_cast<size_t>(bh + 2)) f.resize(stride * static_cast<size_t>(bh + 2));
    std::fill(f.begin(), f.begin() + static_cast<std::ptrdiff_t>(stride), 0);
    std::fill(f.begin() + static_cast<std::ptrdiff_t>(stride * static_cast<size_t>(bh + 1)),
              f.begin() + static_cast<std::ptrdiff_t>(stride * static_cast<size_t>(bh + 2)), 0);
    for (int y = 0; y < bh; ++y) {
      const int* s = reinterpret_cast<const int*>(image.ptr(b.y0 + y)) + b.x0;
      int* d = f.data() + static_cast<size_t>(y + 1) * stride;
      d[0] = d[bw + 1] = 0;
      for (int x = 0; x < bw; ++x) d[x + 1] = s[x] == b.label;
    }
    // Adding the box corner maps crop coordinates back to the image: crop point (0,0) of a box
    // starting at (7,3) becomes (7,3) plus the caller's offset.
    trace_borders(f.data(), bw, bh, kRetrievalConnectedComponent, method, Point(offset.x + b.x0, offset.y + b.y0), out);
  }
}

TracedContours trace_image(const Mat& image, RetrievalModes mode, ContourApproximationModes method, Point offset) {
  check_modes(mode, method);
  if (image.dims > 2) throw_arguments_error("the image must be two-dimensional", kFunc);
  // Every shifted point must be an int: the last column and row bound what can be reached.
  if (!image.empty() && (static_cast<int64_t>(offset.x) + image.cols - 1 > INT32_MAX ||
                         static_cast<int64_t>(offset.y) + image.rows - 1 > INT32_MAX))
    throw_arguments_error("the offset moves contour points outside the int range", kFunc);
  TracedContours out;
  const bool labels = mode == kRetrievalConnectedComponent || mode == kRetrievalFloodfill;
  // Labels are handled before the 8-bit type check, so 32-bit input is accepted in the two label
  // modes and rejected in the others.
  if (image.type() == OV_32SC1 && labels) {
    trace_labels(image, method, offset, out);
    return out;
  }
  if (image.type() != OV_8UC1)
    throw_arguments_error(labels ? "the image must be 8UC1 or 32SC1" : "the image must be 8UC1", kFunc);
  // Comes after the type check, so an empty image of the wrong type still raises an error.
  if (image.empty()) return out;
  std::vector<int> f = binary_buffer(image);
  trace_borders(f.data(), image.cols, image.rows, mode, method, offset, out);
  return out;
}

void write_arrays(TracedContours& t, OutputArrayOfArrays contours, const _OutputArray* hierarchy) {
  // Each contour becomes a column of two-channel ints, one point per row.
  std::vector<Mat> mats;
  mats.reserve(t.contours.size());
  for (const auto& c : t.contours) {
    Mat m(static_cast<int>(c.size()), 1, OV_32SC2);
    for (size_t k = 0; k < c.size(); ++k) {
      int* p = reinterpret_cast<int*>(m.ptr(static_cast<int>(k)));
      p[0] = c[k].x;
      p[1] = c[k].y;
    }
    mats.push_back(m);
  }
  contours.assign(mats);
  if (hierarchy != nullptr && hierarchy->needed()) {
    if (t.hierarchy.empty()) {
      // Without contours there is no row to write, so the output is released rather than left with
      // an earlier result.
      hierarchy->release();
      return;
    }
    Mat hm(1, static_cast<int>(t.hierarchy.size()), OV_32SC4);
    // The links are copied as one block, four ints for each contour, into a single row.
    std::memcpy(hm.ptr(0), t.hierarchy.data(), t.hierarchy.size() * sizeof(Vec4i));
    hierarchy->assign(hm);
  }
}

void write_vectors(TracedContours& t, std::vector<std::vector<meridex::geometry::Point2i> >& contours) {
  // Clearing first matters: the points are appended below, and resize alone would keep the old
  // ones.
  contours.clear();
  contours.resize(t.contours.size());
  for (size_t i = 0; i < t.contours.size(); ++i) {
    auto& dst = contours[i];
    dst.reserve(t.contours[i].size());
    for (const Point& p : t.contours[i]) dst.emplace_back(p.x, p.y);
  }
}

}  // namespace
}  // namespace detail

void find_contours(const Mat& image, OutputArrayOfArrays contours, OutputArray hierarchy, RetrievalModes mode,
                   ContourApproximationModes method, Point offset) {
  detail::TracedContours t = detail::trace_image(image, mode, method, offset);
  detail::write_arrays(t, contours, &hierarchy);
}

void find_contours(const Mat& image, std::vector<std::vector<meridex::geometry::Point2i> >& contours,
                   std::vector<Vec4i>& hierarchy, RetrievalModes mode, ContourApproximationModes method,
                   Point offset) {
  detail::TracedContours t = detail::trace_image(image, mode, method, offset);
  detail::write_vectors(t, contours);
  // Moved out after the points are written; t is not used again.
  hierarchy = std::move(t.hierarchy);
}

void find_contours(const Mat& image, OutputArrayOfArrays contours, RetrievalModes mode,
                   ContourApproximationModes method, Point offset) {
  detail::TracedContours t = detail::trace_image(image, mode, method, offset);
  // The null pointer tells write_arrays to skip the links, which are computed during tracing all
  // the same.
  detail::write_arrays(t, contours, nullptr);
}

void find_contours(const Mat& image, std::vector<std::vector<meridex::geometry::Point2i> >& contours,
                   RetrievalModes mode, ContourApproximationModes method, Point offset) {
  detail::TracedContours t = detail::trace_image(image, mode, method, offset);
  detail::write_vectors(t, contours);
}

}  // namespace ovix
