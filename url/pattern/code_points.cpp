/*
 * Converts between UTF-8 text and code points for the pattern code. decode_utf8 walks the bytes
 * with decode_one, which turns every malformed sequence into U+FFFD and resumes at the next byte;
 * encode_utf8 writes each code point back with append_utf8. first_code_point decodes only the lead
 * code point.
 */
#include "code_points.h"

namespace url::pattern {

namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

// Decodes one code point at `pos`, advancing it; invalid sequences consume one byte.
char32_t decode_one(std::string_view text, std::size_t& pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  int length = 0;
  char32_t value = 0;
  char32_t minimum = 0;
  // C0 and C1 are excluded as lead bytes because any sequence they start is overlong.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    ++pos;
    return REPLACEMENT;
  }
  // A sequence cut off by the end of the text is replaced, consuming only the lead byte; for
  // example a trailing "\xE2\x82" yields two U+FFFD, since 0x82 is then rejected as a lead.
  if (pos + length > text.size()) {
    ++pos;
    return REPLACEMENT;
  }
  for (int i = 1; i < length; ++i) {
    const unsigned char next = byte(pos + i);
    // On a bad continuation byte only the lead is consumed, so that byte is decoded again as the
    // start of the next sequence.
    if ((next & 0xC0) != 0x80) {
      ++pos;
      return REPLACEMENT;
    }
    value = (value << 6) | (next & 0x3F);
  }
  // Rejects overlong forms (E0 80 80 gives 0, below 0x800), values past U+10FFFF (from F4 90
  // onward) and encoded surrogates (ED A0 80 gives U+D800).
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    ++pos;
    return REPLACEMENT;
  }
  pos += length;
  return value;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

std::u32string decode_utf8(std::string_view text) {
  std::u32string out;
  // Each code point takes at least one byte, so the byte count bounds the output size.
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) out.push_back(decode_one(text, pos));
  return out;
}

std::string encode_utf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) append_utf8(out, c);
  return out;
}

char32_t first_code_point(std::string_view text) {
  // Empty text yields U+FFFD, the same value as invalid text.
  if (text.empty()) return REPLACEMENT;
  std::size_t pos = 0;
  return decode_one(text, pos);
}

}  // namespace url::pattern
