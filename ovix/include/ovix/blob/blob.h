#pragma once
// Blob extraction and blob hierarchies.
//
// The tools and hierarchies are handles: copies share one implementation object, and the last
// copy destroys it.  A Blob refers to one node of the hierarchy it came from; its copies refer to
// the same node, and the node lives as long as any blob refers to it.

#include <memory>

namespace ovix {

class Blob {
 public:
  using Ptr = std::shared_ptr<Blob>;

  Blob() = default;
  Blob(const Blob&) = default;
  Blob& operator=(const Blob&) = default;
  virtual ~Blob() = default;

 protected:
  class Node;
  std::shared_ptr<const Node> node;
};

class BlobHierarchies {
 public:
  enum ConnectivityType : int {
    kWholeImageBlob = 0,
    kGrayScale = 1,
  };

  enum FilterType : int {
    kLabel = 0,
    kArea = 1,
    kChildrenCount = 2,
    kAngle = 3,
    kBBoxCenterX = 4,
    kBBoxCenterY = 5,
    kBBoxX = 6,
    KBBoxY = 7,
    kBBoxWidth = 8,
    kBBoxHeight = 9,
    kBoundaryLength = 10,
    kPerimeter = 11,
  };

  BlobHierarchies();
  BlobHierarchies(const BlobHierarchies&) = default;
  BlobHierarchies& operator=(const BlobHierarchies&) = default;
  virtual ~BlobHierarchies();

 protected:
  class Impl;
  std::shared_ptr<Impl> impl;
};

class ExtractBlobs {
 public:
  enum MorphOpType : int {
    kDilate3x1 = 0,
    kDilate1x3 = 1,
    kDilate3x3 = 2,
    kErode3x1 = 3,
    kErode1x3 = 4,
    kErode3x3 = 5,
    kOpen3x1 = 6,
    kOpen1x3 = 7,
    kOpen3x3 = 8,
    kClose3x1 = 9,
    kClose1x3 = 10,
    kClose3x3 = 11,
    kDilate = 12,
    kErode = 13,
    kOpen = 14,
    kClose = 15,
  };

  ExtractBlobs();
  ExtractBlobs(const ExtractBlobs&) = default;
  ExtractBlobs& operator=(const ExtractBlobs&) = default;
  virtual ~ExtractBlobs();

 protected:
  class Impl;
  class Labels;
  std::shared_ptr<Impl> impl;
  std::shared_ptr<Labels> labels;
  int min_area = 0;
  bool labels_valid = false;
};

enum BlobConnectivityType : int {
  kSingleWholeImageBlob = -1,
  kForegroundOnly = 0,
  kAllBlobs = 1,
  kBlobAndHole = 2,
};

class ExtractBlobsExc {
 public:
  enum FilterType : int {
    kLabel = 0,
    kArea = 1,
    kAngle = 2,
    kBBoxCenterX = 3,
    kBBoxCenterY = 4,
    kBBoxX = 5,
    kBBoxY = 6,
    kBBoxBottomRightX = 7,
    kBBoxBottomRightY = 8,
    kBBoxWidth = 9,
    kBBoxHeight = 10,
    kMassCenterX = 11,
    kMassCenterY = 12,
    kMinRectLongSide = 13,
    kMinRectShortSide = 14,
    kMinRectCenterX = 15,
    kMinRectCenterY = 16,
    kMinRectAngle = 17,
    kCircularity = 18,
    kRectangularity = 19,
  };

  enum FilterLogic : int {
    kAnd = 0,
    kOr = 1,
  };

  ExtractBlobsExc();
  ExtractBlobsExc(const ExtractBlobsExc&) = default;
  ExtractBlobsExc& operator=(const ExtractBlobsExc&) = default;
  virtual ~ExtractBlobsExc();

 protected:
  class Impl;
  std::shared_ptr<Impl> impl;
};

// One blob of an ExtractBlobsExc run with its measures.
class BlobExc {
 public:
  BlobExc();
  BlobExc(const BlobExc&) = default;
  BlobExc(BlobExc&&) = default;
  BlobExc& operator=(const BlobExc&) = default;
  BlobExc& operator=(BlobExc&&) = default;
  virtual ~BlobExc();

 protected:
  class Impl;
  std::shared_ptr<Impl> impl;
};

}  // namespace ovix
