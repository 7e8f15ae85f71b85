/* The annotation label document: key points, labelled regions and the label of one image, their
 * containers OvKeyPointVec, OvLabelRegionVec and StringStringMap, and the document operations.
 *
 * Rules of this file beyond the frame's:
 * - sequence and map fields take only their container proxies, never Python lists or dicts (their
 *   setters take pointers, which SWIG converts from proxies alone);
 * - the pointer form of parse_from_data reads no more bytes than its data provides: a count
 *   beyond the UTF-8 bytes of a str (or beyond a pointer view's elements, or above 0 with None)
 *   raises ValueError before the library is called.
 * The help texts come from region/label_help.tsv. */

#ifndef PYOVIX_REGION_LABEL_I
#define PYOVIX_REGION_LABEL_I

%include "frame.i"
%include <std_map.i>
%include "core/types.i"
%include "geometry/values.i"
%include "geometry/sequences.i"
%include "match/values.i"
%include "region/label_help.i"

%{
#include "ovix/region/label.h"
%}

namespace ovix {
namespace extend {
struct KeyPoint;
struct LabelRegion;
}  // namespace extend
}  // namespace ovix

%frame_sequence(OvKeyPointVec, std::vector<ovix::extend::KeyPoint>)
%frame_sequence(OvLabelRegionVec, std::vector<ovix::extend::LabelRegion>)
%frame_map_iterators(std::map<std::string, std::string>)
%template(StringStringMap) std::map<std::string, std::string>;

/* The count of the pointer form against the bytes its data provides. */
%typemap(check, noblock=1) size_t size {
  {
    Py_ssize_t frame_available = 0;
    PyObject *frame_data = swig_obj[1];
    const char *frame_refusal = NULL;
    if (PyUnicode_Check(frame_data)) {
      if (!PyUnicode_AsUTF8AndSize(frame_data, &frame_available)) SWIG_fail;
      if ($1 > static_cast<size_t>(frame_available)) frame_refusal = "the count exceeds the bytes of the data";
    } else if (frame_data == Py_None) {
      if ($1 > 0) frame_refusal = "the count exceeds the bytes of the data";
    } else if ($1 > static_cast<size_t>(PY_SSIZE_T_MAX)) {
      frame_refusal = "the count exceeds the bytes of the data";
    } else {
      frame_refusal = frame_pointer_refusal(frame_data, static_cast<Py_ssize_t>($1));
    }
    if (frame_refusal) {
      PyErr_Format(PyExc_ValueError, "in method '" "$symname" "', argument " "$argnum" " of type '" "$type" "': %s", frame_refusal);
      SWIG_fail;
    }
  }
}

%ignore ovix::extend::Label::kUnknown;
%ignore ovix::extend::Label::kSegment;
%ignore ovix::extend::Label::kDetection;
%ignore ovix::extend::Label::kClassify;
%ignore ovix::extend::Label::kLocation;

namespace ovix {
namespace extend {

struct KeyPoint {
  ovix::PointFeat point_feat;
  std::string name;
  std::map<std::string, std::string> ext_info;
};

struct LabelRegion {
  meridex::geometry::Polygon2f polygon;
  float angle;
  float score;
  std::vector<ovix::extend::KeyPoint> key_points;
  std::string name;
  std::map<std::string, std::string> ext_info;
};

class Label {
 public:
  enum DataSetType { kUnknown = 0, kSegment = 1, kDetection = 2, kClassify = 3, kLocation = 4 };
  Label();
  virtual ~Label();
  bool parse_from_file(const std::string &file_path);
  bool save_to_file(const std::string &file_path) const;
  bool parse_from_data(const char *label_data, size_t size);
  bool parse_from_data(const std::string &label_data);
  std::string serialize_to_string() const;
  ovix::extend::Label::DataSetType dataset_type;
  ovix::Size2d img_size;
  std::string name;
  float score;
  std::vector<ovix::extend::LabelRegion> regions;
  std::vector<meridex::geometry::Polygon2f> masks;
  std::vector<meridex::geometry::Polygon2f> hardcases;
  std::string origin_result;
  std::map<std::string, std::string> ext_info;
};

}  // namespace extend
}  // namespace ovix

%typemap(check) size_t size;

#endif
