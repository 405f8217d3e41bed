// Wildcard patterns for window labels: "?", "*", "**", bracketed classes with
// ranges and negation ("[!a-z]" or "[^a-z]"); case-sensitive, matching the
// whole label. Labels are plain text without "/", so "*" and "**" both match
// any run of characters. A "]" right after "[" or "[!" is a member of the class.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace url {

class LabelPattern {
 public:
  [[nodiscard]] static std::expected<LabelPattern, std::string> compile(std::string_view pattern);
  bool matches(std::string_view label) const;
  const std::string& text() const { return text_; }

 private:
  struct Token {
    enum class Kind : std::uint8_t { literal, any_one, any_run, char_class };
    Kind kind = Kind::literal;
    char32_t literal = 0;
    bool negated = false;
    std::vector<std::pair<char32_t, char32_t>> ranges;  // inclusive
    bool matches(char32_t c) const;
  };

  std::string text_;
  std::vector<Token> tokens_;
};

}  // namespace url
