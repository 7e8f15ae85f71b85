#pragma once
// How the core's operations report bad arguments: always by throwing, so that no caller reads a
// half-built result as success.

#include <string>

namespace ovix {
namespace detail {

// Builds an ArgumentsError, hands it to the error hook when exceptions are switched on, throws.
[[noreturn]] void throw_arguments_error(const std::string& msg, const char* func);

}  // namespace detail
}  // namespace ovix
