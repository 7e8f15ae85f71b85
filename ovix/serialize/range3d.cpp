// The range image and the settings of the plane, height and volume tools on both archives.  The
// results of a run are not stored.  An object is read whole and checked before it changes: a
// short input or a value the object would refuse (a matrix it cannot measure, a mask that is not
// 8-bit single-channel, a tail fraction outside [0, 1), ...) leaves the target as it was.

#include <string>

#include "ovix/range3d/range3d.h"
#include "serialize/detail/value_layouts.h"

namespace ovix {
namespace serialize {
namespace {

using detail::get;
using detail::put;

void refuse(const char* what) { throw cereal::Exception(std::string("the archived ") + what); }

void put_offset(detail::Writer& ar, const meridex::geometry::Point2i& p) {
  put(ar, static_cast<int32_t>(p.x));
  put(ar, static_cast<int32_t>(p.y));
}
meridex::geometry::Point2i get_offset(cereal::BinaryInputArchive& ar) {
  int32_t x = 0, y = 0;
  get(ar, x);
  get(ar, y);
  return meridex::geometry::Point2i(x, y);
}

// An empty matrix stands for "no mask".
template <class Tool>
void apply_mask(Tool& tool, const Mat& mask) {
  if (mask.empty())
    tool.clear_mask();
  else if (!tool.set_mask(mask))
    refuse("mask is not an 8-bit single-channel matrix");
}

}  // namespace
}  // namespace serialize
}  // namespace ovix

namespace cereal {

using ovix::Mat;
using ovix::serialize::apply_mask;
using ovix::serialize::get_offset;
using ovix::serialize::put_offset;
using ovix::serialize::refuse;
using ovix::serialize::detail::get;
using ovix::serialize::detail::get_flag;
using ovix::serialize::detail::put;
using ovix::serialize::detail::put_flag;

void save(BinaryOutputArchive& ar, const ovix::RangeImage& img, std::uint32_t) {
  ar(img.get_image_data());
  double v[6];
  img.get_offset(v[0], v[1], v[2]);
  img.get_resolution(v[3], v[4], v[5]);
  for (double d : v) put(ar, d);
}

void load(BinaryInputArchive& ar, ovix::RangeImage& img, std::uint32_t) {
  Mat data;
  ar(data);
  double v[6];
  for (double& d : v) get(ar, d);
  ovix::RangeImage out;
  if (!data.empty() && !out.set_image_data(data)) refuse("range image data is not a one-channel depth map");
  out.set_offset(v[0], v[1], v[2]);
  out.set_resolution(v[3], v[4], v[5]);
  img = out;
}

void save(BinaryOutputArchive& ar, const ovix::HeightCalculator& c, std::uint32_t) {
  put(ar, static_cast<int32_t>(c.get_height_filter_type()));
  double v[4];
  c.get_tail_frac(v[0], v[1]);
  c.get_height_range(v[2], v[3]);
  for (double d : v) put(ar, d);
  put_offset(ar, c.get_mask_offset());
  ar(c.get_mask());
  put_flag(ar, c.get_need_histogram());
}

void load(BinaryInputArchive& ar, ovix::HeightCalculator& c, std::uint32_t) {
  int32_t type = 0;
  get(ar, type);
  double v[4];
  for (double& d : v) get(ar, d);
  const meridex::geometry::Point2i offset = get_offset(ar);
  Mat mask;
  ar(mask);
  bool flag = false;
  get_flag(ar, flag);
  ovix::HeightCalculator out(c);
  out.set_height_filter_type(static_cast<ovix::HeightCalculator::HeightFilterType>(type));
  if (!out.set_tail_frac(v[0], v[1])) refuse("tail fractions are not in [0, 1)");
  if (!out.set_height_range(v[2], v[3])) refuse("height range is not an ordered pair of finite heights");
  out.set_mask_offset(offset);
  apply_mask(out, mask);
  out.need_histogram(flag);
  c = out;
}

void save(BinaryOutputArchive& ar, const ovix::Plane3DEstimator& e, std::uint32_t) {
  put_flag(ar, e.keep_fit_points());
  put(ar, static_cast<int32_t>(e.get_points_sample_type()));
  ar(e.get_neighbor_window());
  ar(e.get_mask());
  put_offset(ar, e.get_mask_offset());
}

void load(BinaryInputArchive& ar, ovix::Plane3DEstimator& e, std::uint32_t) {
  bool keep = false;
  get_flag(ar, keep);
  int32_t type = 0;
  get(ar, type);
  ovix::Size window;
  ar(window);
  Mat mask;
  ar(mask);
  const meridex::geometry::Point2i offset = get_offset(ar);
  ovix::Plane3DEstimator out(e);
  out.set_keep_fit_points(keep);
  out.set_points_sample_type(static_cast<ovix::Plane3DEstimator::PointSampleType>(type));
  if (!out.set_neighbor_window(window)) refuse("neighbour window is empty");
  apply_mask(out, mask);
  out.set_mask_offset(offset);
  e = out;
}

void save(BinaryOutputArchive& ar, const ovix::VolumeCalculator& c, std::uint32_t) {
  ar(c.get_mask());
  put_offset(ar, c.get_mask_offset());
  put(ar, c.get_minimum_height());
}

void load(BinaryInputArchive& ar, ovix::VolumeCalculator& c, std::uint32_t) {
  Mat mask;
  ar(mask);
  const meridex::geometry::Point2i offset = get_offset(ar);
  double minimum = 0;
  get(ar, minimum);
  ovix::VolumeCalculator out(c);
  apply_mask(out, mask);
  out.set_mask_offset(offset);
  if (!out.set_minimum_height(minimum)) refuse("minimum height is negative or not finite");
  c = out;
}

}  // namespace cereal

namespace ovix {
namespace serialize {

using detail::load_layout;
using detail::save_layout;

OVIX_SERIALIZE_RANGE3D_TYPES(OVIX_SERIALIZE_DEFINE_MEMBERS)

}  // namespace serialize
}  // namespace ovix
