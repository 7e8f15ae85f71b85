#pragma once

namespace meridex {
namespace geometry {

// Single-precision pi; every angle computation of the library uses this value.
constexpr float kPi = 3.1415927f;
// Tolerance of every tolerant float comparison of the library (strict: |a - b| < kEpsilon).
constexpr float kEpsilon = 1e-5f;

#ifndef SWIG  // implementation constants, not part of the scripting interface
// Derived angles, each the float nearest to its exact value.
constexpr float kTwoPi = 6.2831855f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kMinusThreeHalfPi = -4.712389f;
#endif

}  // namespace geometry
}  // namespace meridex
