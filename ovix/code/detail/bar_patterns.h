#pragma once
// The bar patterns of the EAN and UPC symbols, for checking a reading against the line it came
// from.  Their check digit catches one wrong digit, but a line read with its bars thinned or
// thickened (blur, ink spread, uneven light) can make a valid number of other digits, read
// either way; the edges of the line then do not follow the pattern of the number read.

#include <string>
#include <vector>

#include "code/detail/symbol_reader.h"

namespace ovix {
namespace code {
namespace detail {

// The widths (modules) of the bars and spaces of the EAN-13, EAN-8, UPC-A or UPC-E symbol whose
// text the decoder answers (UPC-A 12 digits, UPC-E 8 digits with the number system first), from
// the first bar of the start guard to the last of the end guard; empty for other symbologies and
// for a text that is no such symbol's.
std::vector<int> upc_ean_runs(Symbology symbology, const std::string& text);

// Whether the edges of one line across a symbol follow its runs (`reversed`: the line crosses
// them from the last to the first): as many edges as the runs have (one more), and every
// distance between two like edges (leading edge to leading edge of the next bar, trailing to
// trailing) less than a module off the pattern's, the module measured over the character
// around it.  Distances between like edges are what the symbology's own decoding rests on: ink
// spread and blur, which move the two edges of a bar apart or together, leave them.  A line of
// thinned bars read as another number loses or gains elements, or shifts a like edge by a whole
// module; the edges of a real photo (blur that shifts the slopes of narrow elements beside wide
// ones, modules of one or two pixels) stray by more than half a module where the number is right.
bool edges_follow_runs(const std::vector<double>& edges, std::vector<int> runs, bool reversed);

// Whether, on the edges of one line across an EAN or UPC symbol (as edges_follow_runs takes
// them), every digit of `text` is the digit code that fits best where it stands: of all codes
// that may stand there (either parity in a half whose parities carry a digit), none brings the
// like-edge distances that touch it closer to the line's.  A line that follows one number's runs
// within a module can follow another's as well where blur leaves its like edges halfway between
// two widths; the decoder that read it took the code nearest on that line, another line's edges
// show which is nearer on it.  False for a text that is no such symbol's.
bool edges_fit_digits(const std::vector<double>& edges, Symbology symbology, const std::string& text, bool reversed);

}  // namespace detail
}  // namespace code
}  // namespace ovix
