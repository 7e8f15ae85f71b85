// The vision-library values on both archives, each behind its class version word.

#include "serialize/detail/value_layouts.h"

namespace ovix {
namespace serialize {

using detail::load_layout;
using detail::save_layout;

OVIX_SERIALIZE_SMALL_VALUE_TYPES(OVIX_SERIALIZE_DEFINE_MEMBERS)

}  // namespace serialize
}  // namespace ovix
