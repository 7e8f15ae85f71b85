#pragma once

namespace meridex {
namespace geometry {

// Abstract base of every geometry value type: it only tells which concrete type an object is.
class IGeometry {
 public:
  enum GeometryType {
    kRadian = 0,
    kSize2f = 2,
    kSize2i = 3,
    kPoint2f = 4,
    kPoint2i = 5,
    kVector2f = 6,
    kVector2i = 7,
    kSegment2f = 8,
    kSegment2i = 9,
    kLine2f = 10,
    kRay2f = 12,
    kRay2i = 13,
    kRing2f = 14,
    kRing2i = 15,
    kRect2f = 16,
    kRect2i = 17,
    kPolygon2f = 18,
    kPolygon2i = 19,
    kRotateRect2f = 20,
    kRotateRect2i = 21,
    kArc2f = 22,
    kCircle2f = 24,
    kCircle2i = 25,
    kLineString2f = 26,
    kLineString2i = 27,
    kMultiPoint2f = 28,
    kMultiPoint2i = 29,
    kMultiPolygon2f = 30,
    kMultiPolygon2i = 31,
    kEllipse2f = 32,
    kMultiSegment2f = 34,
    kMultiLineString2f = 36,
    kMultiLineString2i = 37,
  };

  // Virtual so that a geometry owned through its base is destroyed as its concrete type.
  virtual ~IGeometry() = default;

  virtual GeometryType type() const = 0;
  const char* type_name() const;

 protected:
  IGeometry() = default;
  IGeometry(const IGeometry&) = default;
  IGeometry& operator=(const IGeometry&) = default;
};

// Number of entries of the type-name table (codes 0 to 37).
constexpr int kGeometryTypeCount = 38;

// The printable, fully qualified name of a type code; codes without a class give a placeholder name.
const char* geometry_type_name(IGeometry::GeometryType code);

}  // namespace geometry
}  // namespace meridex
