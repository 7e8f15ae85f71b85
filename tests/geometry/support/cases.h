// The case tables the geometry tests share.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

// A named case whose check is bound to its operands, so that one table can mix geometry types.
struct BoundCase {
  std::string name;
  std::function<void()> check;
};

inline void run_cases(const std::vector<BoundCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.check();
  }
}

// A named case of a function of two geometries of fixed types, with the answer it must give.
template <typename A, typename B, typename Expected>
struct PairCase {
  std::string name;
  A a;
  B b;
  Expected expected;
};

// Runs `check` on each case, tracing its name.
template <typename A, typename B, typename Expected, typename Check>
void for_each_case(const std::vector<PairCase<A, B, Expected>>& cases, Check check) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    check(c);
  }
}
