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

// A seed of every archivable type: two blank values, by the type's place in the list.
struct BlankSeeds {
  std::string dir;
  int selector = 0;
  template <class T>
  void add() {
    seed(dir, selector++, meridex_fuzz::detail::blank<T>());
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  namespace g = meridex::geometry;
  namespace s = ovix::serialize;
  const std::string a = argv[1];
  BlankSeeds blanks{a};
#define MERIDEX_SEED(T) blanks.add<T>();
  OVIX_SERIALIZE_ARCHIVABLE_TYPES(MERIDEX_SEED)
#undef MERIDEX_SEED
  // Sequences and matrices with content.
  g::Ring2f ring;
  ring.assign({g::Point2f(0, 0), g::Point2f(0, 1), g::Point2f(1, 1)});
  g::Polygon2f poly;
  poly.outer = ring;
  poly.inners.assign(2, ring);
  g::MultiPolygon2f mp;
  mp.assign(2, poly);
  const int n = static_cast<int>(meridex_fuzz::detail::kTypeCount);
  seed(a, n + 24, ring);                 // selector 24: Ring2f
  seed(a, n + 33, mp);                   // selector 33: MultiPolygon2f
  for (int depth = OV_8U; depth <= OV_16F; ++depth) {
    for (int cn = 1; cn <= 4; ++cn) {
      ovix::Mat m(3 + cn, 2 + depth, OV_MAKETYPE(depth, cn));
      for (size_t i = 0; i < m.total() * m.elem_size(); ++i) m.data[i] = static_cast<unsigned char>(i * 7);
      std::vector<char> tiff;
      if (!s::detail::encode_tiff(m, tiff)) return 1;
      save(std::string(argv[2]) + "/seed_" + std::to_string(depth) + "_" + std::to_string(cn), tiff);
      if (depth == OV_8U) seed(a, 50 + n * cn, m);  // selector 50: Mat
    }
  }
  return 0;
}
