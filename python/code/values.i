/* The barcode decode parameters and the barcode result.  The readers come with the reading
 * tools. */

#ifndef PYOVIX_CODE_VALUES_I
#define PYOVIX_CODE_VALUES_I

%include "frame.i"
%include "geometry/values.i"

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
enum BarCheckSumType {
  kBarCheckSumTypeCheckNone = 0,
  kBarCheckSumTypeVerify = 1,
  kBarCheckSumTypeVerifyAndTransmit = 2
};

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
%code_bar_decode_param(BarDecodeParamCode93)
%code_bar_decode_param(BarDecodeParamEAN13)
%code_bar_decode_param(BarDecodeParamEAN8)
%code_bar_decode_param(BarDecodeParamUPCA)
%code_bar_decode_param(BarDecodeParamUPCE)

class BarDecodeParamCode39 : public BarDecodeParam {
 public:
  BarDecodeParamCode39();
  virtual ~BarDecodeParamCode39();
  ovix::BarCheckSumType check_sum_character;
  bool full_ascii;
};

struct BarcodeResult {
  float score;
  std::string code_string;
  std::string error_msg;
  ovix::BarType barcode_type;
  meridex::geometry::RotateRect2f region;
};

}  // namespace ovix

#endif
