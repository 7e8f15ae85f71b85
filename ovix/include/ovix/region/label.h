#pragma once
// Annotation label documents: one label per image, made of labelled regions with named key
// points.  Every class is a plain value whose strings and containers belong to each object alone;
// a move leaves the source's strings and containers empty.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "meridex/geometry/sequences.h"
#include "ovix/core/types.h"
#include "ovix/core/features.h"

namespace ovix {
namespace extend {

// A named point of a labelled region.
struct KeyPoint {
  PointFeat point_feat;
  std::string name;
  std::map<std::string, std::string> ext_info;  // optional further information
};

// One labelled region.  Moving an object onto itself keeps it.
struct LabelRegion {
  LabelRegion() = default;
  LabelRegion(const LabelRegion&) = default;
  LabelRegion(LabelRegion&&) = default;
  LabelRegion& operator=(const LabelRegion&) = default;
  LabelRegion& operator=(LabelRegion&& other) noexcept {
    if (this != &other) {
      polygon = std::move(other.polygon);
      angle = other.angle;
      score = other.score;
      key_points = std::move(other.key_points);
      name = std::move(other.name);
      ext_info = std::move(other.ext_info);
    }
    return *this;
  }
  ~LabelRegion() = default;

  meridex::geometry::Polygon2f polygon;
  float angle = 0.0f;
  float score = 0.0f;
  std::vector<KeyPoint> key_points;
  std::string name;
  std::map<std::string, std::string> ext_info;
};

// The annotation document of one image.
class Label {
 public:
  enum DataSetType : int {
    kUnknown = 0,
    kSegment = 1,
    kDetection = 2,
    kClassify = 3,
    kLocation = 4,
  };

  Label() = default;
  Label(const Label&) = default;
  Label(Label&&) = default;
  Label& operator=(const Label&) = default;
  Label& operator=(Label&&) = default;
  virtual ~Label() = default;

  // Documents (label files, extension ".ovlabel", and serialized strings) are text: a header line
  // "ovlabel 1", then every field in declaration order, numbers in decimal (floats and doubles
  // with the digits that give them back exactly, infinities as "inf" and "-inf", a NaN as "nan"
  // or "-nan" followed, unless it is the plain quiet NaN, by its fraction bits as in
  // "nan(0x400001)"), strings as their byte count, a colon and their raw bytes, sequences and maps
  // as their count followed by their elements.  Every field round-trips bit for bit, whatever
  // bytes its strings hold and whatever its numbers are.  A float field reads its digits rounded
  // to float; one that rounds beyond the float range is refused.
  //
  // The readers answer false, and leave the document unchanged, for data that is not such a
  // document (a count beyond what the remaining bytes can hold included) or a file that cannot
  // be read or is larger than kMaxDocumentBytes; they read nothing beyond the bytes given.
  static constexpr size_t kMaxDocumentBytes = size_t(1) << 30;
  bool parse_from_file(const std::string& file_path);
  bool save_to_file(const std::string& file_path) const;
  bool parse_from_data(const std::string& label_data);
  // A null label_data reads as no bytes.
  bool parse_from_data(const char* label_data, size_t size);
  std::string serialize_to_string() const;

  DataSetType dataset_type = kUnknown;
  Size2d img_size;
  std::string name;  // the image type; not used by the library
  float score = 0.0f;
  std::vector<LabelRegion> regions;
  std::vector<meridex::geometry::Polygon2f> masks;
  // Difficult areas that need special attention in training.
  std::vector<meridex::geometry::Polygon2f> hardcases;
  std::string origin_result;  // the inference result the label started from
  std::map<std::string, std::string> ext_info;
};

}  // namespace extend
}  // namespace ovix
