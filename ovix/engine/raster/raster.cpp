// The rasteriser shared by the drawing functions (see detail/raster.h).

#include "engine/raster/raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "ovix/core/base.h"
#include "core/detail/depth.h"
#include "core/detail/parallel.h"

namespace ovix {
namespace draw_detail {
namespace {

__extension__ typedef __int128 i128;

constexpr double kPi = 3.14159265358979323846;

bool finite(Pt p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// floor(v) as an int64 for any finite v, saturated far beyond every image.
int64_t floor_to_int(double v) {
  constexpr double kLimit = 4.0e18;
  // Truncation rounds towards zero; one less below zero when that rounded up (std::floor is a
  // library call where the CPU's rounding instructions are not assumed).
  const double c = std::clamp(v, -kLimit, kLimit);
  const int64_t t = static_cast<int64_t>(c);
  return static_cast<double>(t) > c ? t - 1 : t;
}
int64_t ceil_to_int(double v) { return -floor_to_int(-v); }
int64_t round_to_int(double v) { return floor_to_int(v + 0.5); }

// floor(n / d) for d > 0.
i128 floor_div(i128 n, i128 d) {
  i128 q = n / d;
  if (n % d != 0 && n < 0) --q;
  return q;
}

}  // namespace

bool clip_to_box(Pt p, Pt d, double x0, double y0, double x1, double y1, double& t0, double& t1) {
  const double q[4][2] = {{-d.x, p.x - x0}, {d.x, x1 - p.x}, {-d.y, p.y - y0}, {d.y, y1 - p.y}};
  for (const auto& side : q) {
    if (side[0] == 0.0) {
      if (side[1] < 0.0) return false;
    } else {
      const double t = side[1] / side[0];
      if (side[0] < 0.0) {
        t0 = std::max(t0, t);
      } else {
        t1 = std::min(t1, t);
      }
    }
  }
  return t0 <= t1;
}

namespace {

// One-pixel line between integer pixels, walked along its major axis only where that axis lies in
// the image; the minor coordinate of each step is computed exactly from the whole line.
// plot(major, minor) gets the pixels inside the width x height image on the axes of the walk (x, y
// or, for a steep line, y, x); a 4-connected line may give a pixel twice.
template <class Plot>
void walk_line(int64_t ax, int64_t ay, int64_t bx, int64_t by, int connectivity, bool steep, int64_t width,
               int64_t height, Plot&& plot) {
  if (steep) {
    std::swap(ax, ay);
    std::swap(bx, by);
  }
  if (ax > bx) {
    std::swap(ax, bx);
    std::swap(ay, by);
  }
  const int64_t major_size = steep ? height : width;
  const uint64_t minor_size = static_cast<uint64_t>(steep ? width : height);
  const int64_t dx = bx - ax;
  const int64_t dy = by - ay;
  const int64_t first = std::max<int64_t>(ax, 0);
  const int64_t last = std::min<int64_t>(bx, major_size - 1);
  if (first > last) return;
  // minor(m) = ay + floor((2 (m - ax) dy + dx) / (2 dx)), carried as quotient and remainder; the
  // remainder is kept as the distance e (in [0, 2 dx)) to the next change of minor by dir, so that
  // each step is a comparison without a branch.  A single pixel (dx = 0) takes no step.
  int64_t minor = ay;
  int64_t e = 0, rise = 0, den = 1;
  const int64_t dir = dy < 0 ? -1 : 1;
  if (dx != 0) {
    den = 2 * dx;
    rise = 2 * std::llabs(dy);
    const i128 start = static_cast<i128>(first - ax) * (2 * static_cast<i128>(dy)) + dx;
    const i128 q = floor_div(start, den);
    const int64_t rem = static_cast<int64_t>(start - q * den);
    minor = ay + static_cast<int64_t>(q);
    e = dir > 0 ? rem : den - 1 - rem;
  }
  auto inside = [&](int64_t v) { return static_cast<uint64_t>(v) < minor_size; };
  // A 4-connected line also has, at each step where minor changes, the pixel of the old minor; it
  // is given at every step, being the step's own pixel where minor stays.
  const bool four = connectivity == 4;
  if (four && first > ax && e < rise && inside(minor - dir)) plot(first, minor - dir);
  for (int64_t m = first;; ++m) {
    if (inside(minor)) plot(m, minor);
    if (m == last) break;
    e += rise;
    const bool turn = e >= den;
    if (four && inside(minor)) plot(m + 1, minor);
    e -= turn ? den : 0;
    minor += turn ? dir : 0;
  }
}

template <size_t E>
void walk_direct(const SpanWriter& w, int64_t ax, int64_t ay, int64_t bx, int64_t by, int connectivity,
                 bool steep, int64_t width, int64_t height) {
  // Locals, so that the writes cannot alias them and they stay in registers.
  unsigned char pixel[E];
  std::memcpy(pixel, w.pixel, E);
  unsigned char* const data = w.data;
  const size_t major_stride = steep ? w.step : E, minor_stride = steep ? E : w.step;
  walk_line(ax, ay, bx, by, connectivity, steep, width, height, [=](int64_t major, int64_t minor) {
    std::memcpy(data + major_stride * static_cast<size_t>(major) + minor_stride * static_cast<size_t>(minor), pixel, E);
  });
}

void line_int(PixelSet& out, int64_t ax, int64_t ay, int64_t bx, int64_t by, int connectivity) {
  const int64_t w = out.width(), h = out.height();
  const bool steep = std::llabs(by - ay) > std::llabs(bx - ax);
  if (const SpanWriter* writer = out.writer()) {
    switch (writer->elem_size) {
      case 1: return walk_direct<1>(*writer, ax, ay, bx, by, connectivity, steep, w, h);
      case 2: return walk_direct<2>(*writer, ax, ay, bx, by, connectivity, steep, w, h);
      case 3: return walk_direct<3>(*writer, ax, ay, bx, by, connectivity, steep, w, h);
      case 4: return walk_direct<4>(*writer, ax, ay, bx, by, connectivity, steep, w, h);
      default: break;
    }
  }
  out.spans().reserve(out.spans().size() + static_cast<size_t>(std::min<int64_t>(std::max(w, h) * 2, std::llabs(bx - ax) + std::llabs(by - ay) + 1)));
  walk_line(ax, ay, bx, by, connectivity, steep, w, h, [&](int64_t major, int64_t minor) {
    if (steep) {
      out.pixel(minor, major);
    } else {
      out.pixel(major, minor);
    }
  });
}

// The closed interval [lo, hi] of x whose points (x, y) lie within r of the segment ab; false when
// the row misses the capsule.
bool capsule_span_at(double y, Pt a, Pt b, double r, double& lo, double& hi) {
  const double inf = std::numeric_limits<double>::infinity();
  lo = inf, hi = -inf;
  for (const Pt& c : {a, b}) {
    const double dy = y - c.y;
    if (dy * dy <= r * r) {
      const double h = std::sqrt(r * r - dy * dy);
      lo = std::min(lo, c.x - h);
      hi = std::max(hi, c.x + h);
    }
  }
  const Pt d{b.x - a.x, b.y - a.y};
  const double len2 = d.x * d.x + d.y * d.y;
  if (len2 > 0.0 && std::isfinite(len2)) {
    const double len = std::sqrt(len2);
    const double ry = y - a.y;
    double sl = -inf, sh = inf;
    bool empty = false;
    // 0 <= (x - a.x) d.x + ry d.y <= len2
    if (d.x != 0.0) {
      double u = (0.0 - ry * d.y) / d.x, v = (len2 - ry * d.y) / d.x;
      if (u > v) std::swap(u, v);
      sl = std::max(sl, a.x + u);
      sh = std::min(sh, a.x + v);
    } else if (ry * d.y < 0.0 || ry * d.y > len2) {
      empty = true;
    }
    // |(x - a.x) d.y - ry d.x| <= r len
    if (d.y != 0.0) {
      double u = (ry * d.x - r * len) / d.y, v = (ry * d.x + r * len) / d.y;
      if (u > v) std::swap(u, v);
      sl = std::max(sl, a.x + u);
      sh = std::min(sh, a.x + v);
    } else if (std::abs(ry * d.x) > r * len) {
      empty = true;
    }
    if (!empty && sl <= sh) {
      lo = std::min(lo, sl);
      hi = std::max(hi, sh);
    }
  }
  return lo <= hi;
}

// For each image row crossed by the capsule of radius r around ab, f(y, lo, hi) with its interval.
template <class F>
void capsule_rows(int height, Pt a, Pt b, double r, F&& f) {
  if (!finite(a) || !finite(b) || !(r >= 0.0) || !std::isfinite(r)) return;
  const int64_t y0 = std::max<int64_t>(ceil_to_int(std::min(a.y, b.y) - r), 0);
  const int64_t y1 = std::min<int64_t>(floor_to_int(std::max(a.y, b.y) + r), height - 1);
  for (int64_t y = y0; y <= y1; ++y) {
    double lo, hi;
    if (capsule_span_at(static_cast<double>(y), a, b, r, lo, hi)) f(y, lo, hi);
  }
}

double segment_distance(Pt p, Pt a, Pt b) {
  const Pt d{b.x - a.x, b.y - a.y};
  const double len2 = d.x * d.x + d.y * d.y;
  double t = len2 > 0.0 ? ((p.x - a.x) * d.x + (p.y - a.y) * d.y) / len2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * d.x), p.y - (a.y + t * d.y));
}

// Far ends are brought to a box around the image first, so that integer arithmetic never
// overflows; inside +-2^33 (every int coordinate) the pixels are exactly those of the whole line.
constexpr double kExactRange = 8589934592.0;

}  // namespace

void PixelSet::span_closed(int64_t y, double xl, double xr) {
  if (!(xl <= xr)) return;
  span(y, ceil_to_int(xl), floor_to_int(xr));
}

void PixelSet::cover(int64_t x, int64_t y, double a) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_ || !(a > 0.0)) return;
  covers_.push_back({static_cast<int>(y), static_cast<int>(x), static_cast<float>(std::min(a, 1.0))});
}

void line(PixelSet& out, Pt a, Pt b, int connectivity) {
  if (!finite(a) || !finite(b)) return;
  const double far = std::max({std::abs(a.x), std::abs(a.y), std::abs(b.x), std::abs(b.y)});
  if (far > kExactRange) {
    const double margin = 4.0;
    double t0 = 0.0, t1 = 1.0;
    const Pt d{b.x - a.x, b.y - a.y};
    if (!clip_to_box(a, d, -margin, -margin, out.width() + margin, out.height() + margin, t0, t1)) return;
    const Pt na{a.x + t0 * d.x, a.y + t0 * d.y};
    const Pt nb{a.x + t1 * d.x, a.y + t1 * d.y};
    a = na;
    b = nb;
  }
  line_int(out, round_to_int(a.x), round_to_int(a.y), round_to_int(b.x), round_to_int(b.y), connectivity);
}

void capsule(PixelSet& out, Pt a, Pt b, double r) {
  capsule_rows(out.height(), a, b, r, [&](int64_t y, double lo, double hi) { out.span_closed(y, lo, hi); });
}

void capsule_aa(PixelSet& out, Pt a, Pt b, double r) {
  const double reach = r + 0.5;
  capsule_rows(out.height(), a, b, reach, [&](int64_t y, double lo, double hi) {
    const int64_t x0 = std::max<int64_t>(ceil_to_int(lo), 0);
    const int64_t x1 = std::min<int64_t>(floor_to_int(hi), out.width() - 1);
    // Centres within r - 0.5 are covered fully: one solid run; only the rim needs distances.
    int64_t in0 = x1 + 1, in1 = x1;
    double ilo, ihi;
    if (r >= 0.5 && capsule_span_at(static_cast<double>(y), a, b, r - 0.5, ilo, ihi)) {
      in0 = std::max(ceil_to_int(ilo), x0);
      in1 = std::min(floor_to_int(ihi), x1);
      if (in0 <= in1) {
        out.span(y, in0, in1);
      } else {
        in0 = x1 + 1, in1 = x1;
      }
    }
    for (int64_t x = x0; x <= x1; ++x) {
      if (x == in0) {
        x = in1;
        continue;
      }
      const double d = segment_distance({static_cast<double>(x), static_cast<double>(y)}, a, b);
      out.cover(x, y, std::min(reach - d, 1.0));
    }
  });
}

void fill_rings(PixelSet& out, const std::vector<Ring>& rings, FillRule rule, int64_t ox, int64_t oy) {
  struct Edge {
    double ya, yb, xa, slope;
    int dir;
  };
  std::vector<Edge> edges;
  for (const Ring& ring : rings) {
    for (const Pt& p : ring) {
      if (!finite(p)) return;
    }
    for (size_t i = 0; i < ring.size(); ++i) {
      Pt p = ring[i], q = ring[(i + 1) % ring.size()];
      if (p.y == q.y) continue;
      int dir = 1;
      if (p.y > q.y) {
        std::swap(p, q);
        dir = -1;
      }
      edges.push_back({p.y, q.y, p.x, (q.x - p.x) / (q.y - p.y), dir});
    }
  }
  if (edges.empty()) return;
  std::sort(edges.begin(), edges.end(), [](const Edge& l, const Edge& r) { return l.ya < r.ya; });
  double top = edges.front().ya, bottom = edges.front().yb;
  for (const Edge& e : edges) bottom = std::max(bottom, e.yb);
  const int64_t y0 = std::max<int64_t>(ceil_to_int(top), oy);
  const int64_t y1 = std::min<int64_t>(ceil_to_int(bottom) - 1, oy + out.height() - 1);
  // The edges crossing the row with their crossings, ordered by (x, dir).  From one row to the next
  // the order barely changes, so placing each crossing by insertion is linear.
  struct Crossing {
    double x;
    Edge e;
  };
  auto before = [](const Crossing& l, const Crossing& r) { return l.x < r.x || (l.x == r.x && l.e.dir < r.e.dir); };
  std::vector<Crossing> active;
  size_t next = 0;
  for (int64_t y = y0; y <= y1; ++y) {
    const double fy = static_cast<double>(y);
    while (next < edges.size() && edges[next].ya <= fy) active.push_back({0.0, edges[next++]});
    // Finished edges leave; the kept ones are moved down, never past one still to be read.
    size_t n = 0;
    for (size_t i = 0; i < active.size(); ++i) {
      Crossing c = active[i];
      if (c.e.yb <= fy) continue;
      c.x = c.e.xa + (fy - c.e.ya) * c.e.slope;
      size_t j = n++;
      for (; j > 0 && before(c, active[j - 1]); --j) active[j] = active[j - 1];
      active[j] = c;
    }
    active.resize(n);
    if (rule == FillRule::kEvenOdd) {
      for (size_t i = 0; i + 1 < n; i += 2)
        out.span(y - oy, ceil_to_int(active[i].x) - ox, ceil_to_int(active[i + 1].x) - 1 - ox);
      continue;
    }
    int winding = 0;
    for (size_t i = 0; i + 1 < n; ++i) {
      winding += active[i].e.dir;
      if (winding != 0) out.span(y - oy, ceil_to_int(active[i].x) - ox, ceil_to_int(active[i + 1].x) - 1 - ox);
    }
  }
}

void fill_ellipse(PixelSet& out, Pt c, double a, double b, double rotation, int64_t ox, int64_t oy) {
  if (!finite(c) || !(a > 0.0) || !(b > 0.0) || !std::isfinite(a) || !std::isfinite(b) || !std::isfinite(rotation))
    return;
  const double co = std::cos(rotation), si = std::sin(rotation);
  const double ey = std::sqrt(a * a * si * si + b * b * co * co);
  const int64_t y0 = std::max<int64_t>(ceil_to_int(c.y - ey), oy);
  const int64_t y1 = std::min<int64_t>(floor_to_int(c.y + ey), oy + out.height() - 1);
  // The points (c.x + dx, y) inside: b^2 (co dx + si dy)^2 + a^2 (co dy - si dx)^2 < a^2 b^2, a
  // quadratic A dx^2 + 2 B dx + C in dx.  Without a rotation the chord's half length is taken
  // straight, so that a circle's rows are exact and mirror each other about its centre.
  const double qa = b * b * co * co + a * a * si * si, qb = co * si * (b * b - a * a);
  const double qc = b * b * si * si + a * a * co * co;
  for (int64_t y = y0; y <= y1; ++y) {
    const double dy = static_cast<double>(y) - c.y;
    double lo, hi;
    if (si == 0.0) {
      const double h = a == b ? std::sqrt(a * a - dy * dy) : a * std::sqrt(1.0 - (dy / b) * (dy / b));
      if (!(h > 0.0)) continue;
      lo = c.x - h, hi = c.x + h;
    } else {
      const double bh = qb * dy, disc = bh * bh - qa * (qc * dy * dy - a * a * b * b);
      if (!(disc > 0.0)) continue;
      const double root = std::sqrt(disc);
      lo = c.x + (-bh - root) / qa, hi = c.x + (-bh + root) / qa;
    }
    // Half-open along the row: a point on the left end is inside, one on the right end outside.
    out.span(y - oy, ceil_to_int(lo) - ox, ceil_to_int(hi) - 1 - ox);
  }
}

Ring rotated_rect_ring(Pt c, double w, double h, double rotation) {
  const double hw = w / 2.0, hh = h / 2.0;
  const double co = std::cos(rotation), si = std::sin(rotation);
  Ring ring;
  ring.reserve(4);
  for (const auto& k : {std::pair<double, double>{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}}) {
    ring.push_back({c.x + k.first * co - k.second * si, c.y + k.first * si + k.second * co});
  }
  return ring;
}

void stroke(PixelSet& out, const Ring& points, bool closed, int thickness, int line_type) {
  const size_t n = points.size();
  if (n == 0) return;
  const size_t segments = n == 1 ? 1 : (closed && n > 2 ? n : n - 1);
  for (size_t i = 0; i < segments; ++i) {
    const Pt a = points[i], b = points[(i + 1) % n];
    if (line_type == 16) {
      capsule_aa(out, a, b, std::max(thickness, 1) / 2.0);
    } else if (thickness <= 1) {
      line(out, a, b, line_type == 4 ? 4 : 8);
    } else {
      capsule(out, a, b, thickness / 2.0);
    }
  }
}

void fill(PixelSet& out, const std::vector<Ring>& rings, FillRule rule, int line_type) {
  fill_rings(out, rings, rule);
  if (line_type == 16) {
    for (const Ring& ring : rings) stroke(out, ring, true, 1, 16);
  }
}

Ring ellipse_arc(Pt c, double a, double b, double rotation, double t0, double t1) {
  Ring points;
  if (!finite(c) || !std::isfinite(a) || !std::isfinite(b) || !std::isfinite(rotation) ||
      !std::isfinite(t0) || !std::isfinite(t1)) {
    return points;
  }
  const double radius = std::max(std::abs(a), std::abs(b));
  const double sweep = std::min(t1 - t0, 2.0 * kPi);
  double step = radius > 0.1 ? 2.0 * std::acos(1.0 - 0.1 / radius) : kPi / 2.0;
  size_t n = static_cast<size_t>(std::clamp(std::ceil(sweep / step), 1.0, 65536.0));
  const double cr = std::cos(rotation), sr = std::sin(rotation);
  points.reserve(n + 1);
  for (size_t i = 0; i <= n; ++i) {
    const double t = t0 + sweep * static_cast<double>(i) / static_cast<double>(n);
    const double ex = a * std::cos(t), ey = b * std::sin(t);
    points.push_back({c.x + ex * cr - ey * sr, c.y + ex * sr + ey * cr});
  }
  return points;
}

bool drawable(const Mat& img) {
  return img.dims == 2 && img.data != nullptr && img.rows > 0 && img.cols > 0 && img.channels() >= 1 &&
         img.channels() <= 4;
}

namespace {

// Writes the spans and covers of rows [y0, y1): spans[s0, s1) and covers[c0, c1) are those rows'.
template <class T, int CN>
void paint_rows(Mat& img, const Span* spans, size_t ns, const Cover* covers, size_t nc, const Scalar& color,
                double opacity) {
  T solid[CN];
  double value[CN];
  for (int k = 0; k < CN; ++k) {
    solid[k] = detail::saturate_cast<T>(color.val[k]);
    value[k] = detail::to_double(solid[k]);
  }
  unsigned char* data = img.data;
  const size_t step = img.step.p[0];
  auto blend = [&](T* p, double a) {
    for (int k = 0; k < CN; ++k) {
      p[k] = detail::saturate_cast<T>(detail::to_double(p[k]) * (1.0 - a) + value[k] * a);
    }
  };
  for (size_t i = 0; i < ns; ++i) {
    const Span& s = spans[i];
    T* row = reinterpret_cast<T*>(data + step * static_cast<size_t>(s.y)) + static_cast<size_t>(s.x0) * CN;
    const int n = s.x1 - s.x0 + 1;
    if (opacity >= 1.0) {
      if (CN == 1) {
        std::fill_n(row, n, solid[0]);
      } else {
        for (int x = 0; x < n; ++x) std::copy_n(solid, CN, row + x * CN);
      }
    } else {
      for (int x = 0; x < n; ++x) blend(row + x * CN, opacity);
    }
  }
  for (size_t i = 0; i < nc; ++i) {
    const Cover& c = covers[i];
    blend(reinterpret_cast<T*>(data + step * static_cast<size_t>(c.y)) + static_cast<size_t>(c.x) * CN,
          static_cast<double>(c.a) * opacity);
  }
}

// Each pixel once: overlapping spans of a row merged, coverage of a pixel taken at its largest.
void normalise(PixelSet& set) {
  auto& spans = set.spans();
  std::sort(spans.begin(), spans.end(),
            [](const Span& l, const Span& r) { return l.y != r.y ? l.y < r.y : l.x0 < r.x0; });
  size_t out = 0;
  for (size_t i = 0; i < spans.size(); ++i) {
    if (out > 0 && spans[out - 1].y == spans[i].y && spans[i].x0 <= spans[out - 1].x1 + 1) {
      spans[out - 1].x1 = std::max(spans[out - 1].x1, spans[i].x1);
    } else {
      spans[out++] = spans[i];
    }
  }
  spans.resize(out);
  auto& covers = set.covers();
  std::sort(covers.begin(), covers.end(), [](const Cover& l, const Cover& r) {
    return l.y != r.y ? l.y < r.y : (l.x != r.x ? l.x < r.x : l.a > r.a);
  });
  covers.erase(std::unique(covers.begin(), covers.end(),
                           [](const Cover& l, const Cover& r) { return l.y == r.y && l.x == r.x; }),
               covers.end());
  // A pixel of a solid span is not blended again by its anti-aliased edge.
  if (!spans.empty() && !covers.empty()) {
    size_t s = 0, kept = 0;
    for (const Cover& c : covers) {
      while (s < spans.size() && (spans[s].y < c.y || (spans[s].y == c.y && spans[s].x1 < c.x))) ++s;
      if (!(s < spans.size() && spans[s].y == c.y && spans[s].x0 <= c.x)) covers[kept++] = c;
    }
    covers.resize(kept);
  }
}

template <size_t E>
void write_span(const SpanWriter& w, int y, int x0, int x1) {
  unsigned char* p = w.data + w.step * static_cast<size_t>(y) + E * static_cast<size_t>(x0);
  size_t bytes = E * static_cast<size_t>(x1 - x0 + 1);
  if (E == 1) {
    std::memset(p, w.pixel[0], bytes);
    return;
  }
  if (bytes < 16) {
    for (size_t i = 0; i < bytes; i += E) std::memcpy(p + i, w.pixel, E);
    return;
  }
  // 16 bytes at a time from the repeated pixel, whose pattern recurs every 96 bytes (a multiple of
  // every pixel size); the last block overlaps the one before it.
  constexpr size_t period = 96;
  static_assert(period % E == 0 && period + 16 <= sizeof(w.run), "the run holds every 16-byte phase");
  size_t i = 0;
  for (size_t phase = 0; i + 16 <= bytes; i += 16, phase = phase + 16 == period ? 0 : phase + 16) {
    std::memcpy(p + i, w.run + phase, 16);
  }
  if (i < bytes) std::memcpy(p + bytes - 16, w.run + (bytes - 16) % period, 16);
}
void write_span_any(const SpanWriter& w, int y, int x0, int x1) {
  unsigned char* p = w.data + w.step * static_cast<size_t>(y) + w.elem_size * static_cast<size_t>(x0);
  for (int x = x0; x <= x1; ++x, p += w.elem_size) std::memcpy(p, w.pixel, w.elem_size);
}

// The writer of pixels of E bytes, with the run it copies from.
template <size_t E>
void set_writer(SpanWriter& w) {
  static_assert(sizeof(w.run) % E == 0, "the run holds whole pixels");
  for (size_t i = 0; i < sizeof(w.run); i += E) std::memcpy(w.run + i, w.pixel, E);
  w.write = write_span<E>;
}

}  // namespace

SpanWriter make_span_writer(Mat& img, const Scalar& color) {
  SpanWriter w;
  w.data = img.data;
  w.step = img.step.p[0];
  w.elem_size = img.elem_size();
  std::memset(w.pixel, 0, sizeof(w.pixel));
  detail::visit_depth(img.depth(), [&](auto tag) {
    using T = typename decltype(tag)::type;
    for (int k = 0; k < img.channels(); ++k) {
      const T v = detail::saturate_cast<T>(color.val[k]);
      std::memcpy(w.pixel + k * sizeof(T), &v, sizeof(T));
    }
  });
  switch (w.elem_size) {
    case 1: set_writer<1>(w); break;
    case 2: set_writer<2>(w); break;
    case 3: set_writer<3>(w); break;
    case 4: set_writer<4>(w); break;
    case 8: set_writer<8>(w); break;
    default: w.write = write_span_any; break;  // without the run
  }
  return w;
}

void paint(Mat& img, PixelSet& set, const Scalar& color, double opacity) {
  opacity = std::clamp(opacity, 0.0, 1.0);
  if (!(opacity > 0.0) || set.empty()) return;
  auto& spans = set.spans();
  auto& covers = set.covers();
  size_t pixels = covers.size();
  for (const Span& s : spans) pixels += static_cast<size_t>(s.x1 - s.x0 + 1);
  // Large sets are painted in row bands on the pool; each row is one band's, so the result is that
  // of the serial loop.  Sorting makes the rows' runs contiguous.
  const bool banded = pixels >= (size_t{1} << 16);
  if (banded || opacity < 1.0 || !covers.empty()) normalise(set);
  detail::visit_depth(img.depth(), [&](auto tag) {
    using T = typename decltype(tag)::type;
    auto run = [&](const Span* s0, size_t ns, const Cover* c0, size_t nc) {
      switch (img.channels()) {
        case 1:
          paint_rows<T, 1>(img, s0, ns, c0, nc, color, opacity);
          break;
        case 2:
          paint_rows<T, 2>(img, s0, ns, c0, nc, color, opacity);
          break;
        case 3:
          paint_rows<T, 3>(img, s0, ns, c0, nc, color, opacity);
          break;
        default:
          paint_rows<T, 4>(img, s0, ns, c0, nc, color, opacity);
          break;
      }
    };
    if (!banded) {
      run(spans.data(), spans.size(), covers.data(), covers.size());
      return;
    }
    auto rows = [&](int y0, int y1) {
      auto by_row = [](const auto& item, int y) { return item.y < y; };
      const Span* s0 = std::lower_bound(spans.data(), spans.data() + spans.size(), y0, by_row);
      const Span* s1 = std::lower_bound(s0, static_cast<const Span*>(spans.data() + spans.size()), y1, by_row);
      const Cover* c0 = std::lower_bound(covers.data(), covers.data() + covers.size(), y0, by_row);
      const Cover* c1 = std::lower_bound(c0, static_cast<const Cover*>(covers.data() + covers.size()), y1, by_row);
      run(s0, static_cast<size_t>(s1 - s0), c0, static_cast<size_t>(c1 - c0));
    };
    detail::run_row_bands(img.rows, pixels / static_cast<size_t>(img.rows) * img.elem_size() + 1, rows);
  });
}

}  // namespace draw_detail
}  // namespace ovix
