#pragma once
// Barcode and 2-D code reading.
//
// The barcode readers are handles: copies share one reader, so a setting changed through one copy
// is seen through every copy, and the last copy frees it.  Decode parameters and results are
// plain values.

#include <memory>
#include <string>
#include <vector>

#include "meridex/geometry/sequences.h"
#include "meridex/geometry/shapes.h"
#include "ovix/core/types.h"

namespace ovix {

class Mat;
struct BarcodeResult;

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

// Finds and reads 1-D barcodes.
//
// detect marks every barcode-like area of the image: many parallel edges of high coherence,
// closed into one component per symbol; each region is the smallest rotated rectangle around
// it, its width axis along the reading direction.  decode warps the part of a region over the
// image upright (beyond the border the image counts as the symbol's light ground, unless a quiet
// zone is required), samples num_scanlines lines across the bars (each averaged over its share
// of the bar height, which keeps print defects and noise from breaking a line) and reads them
// with the types of the type list.  A reading needs two lines (the one line, if only one is
// sampled) that each read the same symbol on their own, EAN and UPC lines whose edges also follow
// the pattern of the number read: blur or uneven light can make a line of thinned bars, read
// backwards, a valid number of other digits.  Where no two lines of one binarisation read an EAN
// or UPC number, two lines that read it in any binarisations do (in every model; the second may
// be a line a pixel thin), their edges fitting each digit read better than any other digit's code,
// unless some line reads another number of that type.  The region of a read symbol is then tightened to
// its bars (first to last bar, bar tops to bar bottoms).  Images must be 8-bit with one or three
// channels; anything else, an empty image or a degenerate region answers false with error_msg
// saying why.  Results never depend on the thread count.
class BarcodeReader {
 public:
  BarcodeReader();
  BarcodeReader(const BarcodeReader&) = default;
  BarcodeReader(BarcodeReader&&) = default;
  BarcodeReader& operator=(const BarcodeReader&) = default;
  BarcodeReader& operator=(BarcodeReader&&) = default;
  ~BarcodeReader();

  // The types decode tries; an empty list or one holding kBarTypeNone means every type.
  void set_barcode_types(const std::vector<BarType>& barcode_types);
  std::vector<BarType> get_barcode_types();
  // Keeps the parameter object (shared, not copied) for the type its `type` field names; false
  // for an empty pointer or a type outside kBarTypeCode128..kBarTypeUPCE.  A Code 39 type needs a
  // BarDecodeParamCode39 object.
  bool set_decode_param(const std::shared_ptr<BarDecodeParam>& decode_param);
  // The object kept for the type (every type starts with a default one); empty for other values.
  std::shared_ptr<BarDecodeParam> get_decode_param(BarType type);
  // Fast reads each region once; Standard (the default) adds a second binarisation, the lines
  // padded with the region's light level where their ends are darker and, where EAN and UPC do
  // not read, a try on lines a pixel thin (at most 128); Advance also tries the region's other
  // axis and a doubled sampling for fine modules.
  void set_decode_model_type(BarDecodeModelType decode_model_type);
  BarDecodeModelType get_decode_model_type();
  // 1 to 256 lines (default 16); false, keeping the old value, otherwise.
  bool set_num_scanlines(int num_scanning);
  int get_num_scanlines();

  // Replaces regions with the barcode areas found, largest first; false for an unusable image.
  bool detect(const Mat& image, std::vector<meridex::geometry::RotateRect2f>& regions);
  // Reads the barcode inside region; false (barcode_type kBarTypeNone) when no listed type reads.
  bool decode(const Mat& image, const meridex::geometry::RotateRect2f& region, BarcodeResult& result);
  // Replaces results with one result per symbol read in the regions detect finds (a symbol found
  // in several, such as the parts a cover across its bars leaves, once, over all of them: parts
  // of one width, aligned, the gap between them shorter than either part's bars and the whole no
  // taller than it is long; two like symbols side by side, or one above the other taller
  // together than they are long, twice) and, when keep_all_detections, one per region where
  // nothing reads; false for an unusable image.
  bool detect_and_decode(const Mat& image, std::vector<BarcodeResult>& results, bool keep_all_detections);

 protected:
  class Settings;
  class Decoder;
  std::shared_ptr<Settings> settings;
  std::shared_ptr<Decoder> decoder;
};

// A reader for one symbology at a time, inside a region the caller knows.
class OvvBarcodeReader {
 public:
  OvvBarcodeReader() = default;
  OvvBarcodeReader(const OvvBarcodeReader&) = default;
  OvvBarcodeReader& operator=(const OvvBarcodeReader&) = default;

  // False, keeping the old type, for kBarTypeNone or a value that names no symbology.
  bool set_barcode_type(BarType barcode_type);
  BarType get_barcode_type() const;
  // When true the symbol needs a light zone of 10 modules before its start and after its end.
  void set_enable_quiet_zone(bool enable);
  bool get_enable_quiet_zone() const;
  bool decode(const Mat& image, const meridex::geometry::RotateRect2f& region, BarcodeResult& result);

 protected:
  BarcodeReader reader;
  BarType barcode_type = kBarTypeCode128;
  bool enable_quiet_zone = false;
  bool decoded = false;
};

// One decoded barcode.  A move leaves the source's strings empty and keeps its other members.
struct BarcodeResult {
  // The score of the decode, 0..1: of the scan lines across the region (num_scanlines of them)
  // that cross the symbol's bars, the share that each read the decoded symbol on their own (an
  // EAN or UPC line only when its edges also follow the pattern of the number read).  Lines
  // beyond the ends of the bars do not count, whether blank (a roomy region) or through marks
  // (the printed text, EAN and UPC guard bars reaching below the data bars).  1 for a clean
  // symbol, lower as its bars are blurred, noised or damaged, or covered between their ends (a
  // cover over the ends of the bars leaves shorter bars); 0 when nothing was read.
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

// The tunable settings of a 2-D code decoder.
struct Code2DDecoderParameter {
  int same_class_count = 0;  // reserved for training sets of several sources
  int version = -1;          // symbol version (-1: any)
  Code2DPolarity polarity = Code2DPolarity::kAnyPolarity;
  Range module_width_range = Range(-1, -1);  // module width in pixels (-1: any)
  Code2DPreProcessControlBit control_bit = Code2DPreProcessControlBit::kbyDeepNet;
  int increment = -1;     // weight increment of the local binarisation (-1: the decoder's own)
  bool mirrory = false;   // the symbol is read mirrored
  float amplification = 1.0f;
  float reduction = -1.0f;
};

// The outcome for one region.
struct Code2DResult {
  Code2DResult() = default;
  Code2DResult(bool valid, Code2DReaderInfos info, const std::string& code_string,
               const std::vector<uchar>& raw_result, const meridex::geometry::Ring2f& boundary)
      : valid(valid), info(info), code_string(code_string), raw_result(raw_result), boundary(boundary) {}

  bool valid = false;
  Code2DReaderInfos info = Code2DReaderInfos::kSuccess;
  std::string code_string;
  std::vector<uchar> raw_result;      // the symbol's decoded bytes
  meridex::geometry::Ring2f boundary;  // where the symbol was found, in image coordinates
};

// Codeword counts of a 2-D symbol.
struct ECB {
  ECB() = default;
  ECB(const uchar total, const uchar data, const uchar correctable, const uchar p)
      : number_total_codewords(total), number_data_codewords(data), capacity_correctable_error(correctable),
        p_value(p) {}
  uchar number_total_codewords = 0;
  uchar number_data_codewords = 0;
  uchar capacity_correctable_error = 0;
  uchar p_value = 0;
};

// Decodes 2-D codes that other tools have located, each given as a ring of four points lying
// within about one module of the symbol's edges.  Each ring's quadrilateral is warped, with a
// margin, onto a square; light-on-dark symbols are inverted, mirrored ones flipped, and the
// symbol is read there in each quarter turn of the square, so that what reads depends neither on
// which corner the ring starts at nor on how the symbol is turned; its corners are mapped back
// into the result's boundary, which starts at the same corner of the symbol however it lies.
//
// Polarity kAnyPolarity tries both; the module width range (pixels) only limits the sampling
// scale.  Training reads every sample with all variants and keeps what all samples share
// (polarity, mirroring, the range of module widths seen), so later reads try fewer variants.
// The time limit (milliseconds, <= 0: none) is checked between attempts: regions not finished
// in time answer kTimeout.  execute answers false (nothing decoded) for an empty image, a type
// other than OV_8UC1 or OV_8UC3 (results kInvalidImageType) or no region; a ring that is not four
// finite points around a positive area answers kInvalidROI.
class Code2DDecoderBase {
 public:
  virtual ~Code2DDecoderBase() = default;

  // Module widths in pixels, 1 <= min_val <= max_val <= 100; false (unchanged) otherwise.
  bool set_module_width_range(int min_val, int max_val);
  void get_module_width_range(int& min_val, int& max_val);
  void set_polarity(Code2DPolarity polarity);
  Code2DPolarity get_polarity() const;
  void set_time_limit(int time_limit_millisecond);
  long get_time_limit() const;
  bool train(const std::vector<Mat>& datasets_img, const std::vector<meridex::geometry::Ring2f>& datasets_regions,
             std::vector<std::string>& training_infos);
  void reset_trained_params();
  bool execute(const Mat& img, const std::vector<meridex::geometry::Ring2f>& regions,
               std::vector<Code2DResult>& results);

  // The stored form (the archives'): whether training has set the parameters, the parameters
  // and the time limit.
  bool trained = false;
  Code2DDecoderParameter params;
  int time_limit = 0;

 protected:
  explicit Code2DDecoderBase(Code2DModelType model) : model(model) {}
  Code2DModelType model;
};

class DMCodeDecoder : public Code2DDecoderBase {
 public:
  DMCodeDecoder() : Code2DDecoderBase(Code2DModelType::kDMECC200) {}
};

// Reads QR codes; the model type narrows or widens the symbologies tried (kAnyType: QR and
// Micro QR, kMicroQR: Micro QR, kDMECC200: DataMatrix, the others: QR).
class QRCodeDecoder : public Code2DDecoderBase {
 public:
  QRCodeDecoder() : Code2DDecoderBase(Code2DModelType::kQR) {}
  void set_model_type(Code2DModelType model_type) { model = model_type; }
};

// A DataMatrix decoder of its own, with the same operations.
class OvvCode2DDecoder {
 public:
  bool set_module_width_range(int min_val, int max_val) { return decoder.set_module_width_range(min_val, max_val); }
  void get_module_width_range(int& min_val, int& max_val) { decoder.get_module_width_range(min_val, max_val); }
  void set_polarity(Code2DPolarity polarity) { decoder.set_polarity(polarity); }
  Code2DPolarity get_polarity() const { return decoder.get_polarity(); }
  bool train(const std::vector<Mat>& datasets_img, const std::vector<meridex::geometry::Ring2f>& datasets_regions,
             std::vector<std::string>& training_infos) {
    return decoder.train(datasets_img, datasets_regions, training_infos);
  }
  void reset_trained_params() { decoder.reset_trained_params(); }
  void set_time_limit(int time_limit_millisecond) { decoder.set_time_limit(time_limit_millisecond); }
  int get_time_limit() const { return static_cast<int>(decoder.get_time_limit()); }
  bool execute(const Mat& img, const std::vector<meridex::geometry::Ring2f>& regions,
               std::vector<Code2DResult>& results) {
    return decoder.execute(img, regions, results);
  }

  DMCodeDecoder decoder;
};

}  // namespace ovix
