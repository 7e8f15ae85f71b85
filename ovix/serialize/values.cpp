// The vision-library values on both archives, each behind its class version word.

#include "serialize/detail/value_layouts.h"

namespace ovix {
namespace serialize {
namespace {

template <class T>
void save_layout(detail::Writer& ar, const T& value) {
  detail::save_versioned(ar, value);
}
template <class T>
void load_layout(cereal::BinaryInputArchive& ar, T& value) {
  detail::load_versioned(ar, value);
}

}  // namespace

OVIX_SERIALIZE_SMALL_VALUE_TYPES(OVIX_SERIALIZE_DEFINE_MEMBERS)

}  // namespace serialize
}  // namespace ovix
