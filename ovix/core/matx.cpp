// The cold paths of the fixed-size values' checks: the function text is built only on failure.

#include "ovix/core/matx.h"

namespace ovix {
namespace detail {

// Concatenates without checks, so element and member must be non-null C strings; "float", 3, 3,
// "Matx" gives "ovix::Matx<float,3,3>::Matx".
std::string matx_member_name(const char* element, int rows, int cols, const char* member) {
  return std::string("ovix::Matx<") + element + "," + std::to_string(rows) + "," + std::to_string(cols) + ">::" + member;
}

std::string vec_member_name(const char* element, int cn, const char* member) {
  return std::string("ovix::Vec<") + element + "," + std::to_string(cn) + ">::" + member;
}

// The count shapes both the expression and the reported line: a count of 4 yields "channels >= 4"
// and the line that value_list_check_line returns for 4.
void value_list_check_failed(const char* element, int rows, int cols, int count) {
  const std::string expr = "channels >= " + std::to_string(count);
  check_failed(expr.c_str(), matx_member_name(element, rows, cols, "Matx").c_str(), kTypesHeader,
               value_list_check_line(count));
}

void matx_check_failed(const char* expr, const char* element, int rows, int cols, const char* member, int line) {
  // The temporary string lives until this full expression ends, so its pointer is valid during the
  // call but must not be kept afterwards.
  check_failed(expr, matx_member_name(element, rows, cols, member).c_str(), kTypesHeader, line);
}

// The row count is fixed at 1 in the text, so only n varies: "double" and 3 end it with
// "Matx<double,1,3>".
void mat_to_matx_check_failed(const char* element, int n) {
  const std::string func =
      std::string("ovix::Mat::operator class ovix::Matx<") + element + ",1," + std::to_string(n) + ">";
  check_failed("data && dims <= 2 && rows == m && cols == n && channels() == 1", func.c_str(), "core/mat.inl", 891);
}

void vec_check_failed(const char* expr, const char* element, int cn, const char* member, int line) {
  check_failed(expr, vec_member_name(element, cn, member).c_str(), kTypesHeader, line);
}

}  // namespace detail
}  // namespace ovix
