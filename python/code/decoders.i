/* The 2-D code decoders: the base Code2DDecoderBase with DMCodeDecoder and QRCodeDecoder, and the
 * standalone OvvCode2DDecoder; the lists they take and fill, StringVec and OvCode2DResultVec.
 *
 * Rules of this file beyond the frame's:
 * - image lists, region lists, message lists and result lists are their container proxies only,
 *   never Python lists;
 * - the module width range is read into two int element references (int *), such as an OvVec2i
 *   answers from its call operator; Python numbers are refused there;
 * - images are Mat proxies whose elements must lie in a live data block.
 * The help texts come from code/decoders_help.tsv. */

#ifndef PYOVIX_CODE_DECODERS_I
#define PYOVIX_CODE_DECODERS_I

%include "frame.i"
%include <std_string.i>
%include "core/mat.i"
%include "core/matvec.i"
%include "geometry/values.i"
%include "code/values.i"
%include "code/decoders_help.i"

%frame_sequence(StringVec, std::vector<std::string>)
%frame_sequence(OvCode2DResultVec, std::vector<ovix::Code2DResult>)
%frame_proxy_only_parameter(std::vector< meridex::geometry::Ring2f,std::allocator< meridex::geometry::Ring2f > > const &regions)
%frame_proxy_only_parameter(std::vector< meridex::geometry::Ring2f,std::allocator< meridex::geometry::Ring2f > > const &datasets_regions)

/* Python reaches the base only through the derived decoders. */
%nodefaultctor ovix::Code2DDecoderBase;

%typemap(check, noblock=1) ovix::Mat const &img {
  if (!frame_elements_live($1)) SWIG_fail;
}

namespace ovix {

class Code2DDecoderBase {
 public:
  virtual ~Code2DDecoderBase();
  bool set_module_width_range(int min_val, int max_val);
  void get_module_width_range(int &min_val, int &max_val);
  void set_polarity(ovix::Code2DPolarity polarity);
  ovix::Code2DPolarity get_polarity() const;
  void set_time_limit(int time_limit_millisecond);
  long get_time_limit() const;
  bool train(std::vector< ovix::Mat,std::allocator< ovix::Mat > > const &datasets_img,
             std::vector< meridex::geometry::Ring2f,std::allocator< meridex::geometry::Ring2f > > const &datasets_regions,
             std::vector< std::string,std::allocator< std::string > > &training_infos);
  void reset_trained_params();
  bool execute(ovix::Mat const &img,
               std::vector< meridex::geometry::Ring2f,std::allocator< meridex::geometry::Ring2f > > const &regions,
               std::vector< ovix::Code2DResult,std::allocator< ovix::Code2DResult > > &results);
};

class DMCodeDecoder : public Code2DDecoderBase {
 public:
  DMCodeDecoder();
  virtual ~DMCodeDecoder();
};

class QRCodeDecoder : public Code2DDecoderBase {
 public:
  QRCodeDecoder();
  virtual ~QRCodeDecoder();
  void set_model_type(ovix::Code2DModelType model_type);
};

class OvvCode2DDecoder {
 public:
  OvvCode2DDecoder();
  ~OvvCode2DDecoder();
  bool set_module_width_range(int min_val, int max_val);
  void get_module_width_range(int &min_val, int &max_val);
  void set_polarity(ovix::Code2DPolarity polarity);
  ovix::Code2DPolarity get_polarity() const;
  bool train(std::vector< ovix::Mat,std::allocator< ovix::Mat > > const &datasets_img,
             std::vector< meridex::geometry::Ring2f,std::allocator< meridex::geometry::Ring2f > > const &datasets_regions,
             std::vector< std::string,std::allocator< std::string > > &training_infos);
  void reset_trained_params();
  void set_time_limit(int time_limit_millisecond);
  int get_time_limit() const;
  bool execute(ovix::Mat const &img,
               std::vector< meridex::geometry::Ring2f,std::allocator< meridex::geometry::Ring2f > > const &regions,
               std::vector< ovix::Code2DResult,std::allocator< ovix::Code2DResult > > &results);
};

}  // namespace ovix

%typemap(check) ovix::Mat const &img;

#endif
