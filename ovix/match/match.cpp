// Value model of the matching tools; the implementation objects gain their state with the tools.

#include "ovix/match/match.h"

namespace ovix {

// Must stay above the constructor: std::make_shared needs the complete type to build it.
class TemplateMatchDof::Impl {};
TemplateMatchDof::TemplateMatchDof() : impl(std::make_shared<Impl>()) {}
TemplateMatchDof::~TemplateMatchDof() = default;

class TemplateMatchModel::Impl {};
// Allocates a new Impl per default construction, so two models built this way start with separate
// state.
TemplateMatchModel::TemplateMatchModel() : impl(std::make_shared<Impl>()) {}
TemplateMatchModel::~TemplateMatchModel() = default;

class TemplateMatchRuntime::Impl {};
TemplateMatchRuntime::TemplateMatchRuntime() : impl(std::make_shared<Impl>()) {}
TemplateMatchRuntime::~TemplateMatchRuntime() = default;

class TemplateMatchResultSet::Impl {};
TemplateMatchResultSet::TemplateMatchResultSet() : impl(std::make_shared<Impl>()) {}
// The shared_ptr drops its reference here; Impl dies with the last owner.
TemplateMatchResultSet::~TemplateMatchResultSet() = default;

class TemplateMatchResult::Impl {};
// impl is non-null once this returns; a failed allocation throws std::bad_alloc.
TemplateMatchResult::TemplateMatchResult() : impl(std::make_shared<Impl>()) {}

}  // namespace ovix
