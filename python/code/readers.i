/* The barcode readers: BarcodeReader (detection, decoding, both in one call; per-type decode
 * parameters shared with their proxies) and the single-type OvvBarcodeReader; the lists they
 * fill, OvBarTypeVec and OvBarcodeResultVec (RotateRect2fVec comes with the geometry sequences).
 *
 * Rules of this file beyond the frame's:
 * - lists are their container proxies only, never Python lists;
 * - a decode parameter is a proxy of any parameter class (a subclass passes a temporary share of
 *   the base) or None (an empty pointer, which the reader refuses); get_decode_param answers a
 *   new BarDecodeParam proxy with a share of the reader's object, or None;
 * - images are Mat proxies whose elements must lie in a live data block.
 * The help texts come from code/readers_help.tsv. */

#ifndef PYOVIX_CODE_READERS_I
#define PYOVIX_CODE_READERS_I

%include "frame.i"
%include "core/mat.i"
%include "geometry/shapes.i"
%include "geometry/sequences.i"
%include "code/values.i"
%include "code/readers_help.i"

%frame_enum_elements(ovix::BarType)
%frame_sequence(OvBarTypeVec, std::vector<ovix::BarType>)
%frame_sequence(OvBarcodeResultVec, std::vector<ovix::BarcodeResult>)
%frame_proxy_only_parameter(std::vector< ovix::BarType,std::allocator< ovix::BarType > > const &barcode_types)

/* The type list comes back as a new OvBarTypeVec holding a copy (SWIG would answer a tuple). */
%typemap(out, noblock=1) std::vector< ovix::BarType,std::allocator< ovix::BarType > > get_barcode_types {
  $result = SWIG_NewPointerObj(new std::vector<ovix::BarType>($1), $descriptor(std::vector<ovix::BarType> *), SWIG_POINTER_OWN);
}

%typemap(check, noblock=1) ovix::Mat const &image {
  if (!frame_elements_live($1)) SWIG_fail;
}

namespace ovix {

class BarcodeReader {
 public:
  BarcodeReader();
  void set_barcode_types(std::vector< ovix::BarType,std::allocator< ovix::BarType > > const &barcode_types);
  std::vector< ovix::BarType,std::allocator< ovix::BarType > > get_barcode_types();
  bool set_decode_param(std::shared_ptr< ovix::BarDecodeParam > const &decode_param);
  std::shared_ptr< ovix::BarDecodeParam > get_decode_param(ovix::BarType type);
  void set_decode_model_type(ovix::BarDecodeModelType decode_model_type);
  ovix::BarDecodeModelType get_decode_model_type();
  bool set_num_scanlines(int num_scanning);
  int get_num_scanlines();
  bool detect(ovix::Mat const &image,
              std::vector< meridex::geometry::RotateRect2f,std::allocator< meridex::geometry::RotateRect2f > > &regions);
  bool decode(ovix::Mat const &image, meridex::geometry::RotateRect2f const &region, ovix::BarcodeResult &result);
  bool detect_and_decode(ovix::Mat const &image,
                         std::vector< ovix::BarcodeResult,std::allocator< ovix::BarcodeResult > > &results,
                         bool keep_all_detections);
  ~BarcodeReader();
};

class OvvBarcodeReader {
 public:
  OvvBarcodeReader();
  ~OvvBarcodeReader();
  bool set_barcode_type(ovix::BarType barcode_type);
  ovix::BarType get_barcode_type() const;
  void set_enable_quiet_zone(bool enable);
  bool get_enable_quiet_zone() const;
  bool decode(ovix::Mat const &image, meridex::geometry::RotateRect2f const &region, ovix::BarcodeResult &result);
};

}  // namespace ovix

%typemap(check) ovix::Mat const &image;
%typemap(out) std::vector< ovix::BarType,std::allocator< ovix::BarType > > get_barcode_types;

#endif
