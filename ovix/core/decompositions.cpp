// The one instantiation of the shared decompositions (detail/decompositions.h).
#include "detail/decompositions.h"

// Compiles Eigen's decomposition classes for Dense in this translation unit by explicit
// instantiation.
template class Eigen::JacobiSVD<ovix::detail::Dense>;
template class Eigen::BDCSVD<ovix::detail::Dense>;
template class Eigen::PartialPivLU<ovix::detail::Dense>;
template class Eigen::EigenSolver<ovix::detail::Dense>;
// compute is itself a member template, which instantiating the class leaves out, so it is
// instantiated separately for its argument type.
template Eigen::EigenSolver<ovix::detail::Dense>& Eigen::EigenSolver<ovix::detail::Dense>::compute(
    const Eigen::EigenBase<ovix::detail::Dense>&, bool);
template class Eigen::SelfAdjointEigenSolver<ovix::detail::Dense>;
template Eigen::SelfAdjointEigenSolver<ovix::detail::Dense>&
Eigen::SelfAdjointEigenSolver<ovix::detail::Dense>::compute(const Eigen::EigenBase<ovix::detail::Dense>&, int);
