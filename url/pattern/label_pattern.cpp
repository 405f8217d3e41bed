/*
 * Compiles a glob-style pattern for one host label into tokens and matches labels against it code
 * point by code point. '?' is any one character, '*' is any run, "[...]" is a class of characters
 * and ranges, and anything else is a literal. Pattern and label are both decoded from UTF-8 first,
 * so each token consumes one whole code point.
 */
#include "url/label_pattern.h"

#include "code_points.h"

namespace url {

namespace {

constexpr std::size_t MAX_LABEL_PATTERN_LENGTH = 4096;

}  // namespace

bool LabelPattern::Token::matches(char32_t c) const {
  switch (kind) {
    case Kind::literal:
      return c == literal;
    case Kind::any_one:
      return true;
    case Kind::any_run:
      // A run is never tested against a character; matches() handles it separately.
      return false;
    case Kind::char_class: {
      bool inside = false;
      for (const auto& [low, high] : ranges) inside = inside || (c >= low && c <= high);
      return inside != negated;
    }
  }
  return false;
}

std::expected<LabelPattern, std::string> LabelPattern::compile(std::string_view pattern) {
  // The limit applies to the UTF-8 bytes, before decoding.
  if (pattern.size() > MAX_LABEL_PATTERN_LENGTH) return std::unexpected("label pattern too long");
  const std::u32string text = pattern::decode_utf8(pattern);
  const auto make = [](Token::Kind kind, char32_t literal) {
    Token token;
    token.kind = kind;
    token.literal = literal;
    return token;
  };
  LabelPattern result;
  result.text_ = std::string(pattern);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char32_t c = text[i];
    if (c == U'?') {
      result.tokens_.push_back(make(Token::Kind::any_one, 0));
    } else if (c == U'*') {
      while (i + 1 < text.size() && text[i + 1] == U'*') ++i;
      if (result.tokens_.empty() || result.tokens_.back().kind != Token::Kind::any_run) {
        result.tokens_.push_back(make(Token::Kind::any_run, 0));
      }
    } else if (c == U'[') {
      Token token = make(Token::Kind::char_class, 0);
      std::size_t j = i + 1;
      // A leading '!' or '^' negates the class. A ']' directly after '[' or after the negation is
      // a member, not the end, as in "[]a]".
      if (j < text.size() && (text[j] == U'!' || text[j] == U'^')) {
        token.negated = true;
        ++j;
      }
      const std::size_t first = j;
      bool closed = false;
      for (; j < text.size(); ++j) {
        if (text[j] == U']' && j != first) {
          closed = true;
          break;
        }
        char32_t high = text[j];
        // A '-' between two members makes a range, while a '-' before the closing ']' is a
        // literal, so "[a-]" holds 'a' and '-'.
        if (j + 2 < text.size() && text[j + 1] == U'-' && text[j + 2] != U']') {
          high = text[j + 2];
          if (high < text[j]) {
            return std::unexpected("reversed range in label pattern '" + result.text_ + "'");
          }
          token.ranges.emplace_back(text[j], high);
          j += 2;
        } else {
          token.ranges.emplace_back(text[j], text[j]);
        }
      }
      if (!closed) return std::unexpected("unclosed '[' in label pattern '" + result.text_ + "'");
      result.tokens_.push_back(std::move(token));
      // i lands on the closing ']', and the loop step moves past it.
      i = j;
    } else {
      result.tokens_.push_back(make(Token::Kind::literal, c));
    }
  }
  return result;
}

bool LabelPattern::matches(std::string_view label) const {
  const std::u32string text = pattern::decode_utf8(label);
  // Greedy scan with one resume point: every token other than a run matches
  // exactly one character, so retrying from the latest run is enough.
  std::size_t t = 0;
  std::size_t p = 0;
  std::size_t star_token = tokens_.size();
  std::size_t star_text = 0;
  // Example: "a*c" on "abc". 'a' matches, and the run records t=1. 'c' then fails on 'b', so the
  // run absorbs 'b' and 'c' matches at t=2.
  while (t < text.size()) {
    if (p < tokens_.size() && tokens_[p].kind == Token::Kind::any_run) {
      star_token = p++;
      star_text = t;
    } else if (p < tokens_.size() && tokens_[p].matches(text[t])) {
      ++p;
      ++t;
    } else if (star_token != tokens_.size()) {
      p = star_token + 1;
      t = ++star_text;
    } else {
      return false;
    }
  }
  while (p < tokens_.size() && tokens_[p].kind == Token::Kind::any_run) ++p;
  // Trailing runs may match nothing, so an empty label matches the patterns "" and "*".
  return p == tokens_.size();
}

}  // namespace url
