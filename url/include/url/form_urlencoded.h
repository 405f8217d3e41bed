// application/x-www-form-urlencoded, as the URL Standard writes it.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace url::form {

using Pair = std::pair<std::string, std::string>;

// Byte serialiser: ASCII alphanumerics and *-._ kept, space as '+', every
// other byte as %XX with upper-case hex.
std::string encode(std::string_view text);
// name=value pairs joined by '&'.
std::string serialize(const std::vector<Pair>& pairs);
// Parser: split at '&', skip empty sequences, split at the first '=', '+' to space,
// percent-decode, invalid UTF-8 replaced by U+FFFD.
std::vector<Pair> parse(std::string_view input);
// Decoding of one name or value ('+' to space, percent-decode, UTF-8 repair).
std::string decode(std::string_view text);

}  // namespace url::form
