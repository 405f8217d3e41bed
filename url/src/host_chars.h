// Code points a host may not contain.
#pragma once

#include <string_view>

namespace url::detail {

// Works on single bytes, so bytes from 0x80 are never forbidden here.
constexpr bool is_forbidden_host_code_point(char c) {
  switch (c) {
    case '\0':
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
      return true;
    default:
      return false;
  }
}

// Adds every C0 control, '%' and DEL (0x7F) to the forbidden host code points.
constexpr bool is_forbidden_domain_code_point(char c) {
  auto b = static_cast<unsigned char>(c);
  return is_forbidden_host_code_point(c) || b <= 0x1F || c == '%' || b == 0x7F;
}

inline bool has_forbidden_domain_code_point(std::string_view text) {
  for (char c : text)
    if (is_forbidden_domain_code_point(c)) return true;
  return false;
}

}  // namespace url::detail
