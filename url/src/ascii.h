// Byte classification shared by the parsers (ASCII only, locale-free).
#pragma once

#include <string>
#include <string_view>

namespace url::detail {

// OR-ing 0x20 maps 'A' to 'Z' onto 'a' to 'z' and leaves other bytes outside that range, so one
// comparison covers both cases.
constexpr bool is_alpha(char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_alnum(char c) { return is_alpha(c) || is_digit(c); }
constexpr bool is_hex(char c) { return is_digit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }
// Assumes is_hex(c). For example, 'B' becomes 'b', and 'b' - 'a' + 10 gives 11.
constexpr int hex_value(char c) { return is_digit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }
constexpr char to_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c | 0x20) : c; }
constexpr bool is_tab_or_newline(char c) { return c == '\t' || c == '\n' || c == '\r'; }
// True for C0 controls and space; bytes from 0x80 compare as unsigned and so are false.
constexpr bool is_c0_or_space(char c) { return static_cast<unsigned char>(c) <= 0x20; }

inline void append_lower(std::string& out, std::string_view text) {
  for (char c : text) out += to_lower(c);
}

// lower must already be lower-case, since only a is folded.
inline bool equals_ignore_case(std::string_view a, std::string_view lower) {
  if (a.size() != lower.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (to_lower(a[i]) != lower[i]) return false;
  return true;
}

// Two code points: an ASCII letter then ':' or '|' ("C:", "c|").
inline bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}
inline bool is_normalized_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_alpha(s[0]) && s[1] == ':';
}
// A drive letter followed by the end or by one of / \ ? #.
inline bool starts_with_windows_drive_letter(std::string_view s) {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  if (s.size() == 2) return true;
  char c = s[2];
  return c == '/' || c == '\\' || c == '?' || c == '#';
}

}  // namespace url::detail
