// The blob/hole forest: foreground components (8-connected) and background components
// (4-connected) of a scene, each nested in the component just above its first pixel.

#include <algorithm>

#include "blob/detail/forest.h"
#include "engine/runs/runs.h"

namespace ovix {
namespace detail {

namespace {

// The label of the run holding pixel (x, y), -1 when no run does.
int label_at(const std::vector<Run>& runs, const std::vector<int>& labels, int x, int y) {
  // Runs must be sorted by row, then by start. The search finds the first run starting after x, so
  // only the run before it can hold the pixel. With row 3 holding [2, 5) and [8, 10), x = 6 lands
  // on [8, 10), steps back to [2, 5) and fails because x1 is exclusive.
  auto it = std::upper_bound(runs.begin(), runs.end(), Run{y, x, x},
                             [](const Run& a, const Run& b) { return a.y != b.y ? a.y < b.y : a.x0 < b.x0; });
  if (it == runs.begin()) return -1;
  --it;
  if (it->y != y || x < it->x0 || x >= it->x1) return -1;
  return labels[static_cast<size_t>(it - runs.begin())];
}

struct Component {
  std::vector<Run> runs;
  bool foreground;
  bool outer = false;
  int enclosing = -1;  // the label (of the other kind) just above the first pixel
};

// Derives children, prev and next from parent alone, so parents must be final before the call.
// Children come out in ascending node order, and the roots are chained as siblings too.
void link_siblings(std::vector<BlobNode>& nodes) {
  std::vector<int> roots;
  for (BlobNode& n : nodes) n.children.clear();
  for (size_t i = 0; i < nodes.size(); ++i) {
    const int p = nodes[i].parent;
    (p >= 0 ? nodes[static_cast<size_t>(p)].children : roots).push_back(static_cast<int>(i));
  }
  auto chain = [&](const std::vector<int>& ids) {
    for (size_t k = 0; k < ids.size(); ++k) {
      BlobNode& n = nodes[static_cast<size_t>(ids[k])];
      n.prev = k > 0 ? ids[k - 1] : -1;
      n.next = k + 1 < ids.size() ? ids[k + 1] : -1;
    }
  };
  chain(roots);
  for (const BlobNode& n : nodes) chain(n.children);
}

}  // namespace

std::vector<BlobNode> build_forest(const RunSet& foreground, const Rect& scene, ForestKind kind) {
  std::vector<BlobNode> nodes;
  if (kind == ForestKind::kWhole) {
    if (!foreground.empty()) {
      nodes.emplace_back();
      nodes.back().pixels = foreground;
    }
    return nodes;
  }
  const std::vector<Run>& fg_runs = foreground.runs();
  int nfg = 0, nbg = 0;
  const std::vector<int> fg_label = foreground.label_runs(8, nfg);
  // Opposite connectivities keep the nesting unambiguous: two foreground pixels touching at a
  // corner are one blob, and the background does not leak between them.
  const RunSet background = foreground.complement(scene);
  const std::vector<Run>& bg_runs = background.runs();
  const std::vector<int> bg_label = background.label_runs(4, nbg);

  std::vector<Component> fg(static_cast<size_t>(nfg)), bg(static_cast<size_t>(nbg));
  // Appending in run order keeps each component's first run at the front, which the lookups and
  // the sort below rely on.
  for (size_t k = 0; k < fg_runs.size(); ++k) fg[static_cast<size_t>(fg_label[k])].runs.push_back(fg_runs[k]);
  for (size_t k = 0; k < bg_runs.size(); ++k) {
    Component& c = bg[static_cast<size_t>(bg_label[k])];
    const Run& r = bg_runs[k];
    c.runs.push_back(r);
    if (r.y == scene.y || r.y == scene.y + scene.height - 1 || r.x0 == scene.x || r.x1 == scene.x + scene.width)
      c.outer = true;
  }
  for (Component& c : fg) {
    c.foreground = true;
    const Run& f = c.runs.front();
    // The pixel above a blob's first pixel cannot be foreground, or it would belong to the same
    // blob. On the scene's top row there is no run above, so enclosing stays -1 and the blob
    // becomes a root.
    c.enclosing = label_at(bg_runs, bg_label, f.x0, f.y - 1);
  }
  for (Component& c : bg) {
    c.foreground = false;
    const Run& f = c.runs.front();
    // By the same argument, the pixel above a hole's first pixel is foreground. Outer background
    // keeps -1.
    if (!c.outer) c.enclosing = label_at(fg_runs, fg_label, f.x0, f.y - 1);
  }

  // The components that become nodes, in the raster order of their first pixel.
  struct Pick {
    bool foreground;
    int index;
  };
  std::vector<Pick> picks;
  for (int i = 0; i < nfg; ++i) picks.push_back({true, i});
  if (kind != ForestKind::kForeground)
    for (int i = 0; i < nbg; ++i)
      if (kind == ForestKind::kAll || !bg[static_cast<size_t>(i)].outer) picks.push_back({false, i});
  auto first = [&](const Pick& p) -> const Run& {
    return (p.foreground ? fg : bg)[static_cast<size_t>(p.index)].runs.front();
  };
  std::sort(picks.begin(), picks.end(), [&](const Pick& a, const Pick& b) { return run_before(first(a), first(b)); });
  // Components that were not picked keep -1 here, so a blob lying in an unpicked outer background
  // becomes a root.
  std::vector<int> fg_node(static_cast<size_t>(nfg), -1), bg_node(static_cast<size_t>(nbg), -1);
  for (size_t i = 0; i < picks.size(); ++i)
    (picks[i].foreground ? fg_node : bg_node)[static_cast<size_t>(picks[i].index)] = static_cast<int>(i);

  nodes.resize(picks.size());
  for (size_t i = 0; i < picks.size(); ++i) {
    Component& c = (picks[i].foreground ? fg : bg)[static_cast<size_t>(picks[i].index)];
    BlobNode& n = nodes[i];
    n.label = picks[i].foreground ? 1 : 0;
    n.outer = c.outer;
    if (picks[i].foreground) {
      const int hole = c.enclosing;
      if (kind == ForestKind::kForeground) {
        // Through the hole to the blob around it.
        const int around = hole >= 0 ? bg[static_cast<size_t>(hole)].enclosing : -1;
        n.parent = around >= 0 ? fg_node[static_cast<size_t>(around)] : -1;
      } else {
        n.parent = hole >= 0 ? bg_node[static_cast<size_t>(hole)] : -1;
      }
    } else {
      n.parent = c.enclosing >= 0 ? fg_node[static_cast<size_t>(c.enclosing)] : -1;
    }
    // This empties the component's runs, so first() must not be used from here on.
    n.pixels = RunSet(std::move(c.runs));
  }
  link_siblings(nodes);
  return nodes;
}

// order[i] is the old index of the node that moves to place i, and no index may repeat because
// nodes are moved out. Nodes left out are dropped and their children become roots: with three
// nodes and order {2, 0}, new_id is {1, -1, 0}, so a parent of 1 turns into -1.
void reorder_forest(std::vector<BlobNode>& nodes, const std::vector<int>& order) {
  std::vector<int> new_id(nodes.size(), -1);
  for (size_t i = 0; i < order.size(); ++i) new_id[static_cast<size_t>(order[i])] = static_cast<int>(i);
  std::vector<BlobNode> out;
  out.reserve(order.size());
  for (int old : order) {
    out.push_back(std::move(nodes[static_cast<size_t>(old)]));
    int& p = out.back().parent;
    p = p >= 0 ? new_id[static_cast<size_t>(p)] : -1;
  }
  nodes = std::move(out);
  link_siblings(nodes);
}

}  // namespace detail
}  // namespace ovix
