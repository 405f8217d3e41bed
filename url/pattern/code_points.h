// UTF-8 <-> code point conversion for the pattern tokenizer, which works on
// code points as the URL Pattern Standard does.
#pragma once

#include <string>
#include <string_view>

namespace url::pattern {

// Invalid UTF-8 (including encoded surrogates) becomes U+FFFD.
std::u32string decode_utf8(std::string_view text);
std::string encode_utf8(std::u32string_view text);
// The first code point of UTF-8 text, or U+FFFD when it is empty or invalid.
char32_t first_code_point(std::string_view text);

}  // namespace url::pattern
