#pragma once
// Union-find over dense int labels whose roots are always the smallest label of their set, so
// that roots keep the order of the elements that created them (raster order for pixels and runs).

namespace ovix {
namespace detail {

inline int find_root(int* parent, int a) {
  int r = a;
  while (parent[r] != r) r = parent[r];
  while (parent[a] != r) {
    const int next = parent[a];
    parent[a] = r;
    a = next;
  }
  return r;
}

inline int unite(int* parent, int a, int b) {
  a = find_root(parent, a);
  b = find_root(parent, b);
  if (a < b) {
    parent[b] = a;
    return a;
  }
  parent[a] = b;
  return b;
}

}  // namespace detail
}  // namespace ovix
