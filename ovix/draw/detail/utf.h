#pragma once
// Decoding of UTF-8 and UTF-16 text into code points; every malformed sequence becomes one
// U+FFFD and decoding goes on after it.

#include <cstdint>
#include <string>
#include <vector>

namespace ovix {
namespace draw_detail {

constexpr char32_t kReplacement = 0xFFFD;

inline std::vector<char32_t> decode_utf8(const std::string& s) {
  std::vector<char32_t> out;
  out.reserve(s.size());
  const size_t n = s.size();
  for (size_t i = 0; i < n;) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    int len = 0;
    char32_t cp = 0, min = 0;
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    } else if (b >= 0xC2 && b <= 0xDF) {
      len = 2, cp = b & 0x1F, min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
      len = 3, cp = b & 0x0F, min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
      len = 4, cp = b & 0x07, min = 0x10000;
    }
    int k = 1;
    for (; len > 0 && k < len && i + k < n; ++k) {
      const unsigned char c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) break;
      cp = (cp << 6) | (c & 0x3F);
    }
    if (len == 0 || k < len || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back(kReplacement);
      i += len == 0 ? 1 : k;  // a bad lead byte alone, or the lead with its valid continuations
    } else {
      out.push_back(cp);
      i += len;
    }
  }
  return out;
}

// One UTF-16 unit per wchar_t; a value above 0xFFFF is taken as a whole code point.
inline std::vector<char32_t> decode_utf16(const std::wstring& s) {
  std::vector<char32_t> out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    const uint32_t u = static_cast<uint32_t>(s[i]);
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < s.size()) {
      const uint32_t v = static_cast<uint32_t>(s[i + 1]);
      if (v >= 0xDC00 && v <= 0xDFFF) {
        out.push_back(0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
        ++i;
        continue;
      }
    }
    out.push_back((u >= 0xD800 && u <= 0xDFFF) || u > 0x10FFFF ? kReplacement : static_cast<char32_t>(u));
  }
  return out;
}

}  // namespace draw_detail
}  // namespace ovix
