/* The values of barcode and 2-D code reading: the barcode decode parameters (shared between their
 * proxies and the readers), the barcode result, the 2-D code decoder parameters, the 2-D code
 * result and the codeword block.
 *
 * Rules of this file beyond the frame's:
 * - a parameter proxy holds its own std::shared_ptr; releasing it (or its delete function, which
 *   also ends the proxy's ownership) releases that share only; None or a deleted proxy as the
 *   object of a getter raises TypeError, as the object of a setter stores nothing;
 * - the 2-D code enumerations are registered with the other constants; their values cross as
 *   plain ints;
 * - a 2-D code result's raw bytes are a ByteVec field (a ByteVec proxy is copied in); the
 *   constructor takes any iterable of ints 0 to 255 as well.
 * The help texts come from code/values_help.tsv. */

#ifndef PYOVIX_CODE_VALUES_I
#define PYOVIX_CODE_VALUES_I

%include "frame.i"
%include "geometry/values.i"
%include "core/types.i"
%include "imgcodecs/imgcodecs.i"
%include "code/values_help.i"

%{
#include "ovix/code/code.h"
%}

/* The enumerations' values are registered with the other constants. */
%ignore ovix::kBarTypeNone;
%ignore ovix::kBarTypeCode128;
%ignore ovix::kBarTypeCode39;
%ignore ovix::kBarTypeCode93;
%ignore ovix::kBarTypeEAN13;
%ignore ovix::kBarTypeEAN8;
%ignore ovix::kBarTypeUPCA;
%ignore ovix::kBarTypeUPCE;
%ignore ovix::kBarCheckSumTypeCheckNone;
%ignore ovix::kBarCheckSumTypeVerify;
%ignore ovix::kBarCheckSumTypeVerifyAndTransmit;

%shared_ptr(ovix::BarDecodeParam)
%shared_ptr(ovix::BarDecodeParamCode128)
%shared_ptr(ovix::BarDecodeParamCode39)
%shared_ptr(ovix::BarDecodeParamCode93)
%shared_ptr(ovix::BarDecodeParamEAN13)
%shared_ptr(ovix::BarDecodeParamEAN8)
%shared_ptr(ovix::BarDecodeParamUPCA)
%shared_ptr(ovix::BarDecodeParamUPCE)
%frame_shared_ptr_self(ovix::BarDecodeParam)
%frame_shared_ptr_self(ovix::BarDecodeParamCode128)
%frame_shared_ptr_self(ovix::BarDecodeParamCode39)
%frame_shared_ptr_self(ovix::BarDecodeParamCode93)
%frame_shared_ptr_self(ovix::BarDecodeParamEAN13)
%frame_shared_ptr_self(ovix::BarDecodeParamEAN8)
%frame_shared_ptr_self(ovix::BarDecodeParamUPCA)
%frame_shared_ptr_self(ovix::BarDecodeParamUPCE)

namespace ovix {

enum BarType {
  kBarTypeNone = 0,
  kBarTypeCode128 = 1,
  kBarTypeCode39 = 2,
  kBarTypeCode93 = 3,
  kBarTypeEAN13 = 4,
  kBarTypeEAN8 = 5,
  kBarTypeUPCA = 6,
  kBarTypeUPCE = 7
};
enum BarDecodeModelType {};
enum BarCheckSumType {
  kBarCheckSumTypeCheckNone = 0,
  kBarCheckSumTypeVerify = 1,
  kBarCheckSumTypeVerifyAndTransmit = 2
};
/* Registered with the other constants. */
enum Code2DModelType {};
enum Code2DPolarity {};
enum Code2DPreProcessControlBit {};
enum Code2DReaderInfos {};

class BarDecodeParam {
 public:
  BarDecodeParam();
  virtual ~BarDecodeParam();
  ovix::BarType type;
  bool enable_quiet_zone;
};

%define %code_bar_decode_param(NAME)
class NAME : public BarDecodeParam {
 public:
  NAME();
  virtual ~NAME();
};
%enddef
%code_bar_decode_param(BarDecodeParamCode128)

class BarDecodeParamCode39 : public BarDecodeParam {
 public:
  ovix::BarCheckSumType check_sum_character;
  bool full_ascii;
  BarDecodeParamCode39();
  virtual ~BarDecodeParamCode39();
};

%code_bar_decode_param(BarDecodeParamCode93)
%code_bar_decode_param(BarDecodeParamEAN13)
%code_bar_decode_param(BarDecodeParamEAN8)
%code_bar_decode_param(BarDecodeParamUPCA)
%code_bar_decode_param(BarDecodeParamUPCE)

struct BarcodeResult {
  float score;
  std::string code_string;
  std::string error_msg;
  ovix::BarType barcode_type;
  meridex::geometry::RotateRect2f region;
};

struct ECB {
  uchar number_total_codewords;
  uchar number_data_codewords;
  uchar capacity_correctable_error;
  uchar p_value;
  ECB();
  ECB(uchar const total, uchar const data, uchar const correctable, uchar const p);
};

struct Code2DDecoderParameter {
  int same_class_count;
  int version;
  ovix::Code2DPolarity polarity;
  ovix::Range module_width_range;
  ovix::Code2DPreProcessControlBit control_bit;
  int increment;
  bool mirrory;
  float amplification;
  float reduction;
};

struct Code2DResult {
  bool valid;
  ovix::Code2DReaderInfos info;
  std::string code_string;
  std::vector< uchar > raw_result;
  meridex::geometry::Ring2f boundary;
  Code2DResult();
  Code2DResult(bool valid, ovix::Code2DReaderInfos info, std::string const &code_string,
               std::vector< uchar,std::allocator< uchar > > const &raw_result,
               meridex::geometry::Ring2f const &boundary);
};

}  // namespace ovix

#endif
