// Value model of the matching tools; the implementation objects gain their state with the tools.

#include "ovix/match/match.h"

namespace ovix {

class RegionSearch::Impl {};
RegionSearch::RegionSearch() : impl(std::make_shared<Impl>()) {}

class RegionSearchResult::Impl {};
RegionSearchResult::RegionSearchResult() : impl(std::make_shared<Impl>()) {}

class RegionSearchResultSet::Impl {};
RegionSearchResultSet::RegionSearchResultSet() : impl(std::make_shared<Impl>()) {}

}  // namespace ovix
