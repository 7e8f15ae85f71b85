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

// A symbol's runs and where its digit codes lie among them: the first run of each, and whether
// either parity may stand there (the left half of EAN-13, UPC-A and UPC-E, whose parities carry
// a digit) or the odd (L) code alone (EAN-8's left half; the right-hand R code has the L code's
// widths).
struct Layout {
  std::vector<int> runs;
  std::vector<size_t> digit_at;
  std::vector<char> either_parity;
};

void add_digit(Layout& layout, int digit, bool even, bool either) {
  layout.digit_at.push_back(layout.runs.size());
  layout.either_parity.push_back(either);
  for (int k = 0; k < 4; ++k) layout.runs.push_back(kLWidths[digit][even ? 3 - k : k]);
}
void add_guard(Layout& layout, int count) { layout.runs.insert(layout.runs.end(), count, 1); }

bool digits_of(const std::string& text, size_t count, std::vector<int>& digits) {
  if (text.size() != count) return false;
  digits.clear();
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    digits.push_back(c - '0');
  }
  return true;
}


Layout layout_of(Symbology symbology, const std::string& text) {
  std::vector<int> d;
  Layout out;
  // Each digit code starts with a space after a bar (left half) or a bar after a space (right
  // half); the guards start and end with bars.
  if (symbology == kSymbolEAN13 || symbology == kSymbolUPCA) {
    if (!digits_of(symbology == kSymbolUPCA ? "0" + text : text, 13, d)) return {};
    add_guard(out, 3);
    for (int i = 0; i < 6; ++i) add_digit(out, d[1 + i], (kEan13Parity[d[0]] >> (5 - i)) & 1, true);
    add_guard(out, 5);
    for (int i = 0; i < 6; ++i) add_digit(out, d[7 + i], false, false);
    add_guard(out, 3);
  } else if (symbology == kSymbolEAN8) {
    if (!digits_of(text, 8, d)) return {};
    add_guard(out, 3);
    for (int i = 0; i < 4; ++i) add_digit(out, d[i], false, false);
    add_guard(out, 5);
    for (int i = 0; i < 4; ++i) add_digit(out, d[4 + i], false, false);
    add_guard(out, 3);
  } else if (symbology == kSymbolUPCE) {
    if (!digits_of(text, 8, d) || d[0] > 1) return {};
    const int parity = d[0] == 0 ? kUpcEParity[d[7]] : ~kUpcEParity[d[7]];
    add_guard(out, 3);
    for (int i = 0; i < 6; ++i) add_digit(out, d[1 + i], (parity >> (5 - i)) & 1, true);
    add_guard(out, 6);
  }
  return out;
}

// The like-edge distances of a line (modules, each measured over about a character around it,
// from the pattern's edge positions `at`): distance i runs from edge i to edge i + 2.  Empty where
// a module does not come out positive.
std::vector<double> like_edge_distances(const std::vector<double>& edges, const std::vector<int>& at) {
  const size_t n = at.size() - 1;
  constexpr size_t kSpan = 4;  // edges each way over which the module is measured (about a character)
  std::vector<double> out;
  for (size_t i = 0; i + 2 <= n; ++i) {
    const size_t j0 = i >= kSpan ? i - kSpan : 0, j1 = std::min(n, i + 2 + kSpan);
    const double module = (edges[j1] - edges[j0]) / (at[j1] - at[j0]);
    if (!(module > 0)) return {};
    out.push_back((edges[i + 2] - edges[i]) / module);
  }
  return out;
}

std::vector<int> edge_positions(const std::vector<int>& runs) {
  std::vector<int> at(runs.size() + 1, 0);
  for (size_t i = 0; i < runs.size(); ++i) at[i + 1] = at[i] + runs[i];
  return at;
}

}  // namespace

std::vector<int> upc_ean_runs(Symbology symbology, const std::string& text) { return layout_of(symbology, text).runs; }

bool edges_follow_runs(const std::vector<double>& edges, std::vector<int> runs, bool reversed) {
  const size_t n = runs.size();
  if (n < 3 || edges.size() != n + 1) return false;
  if (reversed) std::reverse(runs.begin(), runs.end());
  const std::vector<double> seen = like_edge_distances(edges, edge_positions(runs));
  if (seen.empty()) return false;
  for (size_t i = 0; i + 2 <= n; ++i)
    if (!(std::fabs(seen[i] - (runs[i] + runs[i + 1])) < 1.0)) return false;
  return true;
}

bool edges_fit_digits(const std::vector<double>& edges, Symbology symbology, const std::string& text, bool reversed) {
  const Layout layout = layout_of(symbology, text);
  const std::vector<int>& runs = layout.runs;
  const size_t n = runs.size();
  if (n < 3 || edges.size() != n + 1) return false;
  // The edges in reading order, as distances along the symbol from its start.
  std::vector<double> forward = edges;
  if (reversed) {
    std::reverse(forward.begin(), forward.end());
    for (double& x : forward) x = -x;
  }
  const std::vector<double> seen = like_edge_distances(forward, edge_positions(runs));
  if (seen.empty()) return false;
  for (size_t c = 0; c < layout.digit_at.size(); ++c) {
    // How far the like-edge distances that touch the code (from the run before it to the run
    // after it) lie from those of the code of widths w put in its place.
    const size_t s = layout.digit_at[c];
    const auto misfit = [&](const int* w) {
      const auto width = [&](size_t i) { return i >= s && i < s + 4 ? w[i - s] : runs[i]; };
      double sum = 0;
      for (size_t i = s - 1; i <= s + 3; ++i) sum += std::fabs(seen[i] - (width(i) + width(i + 1)));
      return sum;
    };
    const double own = misfit(&runs[s]);
    for (int digit = 0; digit < 10; ++digit)
      for (int even = 0; even <= (layout.either_parity[c] ? 1 : 0); ++even) {
        int w[4];
        for (int k = 0; k < 4; ++k) w[k] = kLWidths[digit][even ? 3 - k : k];
        if (!std::equal(w, w + 4, &runs[s]) && misfit(w) < own) return false;
      }
  }
  return true;
}

}  // namespace detail
}  // namespace code
}  // namespace ovix
