// Writes the seed inputs of the fuzz targets: archives of each fuzzed type and TIFF images of
// every depth and channel count.  Usage: make_seeds ARCHIVE_DIR TIFF_DIR
#include <fstream>
#include <string>

#include "fuzz_entries.h"

namespace {

void save(const std::string& path, const std::vector<char>& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

template <class T>
void seed(const std::string& dir, int selector, const T& value) {
  ovix::serialize::BinaryOutputArchive out;
  out & value & value;
  std::vector<char> bytes{static_cast<char>(selector)};
  const std::vector<char> body = meridex_fuzz::detail::bytes_of(out.pop_buffer());
  bytes.insert(bytes.end(), body.begin(), body.end());
  save(dir + "/seed_" + std::to_string(selector), bytes);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  namespace g = meridex::geometry;
  namespace s = ovix::serialize;
  const std::string a = argv[1];
  g::Ring2f ring;
  ring.assign({g::Point2f(0, 0), g::Point2f(0, 1), g::Point2f(1, 1)});
  g::Ring2i ring_i;
  ring_i.assign({g::Point2i(0, 0), g::Point2i(0, 1), g::Point2i(1, 1)});
  g::Polygon2i poly_i;
  poly_i.outer = ring_i;
  poly_i.inners.assign(1, ring_i);
  g::Polygon2f poly;
  poly.outer = ring;
  poly.inners.assign(2, ring);
  g::MultiPolygon2f mp;
  mp.assign(2, poly);
  g::MultiPolygon2i mp_i;
  mp_i.assign(2, poly_i);
  g::LineString2i ls;
  ls.assign(ring_i.begin(), ring_i.end());
  g::MultiSegment2f ms;
  ms.assign(2, g::Segment2f(g::Point2f(1, 2), g::Point2f(3, 4)));
  seed(a, 0, g::Point2f(1, 2));
  seed(a, 1, g::Rect2i(g::Point2i(1, 2), g::Size2i(3, 4)));
  seed(a, 2, g::RotateRect2f());
  seed(a, 3, g::Arc2f());
  seed(a, 4, ring);
  seed(a, 5, ls);
  seed(a, 6, ms);
  seed(a, 7, s::Ring2fVector(2, ring));
  seed(a, 8, poly_i);
  seed(a, 9, mp);
  seed(a, 10, mp_i);
  seed(a, 11, s::Point2iVector(ring_i.begin(), ring_i.end()));
  seed(a, 12, ovix::Point(1, 2));
  seed(a, 13, ovix::Point3_<double>(1, 2, 3));
  seed(a, 14, s::Vec3bValue(1, 2, 3));
  seed(a, 15, ovix::Scalar(1, 2, 3, 4));
  seed(a, 16, ovix::Rect(1, 2, 3, 4));
  seed(a, 17, ovix::Range(1, 2));
  seed(a, 18, ovix::Size_<double>(1, 2));
  seed(a, 19, g::Circle2i());
  for (int depth = OV_8U; depth <= OV_16F; ++depth) {
    for (int cn = 1; cn <= 4; ++cn) {
      ovix::Mat m(3 + cn, 2 + depth, OV_MAKETYPE(depth, cn));
      for (size_t i = 0; i < m.total() * m.elem_size(); ++i) m.data[i] = static_cast<unsigned char>(i * 7);
      std::vector<char> tiff;
      if (!s::detail::encode_tiff(m, tiff)) return 1;
      save(std::string(argv[2]) + "/seed_" + std::to_string(depth) + "_" + std::to_string(cn), tiff);
      if (depth == OV_8U) seed(a, 20 + cn - 1, m);
    }
  }
  return 0;
}
