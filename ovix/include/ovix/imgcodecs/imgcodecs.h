#pragma once
// Image file reading and writing: modes and encoder parameters; the multi-image container.

#include <vector>

#include "ovix/core/mat.h"

namespace ovix {

enum ImreadModes {
  kImreadUnchanged = -1,
  kImreadGrayscale = 0,
  kImreadColor = 1,
  kImreadAnyDepth = 2,
  kImreadAnyColor = 4,
  kImreadLoadGdal = 8,
  kImreadIgnoreOrientation = 128,
};

enum ImwriteFlags {
  kImwriteJpegQuality = 1,
  kImwriteJpegProgressive = 2,
  kImwriteJpegOptimize = 3,
  kImwriteJpegRstInterval = 4,
  kImwriteJpegLumaQuality = 5,
  kImwriteJpegChromaQuality = 6,
  kImwritePngCompression = 16,
  kImwritePngStrategy = 17,
  kImwritePngBilevel = 18,
  kImwriteTiffResunit = 256,
  kImwriteTiffXdpi = 257,
  kImwriteTiffYdpi = 258,
  kImwriteTiffCompression = 259,
};

enum ImwritePngStrategy {
  kImwritePngStrategyDefault = 0,
  kImwritePngStrategyFiltered = 1,
  kImwritePngStrategyHuffmanOnly = 2,
  kImwritePngStrategyRle = 3,
  kImwritePngStrategyFixed = 4,
};

namespace extend {

// Several images kept and stored together.  A copy holds its own matrix headers, which share the
// pixel data with the source's.
class OvImage {
 public:
  OvImage() = default;
  OvImage(const OvImage&) = default;
  OvImage(OvImage&&) = default;
  OvImage& operator=(const OvImage&) = default;
  OvImage& operator=(OvImage&&) = default;
  virtual ~OvImage() = default;

 protected:
  std::vector<Mat> images;
};

}  // namespace extend
}  // namespace ovix
