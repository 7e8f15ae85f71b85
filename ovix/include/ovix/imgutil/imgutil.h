#pragma once
// Image utilities: the viewer, sharpness evaluation, enhancement and tiling.

namespace ovix {

class ImageViewer {
 public:
  enum WindowMode {
    kWindowNormal = 0,
    kWindowAutoSize = 1,
  };
};

class ImgEnhancementLEPParam {
 public:
  enum ClipType {
    kClipByCDFRate = 0,
    kClipByFullScaleRate = 1,
  };
};

enum TileOrder {
  kTileOrderVertical = 0,
  kTileOrderHorizontal = 1,
};

class EvaluateImageSharpness {
 public:
  enum SharpnessMethod {
    kStepDiffer = 0,
    kSelfCorrelation = 1,
    kGradientEnergy = 2,
    kBandPassFilter = 3,
  };
};

}  // namespace ovix
