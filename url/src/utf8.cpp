#include "utf8.h"

namespace url::detail {
namespace {

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";

struct Sequence {
  std::size_t length;  // bytes taken: the whole sequence, or what one U+FFFD replaces
  bool valid;
};

// The sequence at text[i], checked byte by byte with the decoder's bounds; an
// invalid one covers the lead byte and the continuation bytes still acceptable.
Sequence scan(std::string_view text, std::size_t i) {
  auto lead = static_cast<unsigned char>(text[i]);
  if (lead < 0x80) return {1, true};
  std::size_t needed = 0;
  unsigned char lower = 0x80, upper = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    needed = 2;
    if (lead == 0xE0) lower = 0xA0;
    if (lead == 0xED) upper = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    needed = 3;
    if (lead == 0xF0) lower = 0x90;
    if (lead == 0xF4) upper = 0x8F;
  } else {
    return {1, false};
  }
  std::size_t k = 1;
  for (; k <= needed; ++k) {
    if (i + k >= text.size()) return {k, false};
    auto b = static_cast<unsigned char>(text[i + k]);
    if (b < lower || b > upper) return {k, false};
    lower = 0x80;
    upper = 0xBF;
  }
  return {k, true};
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    Sequence s = scan(text, i);
    if (!s.valid) return false;
    i += s.length;
  }
  return true;
}

std::string repair_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (std::size_t i = 0; i < text.size();) {
    Sequence s = scan(text, i);
    if (s.valid)
      out.append(text.data() + i, s.length);
    else
      out += REPLACEMENT;
    i += s.length;
  }
  return out;
}

}  // namespace url::detail
