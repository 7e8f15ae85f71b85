#pragma once
// Drawing of geometry and text into images: the enumerations shared by every drawing function.
// Each has int as its underlying type, so every int the binding passes through is a valid value.
// The functions themselves are declared in shapes.h (geometry, markers, ellipses) and text.h
// (Hershey and Unicode text); ovix/draw.h includes all of them.

namespace ovix {

enum TextAnchor : int {
  kTextAnchorBottomLeft = 0,
  kTextAnchorTopLeft = 1,
};

enum LineType : int {
  kFilled = -1,
  kLine4 = 4,
  kLine8 = 8,
  kLineAA = 16,
};

enum MarkerType : int {
  kMarkerCircle = -1,
  kMarkerCross = 0,
  kMarkerTiltedCross = 1,
  kMarkerStar = 2,
  kMarkerDiamond = 3,
  kMarkerSquare = 4,
  kMarkerTriangleUp = 5,
  kMarkerTriangleDown = 6,
};

enum HersheyFonts : int {
  kFontHersheySimplex = 0,
  kFontHersheyPlain = 1,
  kFontHersheyDuplex = 2,
  kFontHersheyComplex = 3,
  kFontHersheyTriplex = 4,
  kFontHersheyComplexSmall = 5,
  kFontHersheyScriptSimplex = 6,
  kFontHersheyScriptComplex = 7,
  kFontItalic = 16,
};

}  // namespace ovix
