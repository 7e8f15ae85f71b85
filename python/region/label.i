/* The annotation label document: key points, labelled regions and the label of one image.
 * Their vector, map and size fields come with those container and size classes. */

#ifndef PYOVIX_REGION_LABEL_I
#define PYOVIX_REGION_LABEL_I

%include "frame.i"
%include "geometry/values.i"
%include "match/values.i"

%{
#include "ovix/region/label.h"
%}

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
};

struct LabelRegion {
  meridex::geometry::Polygon2f polygon;
  float angle;
  float score;
  std::string name;
};

class Label {
 public:
  enum DataSetType { kUnknown = 0, kSegment = 1, kDetection = 2, kClassify = 3, kLocation = 4 };
  Label();
  virtual ~Label();
  ovix::extend::Label::DataSetType dataset_type;
  std::string name;
  float score;
  std::string origin_result;
};

}  // namespace extend
}  // namespace ovix

#endif
