#pragma once
// Barcode and 2-D code reading.
//
// The barcode readers are handles: copies share one reader, so a setting changed through one copy
// is seen through every copy, and the last copy frees it.  Decode parameters and results are
// plain values.

#include <memory>
#include <string>

#include "meridex/geometry/shapes.h"

namespace ovix {

enum BarType : int {
  kBarTypeNone = 0,
  kBarTypeCode128 = 1,
  kBarTypeCode39 = 2,
  kBarTypeCode93 = 3,
  kBarTypeEAN13 = 4,
  kBarTypeEAN8 = 5,
  kBarTypeUPCA = 6,
  kBarTypeUPCE = 7,
};

enum BarDecodeModelType : int {
  kBarDecodeModelTypeAdvance = 0,
  kBarDecodeModelTypeFast = 1,
  kBarDecodeModelTypeStandard = 2,
};

enum BarCheckSumType : int {
  kBarCheckSumTypeCheckNone = 0,
  kBarCheckSumTypeVerify = 1,
  kBarCheckSumTypeVerifyAndTransmit = 2,
};

// Decode settings for one symbology; the variants add what their symbology needs.
class BarDecodeParam {
 public:
  BarDecodeParam() = default;
  BarDecodeParam(const BarDecodeParam&) = default;
  BarDecodeParam& operator=(const BarDecodeParam&) = default;
  virtual ~BarDecodeParam() = default;

  BarType type = kBarTypeNone;
  // Whether the code must be framed by quiet zones.
  bool enable_quiet_zone = false;

 protected:
  explicit BarDecodeParam(BarType type) : type(type) {}
};

#define OVIX_BAR_DECODE_PARAM(Class, bar_type)  \
  class Class : public BarDecodeParam {         \
   public:                                      \
    Class() : BarDecodeParam(bar_type) {}       \
  };
OVIX_BAR_DECODE_PARAM(BarDecodeParamCode128, kBarTypeCode128)
OVIX_BAR_DECODE_PARAM(BarDecodeParamCode93, kBarTypeCode93)
OVIX_BAR_DECODE_PARAM(BarDecodeParamEAN13, kBarTypeEAN13)
OVIX_BAR_DECODE_PARAM(BarDecodeParamEAN8, kBarTypeEAN8)
OVIX_BAR_DECODE_PARAM(BarDecodeParamUPCA, kBarTypeUPCA)
OVIX_BAR_DECODE_PARAM(BarDecodeParamUPCE, kBarTypeUPCE)
#undef OVIX_BAR_DECODE_PARAM

class BarDecodeParamCode39 : public BarDecodeParam {
 public:
  BarDecodeParamCode39() : BarDecodeParam(kBarTypeCode39) {}

  BarCheckSumType check_sum_character = kBarCheckSumTypeCheckNone;
  // Whether the full-ASCII form of the code is decoded.
  bool full_ascii = false;
};

class BarcodeReader {
 public:
  BarcodeReader();
  BarcodeReader(const BarcodeReader&) = default;
  BarcodeReader(BarcodeReader&&) = default;
  BarcodeReader& operator=(const BarcodeReader&) = default;
  BarcodeReader& operator=(BarcodeReader&&) = default;
  ~BarcodeReader();

 protected:
  class Settings;
  class Decoder;
  std::shared_ptr<Settings> settings;
  std::shared_ptr<Decoder> decoder;
};

// A reader for one symbology at a time.
class OvvBarcodeReader {
 public:
  OvvBarcodeReader() = default;
  OvvBarcodeReader(const OvvBarcodeReader&) = default;
  OvvBarcodeReader& operator=(const OvvBarcodeReader&) = default;

 protected:
  BarcodeReader reader;
  BarType barcode_type = kBarTypeCode128;
  bool enable_quiet_zone = false;
  bool decoded = false;
};

// One decoded barcode.  A move leaves the source's strings empty and keeps its other members.
struct BarcodeResult {
  float score = 0.0f;
  std::string code_string;
  std::string error_msg;  // why decoding failed
  BarType barcode_type = kBarTypeNone;
  meridex::geometry::RotateRect2f region;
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
