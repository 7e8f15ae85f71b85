#pragma once
// The Eigen decompositions of Dense that several numerics units use (SVD, PCA, LDA, the matrix
// algebra and the small linear algebra).  Each is among the slowest code of the library to
// compile, so it is compiled once, in decompositions.cpp, and declared here for the others.  The
// solvers whose work sits in a member template are instantiated for a Dense argument: pass them a
// Dense, not an expression, or the unit compiles its own copy.

#include <Eigen/Eigenvalues>
#include <Eigen/LU>
#include <Eigen/SVD>

#include "dense.h"

extern template class Eigen::JacobiSVD<ovix::detail::Dense>;
extern template class Eigen::BDCSVD<ovix::detail::Dense>;
extern template class Eigen::PartialPivLU<ovix::detail::Dense>;
extern template class Eigen::EigenSolver<ovix::detail::Dense>;
extern template Eigen::EigenSolver<ovix::detail::Dense>& Eigen::EigenSolver<ovix::detail::Dense>::compute(
    const Eigen::EigenBase<ovix::detail::Dense>&, bool);
extern template class Eigen::SelfAdjointEigenSolver<ovix::detail::Dense>;
extern template Eigen::SelfAdjointEigenSolver<ovix::detail::Dense>&
Eigen::SelfAdjointEigenSolver<ovix::detail::Dense>::compute(const Eigen::EigenBase<ovix::detail::Dense>&, int);
