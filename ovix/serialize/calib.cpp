// The calibration board and the camera models on both archives.  Derived state is not stored:
// the intrinsics' matrices and validity follow from their nine numbers, and a pack's rectification
// maps are rebuilt on use.  An object is read whole and checked before it changes: a short input
// or a matrix of the wrong form leaves the target as it was.

#include <cmath>
#include <string>

#include "ovix/calib/calib.h"
#include "serialize/detail/value_layouts.h"

namespace cereal {

// The nested values' layouts: the pose's lives with the 3-D shapes, the others below.
void save(BinaryOutputArchive& ar, const ovix::Pose3DRT& pose, std::uint32_t);
void load(BinaryInputArchive& ar, ovix::Pose3DRT& pose, std::uint32_t);
#define OVIX_CALIB_CEREAL_DECLARE(T)                                \
  void save(BinaryOutputArchive& ar, const T& value, std::uint32_t); \
  void load(BinaryInputArchive& ar, T& value, std::uint32_t);
// Declared ahead of CalibLayouts because its functions pass nested values to ar(...), and cereal
// must find these overloads at that point.
OVIX_SERIALIZE_CALIB_TYPES(OVIX_CALIB_CEREAL_DECLARE)
#undef OVIX_CALIB_CEREAL_DECLARE

}  // namespace cereal

namespace ovix {
namespace serialize {
namespace detail {

namespace {

// Throws the same exception type as a short read, so callers handle both alike; the text reads,
// for instance, "the archived pixel scale is not finite".
[[noreturn]] void refuse(const char* what) { throw cereal::Exception(std::string("the archived ") + what); }

bool is_transform(const Mat& m) {
  // Shape and depth are settled before any element is read, since at<T>() is only meaningful when
  // T matches the stored depth. An empty matrix fails here, so callers that allow one test for it
  // first.
  if (m.dims != 2 || m.rows != 3 || m.cols != 3 || m.channels() != 1 || (m.depth() != OV_64F && m.depth() != OV_32F))
    return false;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      const double v = m.depth() == OV_64F ? m.at<double>(r, c) : m.at<float>(r, c);
      if (!std::isfinite(v)) return false;
    }
  return true;
}

// Brings an accepted float or double matrix to one depth, so later code can use at<double>()
// without asking which was archived.
Mat as_double(const Mat& m) {
  Mat out;
  m.convert_to(out, OV_64FC1);
  return out;
}

}  // namespace

struct CalibLayouts {
  static void save(Writer& ar, const CameraIntrinParamNoneLinear& p) {
    int w = 0, h = 0;
    double v[9];
    // The nine numbers keep these positions in the archive and are handed to the constructor in
    // the same order by load; swapping two on one side would silently exchange parameters.
    p.get_param(w, h, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
    put(ar, static_cast<int32_t>(w));
    put(ar, static_cast<int32_t>(h));
    for (double d : v) put(ar, d);
    ar(p.get_intrinsic());
    ar(p.get_distoration());
    put_flag(ar, p.is_valid());
  }
  static void load(cereal::BinaryInputArchive& ar, CameraIntrinParamNoneLinear& p) {
    int32_t w = 0, h = 0;
    get(ar, w);
    get(ar, h);
    double v[9];
    for (double& d : v) get(ar, d);
    Mat intr, dist;
    // The matrices and the flag are read only to move past them, because save writes them and the
    // next value starts after the flag. Their contents are dropped, and the object is built from
    // the size and the nine numbers.
    ar(intr);
    ar(dist);
    bool flag = false;
    get_flag(ar, flag);
    p = CameraIntrinParamNoneLinear(w, h, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
  }

  static void save(Writer& ar, const CameraModel& m) {
    const std::string& name = m.get_camera_name();
    // The name is stored as a 64-bit byte count followed by its raw characters without a
    // terminator, so a five-character name takes 13 bytes and an empty one takes 8.
    put(ar, static_cast<uint64_t>(name.size()));
    ar.saveBinary(name.data(), name.size());
    ar(m.get_camera_param());
    ar(m.get_camera_pose());
  }
  static void load(cereal::BinaryInputArchive& ar, CameraModel& m) {
    // read_payload_size() rejects a count larger than the remaining input before the string is
    // allocated, so a damaged length cannot cause a huge allocation.
    std::string name(read_payload_size(ar), '\0');
    ar.loadBinary(name.data(), name.size());
    CameraIntrinParamNoneLinear param;
    Pose3DRT pose;
    ar(param);
    ar(pose);
    // Assigned only once name, parameters and pose are all read; an exception from any of them
    // leaves m untouched.
    m = CameraModel(param, name, pose);
  }

  static void save(Writer& ar, const PointPairCameraModel& m) {
    put(ar, static_cast<int32_t>(m.calib_type));
    ar(m.model);
  }
  static void load(cereal::BinaryInputArchive& ar, PointPairCameraModel& m) {
    int32_t type = 0;
    get(ar, type);
    Mat model;
    ar(model);
    // An empty matrix is refused too, unlike the pack's rectification transform, which may be
    // absent.
    if (!is_transform(model)) refuse("point-pair model is not a 3x3 matrix of finite floats");
    m.calib_type = static_cast<PointPairCameraModel::PointPairCalibType>(type);
    m.model = as_double(model);
  }

  static void save(Writer& ar, const CameraModelPack& p) {
    ar(p.nonlinear_model);
    ar(p.linear_model);
    put(ar, p.pixel_scale);
    ar(p.camera_size);
    ar(p.rectify_size);
    put_flag(ar, p.calibrated);
    ar(p.rectify_pose);
    ar(p.rectify_transform);
    put(ar, static_cast<int32_t>(p.calib_type));
  }
  static void load(cereal::BinaryInputArchive& ar, CameraModelPack& p) {
    // Starting from a default pack means that members not in the archive come out at their
    // defaults rather than keeping values that belonged to the old p.
    CameraModelPack out;
    ar(out.nonlinear_model);
    ar(out.linear_model);
    get(ar, out.pixel_scale);
    ar(out.camera_size);
    ar(out.rectify_size);
    get_flag(ar, out.calibrated);
    ar(out.rectify_pose);
    Mat transform;
    ar(transform);
    int32_t type = 0;
    get(ar, type);
    // Tested on the raw integer, before the cast to the enum; both end values are accepted.
    if (type < kTranslationRotationScale || type > kNoneLinear) refuse("camera calibration type is unknown");
    // Empty stands for a pack without a rectification transform and is let through; anything else
    // must be a finite 3x3 matrix.
    if (!transform.empty() && !is_transform(transform)) refuse("rectification transform is not a 3x3 matrix");
    if (!std::isfinite(out.pixel_scale)) refuse("pixel scale is not finite");
    out.calib_type = static_cast<CameraCalibType>(type);
    out.rectify_transform = transform.empty() ? Mat() : as_double(transform);
    // A stored rectified region is kept only when it is whole and of a size the pack would make
    // itself; otherwise it is recomputed from the model on first use.
    const int64_t pixels = static_cast<int64_t>(out.rectify_size.width) * out.rectify_size.height;
    // The empty test comes first because at<double>(0, 0) needs an element, and the conversion
    // above makes that element a double. Width and height are tested separately since two negative
    // sizes have a positive product. The product is formed in 64 bits, so 65536 x 65536 does not
    // wrap to 0. The limit is 268435456 pixels: 16384 x 16384 just passes, 16385 x 16384 does not.
    const bool whole = !out.rectify_transform.empty() && out.rectify_transform.at<double>(0, 0) > 0 &&
                       out.rectify_size.width > 0 && out.rectify_size.height > 0 && pixels <= (int64_t{1} << 28);
    // Only the size is cleared; the transform and pose stay as read.
    if (!whole) out.rectify_size = Size();
    p = out;
  }

  static void save(Writer& ar, const CalibBoardModel& b) {
    put(ar, static_cast<int32_t>(b.type));
    put(ar, static_cast<int32_t>(b.background));
    put(ar, static_cast<int32_t>(b.grid_width));
    put(ar, static_cast<int32_t>(b.grid_height));
    // put() writes a member at its own width while load reads a double here, so scale has to stay
    // a double or the flag after it would be misread.
    put(ar, b.scale);
    put_flag(ar, b.detected);
  }
  static void load(cereal::BinaryInputArchive& ar, CalibBoardModel& b) {
    // Holds type, background, grid width and grid height in the order save writes them. Locals
    // take all the fields first, so input that ends midway does not leave the board half updated.
    int32_t v[4];
    for (int32_t& i : v) get(ar, i);
    double scale = 0;
    get(ar, scale);
    bool detected = false;
    get_flag(ar, detected);
    b.type = static_cast<CalibBoardModel::BoardType>(v[0]);
    b.background = static_cast<CalibBoardModel::BoardBackGround>(v[1]);
    b.grid_width = v[2];
    b.grid_height = v[3];
    b.scale = scale;
    b.detected = detected;
  }
};

}  // namespace detail
}  // namespace serialize
}  // namespace ovix

namespace cereal {

// Forwards cereal's free functions to CalibLayouts. The version number is ignored, so every stored
// version is read with the same field list; a changed layout would need to look at it.
#define OVIX_CALIB_CEREAL_LAYOUT(T)                                                                  \
  void save(BinaryOutputArchive& ar, const T& value, std::uint32_t) {                                \
    ovix::serialize::detail::CalibLayouts::save(ar, value);                                          \
  }                                                                                                  \
  void load(BinaryInputArchive& ar, T& value, std::uint32_t) { ovix::serialize::detail::CalibLayouts::load(ar, value); }
OVIX_SERIALIZE_CALIB_TYPES(OVIX_CALIB_CEREAL_LAYOUT)
#undef OVIX_CALIB_CEREAL_LAYOUT

}  // namespace cereal

namespace ovix {
namespace serialize {

using detail::load_layout;
using detail::save_layout;

// Each write() or read() made here goes through save_layout or load_layout to ar(value), where
// cereal handles the version word and then calls the forwarding functions above. The
// using-declarations let the macro's unqualified calls resolve.
OVIX_SERIALIZE_CALIB_TYPES(OVIX_SERIALIZE_DEFINE_MEMBERS)

}  // namespace serialize
}  // namespace ovix
