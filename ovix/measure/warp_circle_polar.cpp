// The polar warp tool: the annulus of the circle-spread warps held as a value, with the point and
// polygon mappings of their cell layout.

#include <cmath>

#include "engine/sampler/polar.h"
#include "ovix/imgproc/warp.h"
#include "ovix/measure/measure.h"

namespace ovix {
namespace {

namespace geo = meridex::geometry;

// Maps one ring vertex by vertex in double precision. On failure out holds the vertices mapped so
// far, which is why map_polygons() works on a separate result.
template <class Ring, class Map>
bool map_ring(const Ring& in, Ring& out, Map map) {
  out.clear();
  for (const auto& p : in) {
    double x = 0, y = 0;
    map(p.x, p.y, x, y);
    // Must precede the conversion, since lround() has no defined result for infinity or NaN.
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
    if constexpr (std::is_same_v<typename Ring::value_type, geo::Point2f>) {
      out.emplace_back(static_cast<float>(x), static_cast<float>(y));
    } else {
      // Integer polygons are rounded to the nearest point, halves away from zero, so 2.5 becomes 3
      // and -2.5 becomes -3. Mapping there and back need not restore the same vertices.
      out.emplace_back(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
    }
  }
  return true;
}

// Every vertex of every ring mapped; false (out emptied) when one maps to no finite point.
template <class Multi, class Map>
bool map_polygons(const Multi& in, Multi& out, Map map) {
  // Built aside and moved into out at the end, so in and out may be the same object.
  Multi result;
  for (const auto& polygon : in) {
    typename Multi::value_type mapped;
    // The comma expression empties out and then returns false, so a caller never sees a partly
    // mapped set.
    if (!map_ring(polygon.outer, mapped.outer, map)) return out.clear(), false;
    for (const auto& inner : polygon.inners) {
      mapped.inners.emplace_back();
      if (!map_ring(inner, mapped.inners.back(), map)) return out.clear(), false;
    }
    result.push_back(std::move(mapped));
  }
  out = std::move(result);
  return true;
}

}  // namespace

// One annulus and its cell mapping. Objects are reached through a pointer to const and are not
// changed once set_annular() has published them, so copies of the tool can share one.
class WarpCirclePolar::Tables {
 public:
  bool valid = false;
  detail::AnnulusSector sector;

  // The polar size an operation works with; false for a size with a non-positive side.
  bool polar_size(const Size& requested, Size& size) const {
    // Only 0 x 0 asks for a size derived from the sector. A request such as 0 x 100 is taken
    // literally and fails the test for positive sides.
    size = requested.width == 0 && requested.height == 0 ? detail::adaptive_polar_size(sector) : requested;
    return valid && size.width > 0 && size.height > 0;
  }
  void to_cart(const Size& size, double u, double v, double& x, double& y) const {
    // u runs along the angle and v along the radius, with whole numbers at cell centres, hence the
    // 0.5. For a full circle from 0 over 360 columns, u = 0 lies at half a degree; for radii 50 to
    // 100 over 50 rows, v = 0 lies at radius 50.5.
    const double t = sector.start_angle + sector.span_angle * (u + 0.5) / size.width;
    const double r = sector.r_start + (sector.r_end - sector.r_start) * (v + 0.5) / size.height;
    x = sector.cx + r * std::cos(t);
    y = sector.cy + r * std::sin(t);
  }
  void to_polar(const Size& size, double x, double y, double& u, double& v) const {
    // Takes the same sector and size as to_cart(), so both directions must keep to one cell
    // layout; a change to the half-cell offset above has to be matched in polar_cell_of().
    detail::polar_cell_of(sector, size.width, size.height, x, y, u, v);
  }
};

// Starts with tables whose valid flag is false, so tables_ can be dereferenced without a null test
// and the mappings and warps return false until an annulus is set.
WarpCirclePolar::WarpCirclePolar() : tables_(std::make_shared<const Tables>()) {}
WarpCirclePolar::WarpCirclePolar(const geo::Point2f& center, double r_start, double r_end, const geo::Radian& start_angle,
                                 const geo::Radian& span_angle)
    : WarpCirclePolar() {
  // The result is not passed on: after a refused annulus the object behaves like a
  // default-constructed one, and the first mapping or warp returns false.
  set_annular(center, r_start, r_end, start_angle, span_angle);
}
WarpCirclePolar::WarpCirclePolar(const WarpCirclePolar& other) = default;
WarpCirclePolar& WarpCirclePolar::operator=(const WarpCirclePolar& other) = default;
WarpCirclePolar::~WarpCirclePolar() = default;

bool WarpCirclePolar::set_annular(const geo::Point2f& center, double r_start, double r_end,
                                  const geo::Radian& start_angle, const geo::Radian& span_angle) {
  // Fills a fresh object instead of altering the current one, because copies of this tool may
  // still point to it; they keep their old annulus.
  auto tables = std::make_shared<Tables>();
  tables->sector = {center.x, center.y, r_start, r_end, start_angle.radian, span_angle.radian};
  // A refused sector returns before tables_ is replaced, so the previous annulus stays in use.
  if (detail::sector_fault(tables->sector) != nullptr) return false;
  tables->valid = true;
  tables_ = std::move(tables);
  return true;
}

// The centre is always written, while the radii and angles are optional and skipped for null
// pointers. There is no status: before a successful set_annular() the values are those of the
// default sector.
void WarpCirclePolar::get_annular(geo::Point2f& center, double* r_start, double* r_end, geo::Radian* start_angle,
                                  geo::Radian* span_angle) const {
  const detail::AnnulusSector& s = tables_->sector;
  center = geo::Point2f(static_cast<float>(s.cx), static_cast<float>(s.cy));
  if (r_start != nullptr) *r_start = s.r_start;
  if (r_end != nullptr) *r_end = s.r_end;
  if (start_angle != nullptr) *start_angle = geo::Radian(static_cast<float>(s.start_angle));
  if (span_angle != nullptr) *span_angle = geo::Radian(static_cast<float>(s.span_angle));
}

bool WarpCirclePolar::polar_to_cart(const Size& polar_size, const geo::Point2f& polar_pt, geo::Point2f& cart_pt) const {
  Size size;
  // Fails when no annulus is set or the size is unusable, and cart_pt is then left untouched.
  if (!tables_->polar_size(polar_size, size)) return false;
  double x, y;
  tables_->to_cart(size, polar_pt.x, polar_pt.y, x, y);
  cart_pt = geo::Point2f(static_cast<float>(x), static_cast<float>(y));
  return true;
}

bool WarpCirclePolar::cart_to_polar(const Size& polar_size, const geo::Point2f& cart_pt, geo::Point2f& polar_pt) const {
  Size size;
  if (!tables_->polar_size(polar_size, size)) return false;
  double u, v;
  // Nothing here limits the point to the annulus or the image, so callers that need a cell inside
  // the image must check the range themselves.
  tables_->to_polar(size, cart_pt.x, cart_pt.y, u, v);
  polar_pt = geo::Point2f(static_cast<float>(u), static_cast<float>(v));
  return true;
}

// One body for the four polygon overloads: Map names the Tables method that converts each vertex.
// The size is resolved once before the loop, so all vertices share one layout. A false return for
// the size leaves out as it was, whereas a vertex without a finite image empties it.
#define OVIX_POLAR_POLYGONS(Name, Multi, Map)                                                      \
  bool WarpCirclePolar::Name(const Size& polar_size, const geo::Multi& in, geo::Multi& out) const { \
    Size size;                                                                                     \
    if (!tables_->polar_size(polar_size, size)) return false;                                      \
    const Tables& t = *tables_;                                                                    \
    return map_polygons(in, out, [&](double a, double b, double& c, double& d) { t.Map(size, a, b, c, d); }); \
  }
OVIX_POLAR_POLYGONS(polar_to_cart, MultiPolygon2f, to_cart)
OVIX_POLAR_POLYGONS(polar_to_cart, MultiPolygon2i, to_cart)
OVIX_POLAR_POLYGONS(cart_to_polar, MultiPolygon2f, to_polar)
OVIX_POLAR_POLYGONS(cart_to_polar, MultiPolygon2i, to_polar)
#undef OVIX_POLAR_POLYGONS

bool WarpCirclePolar::circle_spread(const Mat& cart_img, Mat& polar_img, const Size& polar_size,
                                    InterMethod inter_method, BorderTypes border_mode, const Scalar& border_value) const {
  const detail::AnnulusSector& s = tables_->sector;
  // The valid flag is tested first, so the warp is not called without an annulus. Centre and
  // angles are narrowed to float while the radii stay double, and polar_size is passed on as
  // given, without going through Tables::polar_size().
  return tables_->valid &&
         warp_circle_spread(cart_img, polar_img, geo::Point2f(float(s.cx), float(s.cy)), s.r_start, s.r_end,
                            geo::Radian(float(s.start_angle)), geo::Radian(float(s.span_angle)), polar_size,
                            inter_method, border_mode, border_value);
}

bool WarpCirclePolar::circle_spread_inv(const Mat& polar_img, Mat& cart_img, const Size& cart_size,
                                        InterMethod inter_method, BorderTypes border_mode,
                                        const Scalar& border_value) const {
  const detail::AnnulusSector& s = tables_->sector;
  // Same guard as the forward warp. The output size here is the Cartesian one, and the polar
  // layout comes from the input image and the stored sector.
  return tables_->valid &&
         warp_circle_spread_inv(polar_img, cart_img, cart_size, geo::Point2f(float(s.cx), float(s.cy)), s.r_start,
                                s.r_end, geo::Radian(float(s.start_angle)), geo::Radian(float(s.span_angle)),
                                inter_method, border_mode, border_value);
}

}  // namespace ovix
