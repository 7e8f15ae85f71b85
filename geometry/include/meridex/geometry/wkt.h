#pragma once
// Well-known text of points, line strings and polygons.
//
// Reading accepts exactly one geometry of the target's type (keyword case-insensitive, blanks
// between tokens); anything else, including a missing or surplus token, throws WktReadError and
// leaves the target unchanged. Rings are read open (a closing point repeating the first is dropped).

#include <string>

#include "meridex/geometry/exception.h"
#include "meridex/geometry/point.h"
#include "meridex/geometry/sequences.h"

namespace meridex {
namespace geometry {

std::string geometry_to_wkt(const Point2f& geometry);
std::string geometry_to_wkt(const Point2i& geometry);
std::string geometry_to_wkt(const LineString2f& geometry);
std::string geometry_to_wkt(const LineString2i& geometry);
std::string geometry_to_wkt(const Polygon2f& geometry);
std::string geometry_to_wkt(const Polygon2i& geometry);

void geometry_read_wkt(const std::string& wkt, Point2f& geometry);
void geometry_read_wkt(const std::string& wkt, Point2i& geometry);
void geometry_read_wkt(const std::string& wkt, LineString2f& geometry);
void geometry_read_wkt(const std::string& wkt, LineString2i& geometry);
void geometry_read_wkt(const std::string& wkt, Polygon2f& geometry);
void geometry_read_wkt(const std::string& wkt, Polygon2i& geometry);

// The type a text holds, told from its leading keyword and its number forms; an unsupported
// text throws WktReadError "Error: Not support geometry type.".
IGeometry::GeometryType wkt_geometry_type(const std::string& wkt);
std::string wkt_geoemtry_type_name(const std::string& wkt);

}  // namespace geometry
}  // namespace meridex
