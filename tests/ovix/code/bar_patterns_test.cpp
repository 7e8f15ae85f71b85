// The EAN and UPC bar patterns and the checks of a line's edges against them: lines drawn from a
// number's runs (module widths, ink spread, edge noise), crossed either way, and lines halfway
// between the patterns of two numbers, read as either.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "code/detail/bar_patterns.h"

namespace {

using ovix::code::detail::edges_fit_digits;
using ovix::code::detail::edges_follow_runs;
using ovix::code::detail::kSymbolEAN13;
using ovix::code::detail::kSymbolEAN8;
using ovix::code::detail::kSymbolUPCA;
using ovix::code::detail::kSymbolUPCE;
using ovix::code::detail::Symbology;
using ovix::code::detail::upc_ean_runs;

// The edges of a line across runs of `module` pixels from x = 20: each bar grown by `spread`
// pixels on either side (ink spread; negative thins it), each edge moved by up to `jitter`
// pixels; `reversed` crosses the runs from their end, the edges still in increasing x.
std::vector<double> drawn_edges(const std::vector<int>& runs, double module, double spread, double jitter,
                                bool reversed, unsigned seed = 1) {
  std::vector<int> order = runs;
  if (reversed) std::reverse(order.begin(), order.end());
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> shake(-jitter, jitter);
  std::vector<double> edges;
  double x = 20;
  for (size_t i = 0; i <= order.size(); ++i) {
    // Runs alternate bar, space, ... from a bar: an even edge opens a bar, an odd one closes it.
    edges.push_back(x + (i % 2 == 0 ? -spread : spread) + shake(rng));
    if (i < order.size()) x += order[i] * module;
  }
  return edges;
}

// Edge by edge, `a` moved the share `t` of the way to `b`.
std::vector<double> between(const std::vector<double>& a, const std::vector<double>& b, double t) {
  std::vector<double> out(a.size());
  for (size_t i = 0; i < a.size(); ++i) out[i] = a[i] + t * (b[i] - a[i]);
  return out;
}

struct Clean {
  const char* what;
  Symbology symbology;
  const char* text;
  double module, spread, jitter;
};

// Lines of a number's own bars follow its runs and fit each of its digits, crossed either way,
// with modules of a pixel and more, bars grown or thinned by ink and edges shaken by noise.
TEST(BarPatterns, LinesOfTheNumbersOwnBarsFitIt) {
  const Clean cases[] = {
      {"EAN-13, sharp", kSymbolEAN13, "5901234123457", 3.0, 0.0, 0.0},
      {"EAN-13, one-pixel modules", kSymbolEAN13, "9780441014989", 1.0, 0.0, 0.1},
      {"EAN-13, ink spread", kSymbolEAN13, "5901234123457", 2.5, 0.6, 0.0},
      {"EAN-13, thinned bars, noisy edges", kSymbolEAN13, "9780441014989", 2.0, -0.4, 0.3},
      {"UPC-A", kSymbolUPCA, "023942431015", 2.0, 0.3, 0.2},
      {"EAN-8", kSymbolEAN8, "55123457", 3.0, 0.2, 0.3},
      {"UPC-E", kSymbolUPCE, "04965802", 1.5, 0.2, 0.15},
      {"UPC-E, number system 1", kSymbolUPCE, "12345670", 2.0, -0.3, 0.2},
  };
  for (const Clean& c : cases)
    for (bool reversed : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (reversed ? ", reversed" : ""));
      const std::vector<int> runs = upc_ean_runs(c.symbology, c.text);
      ASSERT_FALSE(runs.empty());
      const std::vector<double> edges = drawn_edges(runs, c.module, c.spread, c.jitter, reversed);
      EXPECT_TRUE(edges_follow_runs(edges, runs, reversed));
      EXPECT_TRUE(edges_fit_digits(edges, c.symbology, c.text, reversed));
    }
}

struct Rival {
  const char* what;
  Symbology symbology;
  const char* truth;       // the number whose bars the line crosses
  bool truth_reversed;     // crossed from its end
  const char* read;        // the number read on it (forwards)
  double share;            // how far the line's edges lie from the truth's towards the other's
};

// A line blurred partway between the patterns of two numbers whose like-edge distances differ by
// a module at most follows both within a module; it fits the digits of the nearer one only.  The
// UPC-A crossed from its end as the EAN-13 of other digits is the misreading of a blurred photo;
// the others differ in one digit and the check digit, by codes of like-edge distances alike but
// for their ends (2 and 8, 7 and 8) and, in UPC-E, by the parities the check digit sets.
TEST(BarPatterns, ALineBetweenTwoNumbersFitsTheNearerOnly) {
  const Rival cases[] = {
      {"UPC-A reversed read as EAN-13", kSymbolEAN13, "0023942431015", true, "8574731738478", 0.45},
      {"EAN-13, 2 read as 8", kSymbolEAN13, "5901234123457", false, "5901834123451", 0.4},
      {"EAN-8, 2 read as 8", kSymbolEAN8, "55123457", false, "55183451", 0.45},
      {"UPC-E, 8 read as 7", kSymbolUPCE, "04965802", false, "04965705", 0.4},
  };
  for (const Rival& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<int> truth = upc_ean_runs(c.symbology, c.truth);
    const std::vector<int> read = upc_ean_runs(c.symbology, c.read);
    ASSERT_FALSE(truth.empty());
    ASSERT_EQ(truth.size(), read.size());
    const double module = 2.0;
    const std::vector<double> seen = drawn_edges(truth, module, 0.0, 0.0, c.truth_reversed);
    const std::vector<double> other = drawn_edges(read, module, 0.0, 0.0, false);
    const std::vector<double> line = between(seen, other, c.share);
    EXPECT_TRUE(edges_follow_runs(line, read, false));
    EXPECT_FALSE(edges_fit_digits(line, c.symbology, c.read, false));
    EXPECT_TRUE(edges_follow_runs(line, truth, c.truth_reversed));
    EXPECT_TRUE(edges_fit_digits(line, c.symbology, c.truth, c.truth_reversed));
    // Nearer the other number, the line fits it instead.
    const std::vector<double> past = between(seen, other, 1.0 - c.share);
    EXPECT_TRUE(edges_fit_digits(past, c.symbology, c.read, false));
    EXPECT_FALSE(edges_fit_digits(past, c.symbology, c.truth, c.truth_reversed));
  }
}

// Texts that are no such symbol's, and lines with an edge too many or too few, fit nothing.
TEST(BarPatterns, OtherTextsAndEdgeCountsFitNothing) {
  const std::vector<int> runs = upc_ean_runs(kSymbolEAN13, "5901234123457");
  const std::vector<double> edges = drawn_edges(runs, 2.0, 0.0, 0.0, false);
  struct Case {
    const char* what;
    Symbology symbology;
    std::string text;
    std::vector<double> edges;
  };
  std::vector<double> fewer(edges.begin(), edges.end() - 1), more = edges;
  more.push_back(edges.back() + 2.0);
  const Case cases[] = {
      {"twelve digits as EAN-13", kSymbolEAN13, "590123412345", edges},
      {"a letter", kSymbolEAN13, "59012341234X", edges},
      {"UPC-E of number system 2", kSymbolUPCE, "24965802", edges},
      {"an edge too few", kSymbolEAN13, "5901234123457", fewer},
      {"an edge too many", kSymbolEAN13, "5901234123457", more},
      {"no edges", kSymbolEAN13, "5901234123457", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(edges_fit_digits(c.edges, c.symbology, c.text, false));
  }
  // Edges that do not increase give no module.
  std::vector<double> backwards(edges.rbegin(), edges.rend());
  EXPECT_FALSE(edges_fit_digits(backwards, kSymbolEAN13, "5901234123457", false));
  EXPECT_FALSE(edges_follow_runs(backwards, runs, false));
}

}  // namespace
