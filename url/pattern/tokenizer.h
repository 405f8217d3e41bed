// Splits a pattern string into tokens (names, regexp groups, modifiers, ...).
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace url::pattern {

enum class TokenType {
  open,
  close,
  regexp,
  name,
  character,
  escaped_character,
  other_modifier,
  asterisk,
  end,
  invalid_character,
};

struct Token {
  TokenType type = TokenType::invalid_character;
  std::size_t index = 0;  // code point index in the input
  std::u32string value;
};

// Strict tokenizing fails on a malformed pattern; lenient tokenizing turns the
// offending code points into invalid-character tokens instead.
enum class TokenizePolicy { strict, lenient };

std::expected<std::vector<Token>, std::string> tokenize(std::u32string_view input,
                                                        TokenizePolicy policy);

bool is_valid_name_code_point(char32_t code_point, bool first);

}  // namespace url::pattern
