#pragma once
// Binary output and input archives.
//
// An archive's bytes are the plain concatenation of the values written: little-endian fixed-width
// scalars, u64 element counts in front of sequences, no header, tag or padding.  Geometry values
// carry no version word; the first value of each vision-library type on an archive (nested ones
// included) is preceded by its u32 class version, taken from the process-wide class-version
// registry.  pop_buffer, clear and reset_buffer start a fresh record of the types met, so every
// byte sequence handed out can be read by a fresh input archive.
//
// Reading treats its bytes as outside input: every count is checked against the bytes that
// remain before anything large is allocated, and a short or damaged input throws the read error
// (cereal::Exception, "Failed to read N bytes from input stream! Read M"; a value that is there
// but that its type refuses, such as a damaged shape model or a shape of another type, throws
// cereal::Exception too, "the archived ..."), except that the bytes of a matrix that are no TIFF
// image of one throw the image decoder's exceptions::IOError.  A failed read leaves the fields
// read before it replaced.

#include <cstddef>
#include <memory>
#include <vector>

#include "meridex/geometry/linear.h"
#include "meridex/geometry/point.h"
#include "meridex/geometry/sequences.h"
#include "meridex/geometry/shapes.h"
#include "ovix/core/types.h"
#include "ovix/serialize/buffer.h"

namespace ovix {

class Mat;
class Pose3DRT;
class Plane3D;
class Sphere3D;
class Line3D;
class LineSeg3D;
class Circle3D;
class AlignedBox3D;
class Box3D;
class Cylinder3D;
class Code2DDecoderBase;
class DMCodeDecoder;
class QRCodeDecoder;
class OvvCode2DDecoder;
class RangeImage;
class HeightCalculator;
class Plane3DEstimator;
class VolumeCalculator;
class TemplateMatchModel;
class CalibBoardModel;
class CameraIntrinParamNoneLinear;
class CameraModel;
class PointPairCameraModel;
class CameraModelPack;

namespace serialize {

// Names without commas for the X-macro lists below.
using Point2fVector = std::vector<meridex::geometry::Point2f>;
using Point2iVector = std::vector<meridex::geometry::Point2i>;
using Ring2fVector = std::vector<meridex::geometry::Ring2f>;
using Ring2iVector = std::vector<meridex::geometry::Ring2i>;
using Vec3bValue = Vec<unsigned char, 3>;
using Vec3fValue = Vec<float, 3>;
using Vec3dValue = Vec<double, 3>;

// The archivable geometry types, without version words.
#define OVIX_SERIALIZE_GEOMETRY_TYPES(X)                                                              \
  X(meridex::geometry::Radian) X(meridex::geometry::Vector2f) X(meridex::geometry::Vector2i)          \
  X(meridex::geometry::Point2f) X(meridex::geometry::Point2i) X(meridex::geometry::Segment2f)         \
  X(meridex::geometry::Segment2i) X(meridex::geometry::Line2f) X(meridex::geometry::Ray2f)            \
  X(meridex::geometry::Ray2i) X(meridex::geometry::Size2f) X(meridex::geometry::Size2i)               \
  X(meridex::geometry::Rect2f) X(meridex::geometry::Rect2i) X(meridex::geometry::RotateRect2f)        \
  X(meridex::geometry::RotateRect2i) X(meridex::geometry::Arc2f) X(meridex::geometry::Circle2f)       \
  X(meridex::geometry::Circle2i) X(meridex::geometry::Ellipse2f) X(ovix::serialize::Point2fVector)    \
  X(ovix::serialize::Point2iVector) X(meridex::geometry::LineString2f)                                 \
  X(meridex::geometry::LineString2i) X(meridex::geometry::Ring2f) X(meridex::geometry::Ring2i)        \
  X(meridex::geometry::MultiPoint2f) X(meridex::geometry::MultiPoint2i)                                \
  X(meridex::geometry::MultiSegment2f) X(ovix::serialize::Ring2fVector)                                \
  X(ovix::serialize::Ring2iVector) X(meridex::geometry::Polygon2f) X(meridex::geometry::Polygon2i)    \
  X(meridex::geometry::MultiPolygon2f) X(meridex::geometry::MultiPolygon2i)

// The archivable vision-library values, each with its class version word.
#define OVIX_SERIALIZE_SMALL_VALUE_TYPES(X)                                                           \
  X(ovix::Point_<int>) X(ovix::Point_<float>) X(ovix::Point_<double>) X(ovix::Point3_<int>)          \
  X(ovix::Point3_<float>) X(ovix::Point3_<double>) X(ovix::serialize::Vec3bValue)                     \
  X(ovix::serialize::Vec3fValue) X(ovix::serialize::Vec3dValue) X(ovix::Size_<int>)                   \
  X(ovix::Size_<float>) X(ovix::Size_<double>) X(ovix::Scalar_<double>) X(ovix::Rect_<int>) X(ovix::Range)
#define OVIX_SERIALIZE_VALUE_TYPES(X) OVIX_SERIALIZE_SMALL_VALUE_TYPES(X) X(ovix::Mat)

// The archivable vision-library objects: the 3-D shapes (type code, then their fields) and the
// pose (its 4x4 matrix), each with its class version word.
#define OVIX_SERIALIZE_SHAPE3D_TYPES(X)                                                               \
  X(ovix::Plane3D) X(ovix::Sphere3D) X(ovix::Line3D) X(ovix::LineSeg3D) X(ovix::Circle3D)              \
  X(ovix::AlignedBox3D) X(ovix::Box3D) X(ovix::Cylinder3D) X(ovix::Pose3DRT)
// The range image (its data and frame) and the settings of the tools that measure it.
#define OVIX_SERIALIZE_RANGE3D_TYPES(X) \
  X(ovix::RangeImage) X(ovix::HeightCalculator) X(ovix::Plane3DEstimator) X(ovix::VolumeCalculator)
// The calibration board's description and the camera models.
#define OVIX_SERIALIZE_CALIB_TYPES(X)                                                          \
  X(ovix::CalibBoardModel) X(ovix::CameraIntrinParamNoneLinear) X(ovix::CameraModel)           \
  X(ovix::PointPairCameraModel) X(ovix::CameraModelPack)
#define OVIX_SERIALIZE_OBJECT_TYPES(X) \
  OVIX_SERIALIZE_SHAPE3D_TYPES(X) OVIX_SERIALIZE_RANGE3D_TYPES(X) OVIX_SERIALIZE_CALIB_TYPES(X)

// Trained models: a u64 byte count and the model's own stored form, behind the class version word.
#define OVIX_SERIALIZE_MODEL_TYPES(X) X(ovix::TemplateMatchModel)

#define OVIX_SERIALIZE_ARCHIVABLE_TYPES(X)                                                           \
  OVIX_SERIALIZE_GEOMETRY_TYPES(X) OVIX_SERIALIZE_VALUE_TYPES(X) OVIX_SERIALIZE_OBJECT_TYPES(X)      \
  OVIX_SERIALIZE_MODEL_TYPES(X)

// Tool objects with a stored form (their settings), each with its class version word; a derived
// decoder has a version entry of its own.
#define OVIX_SERIALIZE_TOOL_TYPES(X) \
  X(ovix::Code2DDecoderBase) X(ovix::DMCodeDecoder) X(ovix::QRCodeDecoder) X(ovix::OvvCode2DDecoder)

class BinaryOutputArchive {
 public:
  BinaryOutputArchive();
  BinaryOutputArchive(const BinaryOutputArchive&) = delete;
  BinaryOutputArchive& operator=(const BinaryOutputArchive&) = delete;
  virtual ~BinaryOutputArchive();

  // Hands out every byte written so far and empties the archive.
  Buffer pop_buffer();
  // Discards every byte written so far.
  void clear();
  // Raw bytes, with no length in front of them.
  BinaryOutputArchive& write(const char* data, size_t count);
  BinaryOutputArchive& write(const Buffer& buffer);

#define OVIX_SERIALIZE_DECLARE_SAVE(T)            \
  BinaryOutputArchive& write(const T& value);     \
  BinaryOutputArchive& operator&(const T& value) { return write(value); }
  OVIX_SERIALIZE_ARCHIVABLE_TYPES(OVIX_SERIALIZE_DECLARE_SAVE)
  OVIX_SERIALIZE_TOOL_TYPES(OVIX_SERIALIZE_DECLARE_SAVE)
#undef OVIX_SERIALIZE_DECLARE_SAVE

  struct State;

 private:
  std::unique_ptr<State> state;
};

class BinaryInputArchive {
 public:
  BinaryInputArchive();
  // The archive reads its own copy of the bytes.
  explicit BinaryInputArchive(const Buffer& buffer);
  BinaryInputArchive(const char* data, size_t count);
  BinaryInputArchive(const BinaryInputArchive&) = delete;
  BinaryInputArchive& operator=(const BinaryInputArchive&) = delete;
  virtual ~BinaryInputArchive();

  // Replaces the input and starts reading at its first byte with a fresh record of types.
  void reset_buffer(const Buffer& buffer);
  void reset_buffer(const char* data, size_t count);
  // The byte size of the whole input (read and unread).
  size_t byte_size() const;
  // The bytes not read yet.
  size_t remaining() const;

  // The next count bytes into out (which must hold count bytes) or appended to buffer; the read
  // error when fewer remain (out then holds those that did).
  BinaryInputArchive& read(char* out, size_t count);
  BinaryInputArchive& read(Buffer& buffer, size_t count);

#define OVIX_SERIALIZE_DECLARE_LOAD(T)      \
  BinaryInputArchive& read(T& value);       \
  BinaryInputArchive& operator&(T& value) { return read(value); }
  OVIX_SERIALIZE_ARCHIVABLE_TYPES(OVIX_SERIALIZE_DECLARE_LOAD)
  OVIX_SERIALIZE_TOOL_TYPES(OVIX_SERIALIZE_DECLARE_LOAD)
#undef OVIX_SERIALIZE_DECLARE_LOAD

  struct State;

 private:
  std::unique_ptr<State> state;
};

}  // namespace serialize
}  // namespace ovix
