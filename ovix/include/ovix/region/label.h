#pragma once
// Annotation label documents.

namespace ovix {
namespace extend {

class Label {
 public:
  enum DataSetType {
    kUnknown = 0,
    kSegment = 1,
    kDetection = 2,
    kClassify = 3,
    kLocation = 4,
  };
};

}  // namespace extend
}  // namespace ovix
