#pragma once
// The blob/hole forest of a foreground within a scene, shared by both blob tools and by
// BlobExc::connection.

#include <vector>

#include "ovix/blob/blob.h"
#include "ovix/region/run_set.h"

namespace ovix {
namespace detail {

struct BlobNode {
  RunSet pixels;
  unsigned char label = 1;  // 1 foreground blob, 0 hole or background
  bool outer = false;       // background reaching the scene's border
  int parent = -1, prev = -1, next = -1;
  std::vector<int> children;
};

// Which components become nodes.
enum class ForestKind {
  kWhole,          // the whole foreground as one node
  kForeground,     // foreground components; a blob's parent is the blob around its hole
  kAll,            // foreground and every background component
  kBlobsAndHoles,  // foreground components and the holes (background not reaching the border)
};

// Nodes in the raster order of their first pixel, links by index; roots are siblings of each
// other.  The foreground must lie inside scene.
std::vector<BlobNode> build_forest(const RunSet& foreground, const Rect& scene, ForestKind kind);

// Recomputes children, siblings after nodes were reordered: order[new id] = old id; nodes whose
// old id maps to nothing are dropped from the links.
void reorder_forest(std::vector<BlobNode>& nodes, const std::vector<int>& order);

}  // namespace detail
}  // namespace ovix
