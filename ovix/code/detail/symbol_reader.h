#pragma once
// The one door to the symbol decoder (ZXing-cpp): every reader of the code domain hands it an
// 8-bit one-channel image it has prepared (warped upright, padded, inverted as needed) and gets
// back what was read there, in that image's coordinates.

#include <string>
#include <vector>

#include "meridex/geometry/point.h"
#include "ovix/core/mat.h"

namespace ovix {
namespace code {
namespace detail {

enum Symbology : unsigned {
  kSymbolCode128 = 1u << 0,
  kSymbolCode39 = 1u << 1,
  kSymbolCode93 = 1u << 2,
  kSymbolEAN13 = 1u << 3,
  kSymbolEAN8 = 1u << 4,
  kSymbolUPCA = 1u << 5,
  kSymbolUPCE = 1u << 6,
  kSymbolDataMatrix = 1u << 7,
  kSymbolQR = 1u << 8,
  kSymbolMicroQR = 1u << 9,
};

struct ReadOptions {
  unsigned symbologies = 0;
  bool code39_full_ascii = false;
  bool code39_check_digit = false;  // verify the check character
  bool try_harder = true;
  // How gray becomes dark and light: the decoder's own threshold per line (1-D) or image, its
  // local-average threshold, or 128 for images the caller has binarised itself.
  enum class Threshold { kOwn, kLocal, kFixed } threshold = Threshold::kOwn;
  int min_line_count = 2;        // lines of a 1-D symbol that must agree
  int max_symbols = 1;
};

struct SymbolRead {
  Symbology symbology = kSymbolCode128;
  std::string text;
  std::vector<unsigned char> bytes;
  meridex::geometry::Point2f corners[4];  // top-left, top-right, bottom-right, bottom-left
  int line_count = 0;
};

// Reads the symbols of `image` (8-bit, one channel, any step); empty when none reads.
std::vector<SymbolRead> read_symbols(const Mat& image, const ReadOptions& options);

}  // namespace detail
}  // namespace code
}  // namespace ovix
