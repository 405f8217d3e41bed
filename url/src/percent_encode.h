// The URL Standard's percent-encode sets and percent-decoding.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace url::detail {

// A set of bytes that must be written as %XX. Bytes >= 0x80 are in every set:
// input is UTF-8, so a code point is encoded byte by byte.
class EncodeSet {
 public:
  constexpr EncodeSet() {
    for (unsigned c = 0; c < 0x20; ++c) add(static_cast<char>(c));
    for (unsigned c = 0x7F; c < 0x100; ++c) add(static_cast<char>(c));
  }
  constexpr EncodeSet with(std::string_view chars) const {
    EncodeSet set = *this;
    for (char c : chars) set.add(c);
    return set;
  }
  constexpr bool contains(unsigned char c) const { return (bits_[c >> 6] >> (c & 63)) & 1; }

 private:
  constexpr void add(char c) {
    auto b = static_cast<unsigned char>(c);
    bits_[b >> 6] |= std::uint64_t{1} << (b & 63);
  }
  std::uint64_t bits_[4] = {};
};

inline constexpr EncodeSet C0_CONTROL_SET{};
inline constexpr EncodeSet FRAGMENT_SET = C0_CONTROL_SET.with(" \"<>`");
inline constexpr EncodeSet QUERY_SET = C0_CONTROL_SET.with(" \"#<>");
inline constexpr EncodeSet SPECIAL_QUERY_SET = QUERY_SET.with("'");
inline constexpr EncodeSet PATH_SET = QUERY_SET.with("?^`{}");
inline constexpr EncodeSet USERINFO_SET = PATH_SET.with("/:;=@[\\]|");
inline constexpr EncodeSet COMPONENT_SET = USERINFO_SET.with("$%&+,");
inline constexpr EncodeSet FORM_SET = COMPONENT_SET.with("!'()~");

// Appends text to out with every byte in set written as %XX (upper-case hex).
void append_percent_encoded(std::string& out, std::string_view text, const EncodeSet& set);
void append_percent_encoded_byte(std::string& out, unsigned char byte);

// %XX with two hex digits becomes that byte; any other '%' stays as it is.
std::string percent_decode(std::string_view text);

}  // namespace url::detail
