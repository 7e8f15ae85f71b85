#pragma once
// Barcode and 2-D code reading.

namespace ovix {

enum BarType {
  kBarTypeNone = 0,
  kBarTypeCode128 = 1,
  kBarTypeCode39 = 2,
  kBarTypeCode93 = 3,
  kBarTypeEAN13 = 4,
  kBarTypeEAN8 = 5,
  kBarTypeUPCA = 6,
  kBarTypeUPCE = 7,
};

enum BarDecodeModelType {
  kBarDecodeModelTypeAdvance = 0,
  kBarDecodeModelTypeFast = 1,
  kBarDecodeModelTypeStandard = 2,
};

enum BarCheckSumType {
  kBarCheckSumTypeCheckNone = 0,
  kBarCheckSumTypeVerify = 1,
  kBarCheckSumTypeVerifyAndTransmit = 2,
};

enum class Code2DModelType {
  kAnyType = 0,
  kDMECC200 = 1,
  kQR = 2,
  kQRM1 = 3,
  kQRM2 = 4,
  kMicroQR = 5,
};

enum class Code2DPolarity {
  kAnyPolarity = 0,
  kLightInDark = 1,
  kDarkInLight = 2,
};

enum class Code2DPreProcessControlBit {
  kOnlyBinary = 0,
  kWhole = 1,
  kbyDeepNet = 2,
};

enum class Code2DReaderInfos {
  kSuccess = 0,
  kDecodeFailure = 1,
  kTimeout = 2,
  kExistEmptyParameter = 3,
  kInvalidImageType = 4,
  kInvalidROI = 5,
};

enum class Code2DTrainInfos {
  kImageInvaild = -2,
  kTimeout = -1,
  kNotTraining = 0,
  kSuccess = 1,
  kFailureToEnhance = 2,
  kFailureToBinary = 3,
  kFailureToCorrection = 4,
  kFailureToFindVersion = 5,
  kFailureToReconstruct = 6,
  kFailureToDecode = 7,
};

enum class Code2DErrorCorrrectLevel {
  kGradeUnkown = 0,
  kGradeL = 1,
  kGradeM = 2,
  kGradeQ = 3,
  kGradeH = 4,
};

}  // namespace ovix
