// Value model of the image utilities; the implementation objects gain their state with the tools.

#include "ovix/imgutil/imgutil.h"

namespace ovix {

class EvaluateImageSharpness::Impl {};
EvaluateImageSharpness::EvaluateImageSharpness() : impl(std::make_shared<Impl>()) {}
EvaluateImageSharpness::~EvaluateImageSharpness() = default;

}  // namespace ovix
