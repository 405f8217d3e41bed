/*
 * Writes bytes as %XX escapes according to an EncodeSet, and turns such escapes back into bytes.
 */
#include "percent_encode.h"

#include "ascii.h"

namespace url::detail {

void append_percent_encoded_byte(std::string& out, unsigned char byte) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  // The high and low nibbles pick the two digits, so byte 0x20 becomes "%20".
  const char encoded[3] = {'%', HEX[byte >> 4], HEX[byte & 15]};
  out.append(encoded, 3);
}

void append_percent_encoded(std::string& out, std::string_view text, const EncodeSet& set) {
  std::size_t run = 0;  // start of the bytes kept as they are
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (!set.contains(c)) continue;
    // Unencoded bytes are copied as whole runs, with one append before each escape and one at the
    // end.
    out.append(text.data() + run, i - run);
    append_percent_encoded_byte(out, c);
    run = i + 1;
  }
  out.append(text.data() + run, text.size() - run);
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must exist and be hex. "%41" becomes 'A' (4*16+1 = 65), while a trailing "%4" or
    // "%G1" is copied unchanged.
    if (text[i] == '%' && i + 2 < text.size() && is_hex(text[i + 1]) && is_hex(text[i + 2])) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace url::detail
