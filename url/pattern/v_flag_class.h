// Character classes with the `v` flag's syntax (nested classes, "&&"
// intersection, "--" subtraction) evaluated into a plain class std::regex
// understands.
//
// std::regex compares bytes, and URL components reach it percent-encoded, so
// the set is computed over ASCII, plus one flag for whether it holds the
// code points beyond ASCII (any byte from 0x80 then matches). \s stands for
// the ASCII white space only; \p{} and \q{} are refused.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace url::pattern {

// Reads the class that starts at source[pos] ('['), leaving pos after its ']'.
std::expected<std::string, std::string> translate_v_flag_class(std::string_view source,
                                                               std::size_t& pos);

}  // namespace url::pattern
