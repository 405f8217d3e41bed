/*
 * Reads and writes application/x-www-form-urlencoded text. encode and serialize turn name-value
 * pairs into "a=b&c=d" text, and parse and decode read it back.
 */
#include "url/form_urlencoded.h"

#include <algorithm>

#include "percent_encode.h"
#include "utf8.h"

namespace url::form {

std::string encode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Space becomes '+', bytes in FORM_SET become percent-encoded, and every other byte is copied.
    if (c == ' ')
      out += '+';
    else if (detail::FORM_SET.contains(static_cast<unsigned char>(c)))
      detail::append_percent_encoded_byte(out, static_cast<unsigned char>(c));
    else
      out += c;
  }
  return out;
}

std::string serialize(const std::vector<Pair>& pairs) {
  std::string out;
  for (const auto& [name, value] : pairs) {
    if (!out.empty()) out += '&';
    out += encode(name);
    out += '=';
    out += encode(value);
  }
  return out;
}

std::string decode(std::string_view text) {
  std::string plus_as_space(text);
  // '+' becomes space before percent-decoding, so "%2B" stays a literal plus. Invalid UTF-8 in the
  // decoded bytes is repaired rather than refused.
  std::replace(plus_as_space.begin(), plus_as_space.end(), '+', ' ');
  std::string bytes = detail::percent_decode(plus_as_space);
  return detail::is_valid_utf8(bytes) ? bytes : detail::repair_utf8(bytes);
}

std::vector<Pair> parse(std::string_view input) {
  std::vector<Pair> pairs;
  std::size_t start = 0;
  // The <= runs once past the last '&', so the final piece is read and empty pieces are skipped. A
  // piece without '=' gets an empty value: "a&b=1" gives ("a", "") and ("b", "1").
  while (start <= input.size()) {
    std::size_t end = input.find('&', start);
    if (end == std::string_view::npos) end = input.size();
    std::string_view sequence = input.substr(start, end - start);
    if (!sequence.empty()) {
      std::size_t eq = sequence.find('=');
      std::string_view name = sequence.substr(0, eq);
      std::string_view value =
          eq == std::string_view::npos ? std::string_view() : sequence.substr(eq + 1);
      pairs.emplace_back(decode(name), decode(value));
    }
    start = end + 1;
  }
  return pairs;
}

}  // namespace url::form
