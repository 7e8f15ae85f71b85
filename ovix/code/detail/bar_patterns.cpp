// EAN and UPC patterns from their digits, and the check of a line's edges against them.

#include "code/detail/bar_patterns.h"

#include <algorithm>
#include <cmath>

namespace ovix {
namespace code {
namespace detail {
namespace {

// The odd-parity (L) digit codes as the widths space, bar, space, bar; the even-parity (G) code
// is the L code reversed, and the right-hand (R) code is the L code with bars and spaces swapped
// (the same widths, starting with a bar).
constexpr int kLWidths[10][4] = {{3, 2, 1, 1}, {2, 2, 2, 1}, {2, 1, 2, 2}, {1, 4, 1, 1}, {1, 1, 3, 2},
                                 {1, 2, 3, 1}, {1, 1, 1, 4}, {1, 3, 1, 2}, {1, 2, 1, 3}, {3, 1, 1, 2}};
// Parity of the six left digits of EAN-13 by the first digit (bit 5 the first digit: 1 even).
constexpr int kEan13Parity[10] = {0x00, 0x0B, 0x0D, 0x0E, 0x13, 0x19, 0x1C, 0x15, 0x16, 0x1A};
// Parity of UPC-E's six digits by its check digit, number system 0 (1 even); system 1 inverts.
constexpr int kUpcEParity[10] = {0x38, 0x34, 0x32, 0x31, 0x2C, 0x26, 0x23, 0x2A, 0x29, 0x25};

void add_digit(std::vector<int>& runs, int digit, bool even) {
  for (int k = 0; k < 4; ++k) runs.push_back(kLWidths[digit][even ? 3 - k : k]);
}
void add_guard(std::vector<int>& runs, int count) { runs.insert(runs.end(), count, 1); }

bool digits_of(const std::string& text, size_t count, std::vector<int>& digits) {
  if (text.size() != count) return false;
  digits.clear();
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    digits.push_back(c - '0');
  }
  return true;
}

}  // namespace

std::vector<int> upc_ean_runs(Symbology symbology, const std::string& text) {
  std::vector<int> d, runs;
  // Each digit code starts with a space after a bar (left half) or a bar after a space (right
  // half); the guards start and end with bars.
  if (symbology == kSymbolEAN13 || symbology == kSymbolUPCA) {
    if (!digits_of(symbology == kSymbolUPCA ? "0" + text : text, 13, d)) return {};
    add_guard(runs, 3);
    for (int i = 0; i < 6; ++i) add_digit(runs, d[1 + i], (kEan13Parity[d[0]] >> (5 - i)) & 1);
    add_guard(runs, 5);
    for (int i = 0; i < 6; ++i) add_digit(runs, d[7 + i], false);
    add_guard(runs, 3);
  } else if (symbology == kSymbolEAN8) {
    if (!digits_of(text, 8, d)) return {};
    add_guard(runs, 3);
    for (int i = 0; i < 4; ++i) add_digit(runs, d[i], false);
    add_guard(runs, 5);
    for (int i = 0; i < 4; ++i) add_digit(runs, d[4 + i], false);
    add_guard(runs, 3);
  } else if (symbology == kSymbolUPCE) {
    if (!digits_of(text, 8, d) || d[0] > 1) return {};
    const int parity = d[0] == 0 ? kUpcEParity[d[7]] : ~kUpcEParity[d[7]];
    add_guard(runs, 3);
    for (int i = 0; i < 6; ++i) add_digit(runs, d[1 + i], (parity >> (5 - i)) & 1);
    add_guard(runs, 6);
  }
  return runs;
}

bool edges_follow_runs(const std::vector<double>& edges, std::vector<int> runs, bool reversed) {
  const size_t n = runs.size();
  if (n < 3 || edges.size() != n + 1) return false;
  if (reversed) std::reverse(runs.begin(), runs.end());
  // The pattern's edge positions, modules from the first edge.
  std::vector<int> at(n + 1, 0);
  for (size_t i = 0; i < n; ++i) at[i + 1] = at[i] + runs[i];
  constexpr int kSpan = 4;  // edges each way over which the module is measured (about a character)
  for (size_t i = 0; i + 2 <= n; ++i) {
    const size_t j0 = i >= kSpan ? i - kSpan : 0, j1 = std::min(n, i + 2 + kSpan);
    const double module = (edges[j1] - edges[j0]) / (at[j1] - at[j0]);
    if (!(module > 0)) return false;
    const double seen = (edges[i + 2] - edges[i]) / module;
    if (!(std::fabs(seen - (runs[i] + runs[i + 1])) < 1.0)) return false;
  }
  return true;
}

}  // namespace detail
}  // namespace code
}  // namespace ovix
