#include <cstdio>

#include "meridex/geometry.h"

int main() {
  using namespace meridex::geometry;
  for (int code = 0; code < kGeometryTypeCount; ++code) {
    std::printf("%2d %s\n", code, geometry_type_name(static_cast<IGeometry::GeometryType>(code)));
  }
  return 0;
}
