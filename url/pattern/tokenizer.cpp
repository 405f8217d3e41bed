/*
 * Converts a code-point string into tokens in one forward pass. Tokenizer keeps index_ as the
 * start of the current token, and next_index_ and code_point_ as the read position and the last
 * code point read; add records a token that begins at index_ and then moves index_ on. Names and
 * regexp groups are scanned by their own helpers. A malformed construct either stops with a
 * message (strict) or becomes an invalid_character token while scanning goes on (lenient), and the
 * output always ends with an end token.
 */
#include "tokenizer.h"

#include <unicode/uchar.h>

namespace url::pattern {

// '$' and '_' are allowed anywhere; the first code point also needs ID_Start, and later ones need
// ID_Continue or one of two extra code points. Digits lack ID_Start, so no name begins with one.
bool is_valid_name_code_point(char32_t c, bool first) {
  if (c == U'$' || c == U'_') return true;
  const auto cp = static_cast<UChar32>(c);
  if (first) return u_hasBinaryProperty(cp, UCHAR_ID_START);
  return c == 0x200C || c == 0x200D || u_hasBinaryProperty(cp, UCHAR_ID_CONTINUE);
}

namespace {

bool is_ascii(char32_t c) { return c < 0x80; }

class Tokenizer {
 public:
  Tokenizer(std::u32string_view input, TokenizePolicy policy) : input_(input), policy_(policy) {}

  std::expected<std::vector<Token>, std::string> run() {
    while (index_ < input_.size()) {
      seek(index_);
      if (code_point_ == U'*') {
        add_default(TokenType::asterisk);
        continue;
      }
      if (code_point_ == U'+' || code_point_ == U'?') {
        add_default(TokenType::other_modifier);
        continue;
      }
      if (code_point_ == U'\\') {
        // A trailing backslash is reported on its own; in lenient mode it becomes a one-code-point
        // invalid token.
        if (index_ == input_.size() - 1) {
          if (!error(next_index_, index_)) return std::unexpected(error_);
          continue;
        }
        // The token's value is only the escaped code point, while its index still points at the
        // backslash.
        const std::size_t escaped_index = next_index_;
        next();
        add_with_length(TokenType::escaped_character, next_index_, escaped_index);
        continue;
      }
      if (code_point_ == U'{') {
        add_default(TokenType::open);
        continue;
      }
      if (code_point_ == U'}') {
        add_default(TokenType::close);
        continue;
      }
      if (code_point_ == U':') {
        if (!name()) return std::unexpected(error_);
        continue;
      }
      if (code_point_ == U'(') {
        if (!regexp()) return std::unexpected(error_);
        continue;
      }
      add_default(TokenType::character);
    }
    // The end token has an empty value and an index equal to the input length.
    add_with_length(TokenType::end, index_, index_);
    return std::move(tokens_);
  }

 private:
  // Scans from just after ':', so ":id/" gives the value "id" and scanning resumes at '/'. A ':'
  // followed by no valid first code point is an error, and in lenient mode only the ':' becomes
  // invalid.
  bool name() {
    std::size_t position = next_index_;
    const std::size_t start = position;
    while (position < input_.size()) {
      seek(position);
      if (!is_valid_name_code_point(code_point_, position == start)) break;
      position = next_index_;
    }
    if (position <= start) return error(start, index_);
    add_with_length(TokenType::name, position, start);
    return true;
  }

  // Tracks the nesting depth from just after '('. Every code point must be ASCII, a '?' directly
  // after the opening paren is rejected, and a backslash takes the next code point with it. For
  // example, "(a(?:b))" goes from depth 1 to 2, back to 1, then to 0, and the value "a(?:b)"
  // leaves out the closing paren.
  bool regexp() {
    int depth = 1;
    std::size_t position = next_index_;
    const std::size_t start = position;
    while (position < input_.size()) {
      seek(position);
      if (!is_ascii(code_point_)) return error(start, index_);
      if (position == start && code_point_ == U'?') return error(start, index_);
      if (code_point_ == U'\\') {
        if (position == input_.size() - 1) return error(start, index_);
        next();
        if (!is_ascii(code_point_)) return error(start, index_);
        position = next_index_;
        continue;
      }
      if (code_point_ == U')') {
        if (--depth == 0) {
          position = next_index_;
          break;
        }
      } else if (code_point_ == U'(') {
        ++depth;
        // An inner '(' must be followed by '?', so nested groups such as "(?:" are the only ones
        // allowed.
        if (position == input_.size() - 1) return error(start, index_);
        const std::size_t temporary = next_index_;
        next();
        if (code_point_ != U'?') return error(start, index_);
        // Rewinding makes the loop examine that '?' again as an ordinary code point on its next
        // pass.
        next_index_ = temporary;
      }
      position = next_index_;
    }
    if (depth != 0) return error(start, index_);
    const std::size_t length = position - start - 1;
    // "()" has length 0 and is rejected.
    if (length == 0) return error(start, index_);
    add(TokenType::regexp, position, start, length);
    return true;
  }

  // Reads at next_index_ and advances it; callers check the bounds first.
  void next() { code_point_ = input_[next_index_++]; }
  void seek(std::size_t index) {
    next_index_ = index;
    next();
  }

  void add(TokenType type, std::size_t next_position, std::size_t value_position,
           std::size_t value_length) {
    // The token's index is index_, the start of the whole construct (such as the ':' or '('), not
    // the start of its value.
    tokens_.push_back(
        Token{type, index_, std::u32string(input_.substr(value_position, value_length))});
    index_ = next_position;
  }
  void add_with_length(TokenType type, std::size_t next_position, std::size_t value_position) {
    add(type, next_position, value_position, next_position - value_position);
  }
  void add_default(TokenType type) { add_with_length(type, next_index_, index_); }

  // False when the error ends tokenizing (strict policy).
  bool error(std::size_t next_position, std::size_t value_position) {
    if (policy_ == TokenizePolicy::strict) {
      // The reported position is index_, the first code point of the construct being scanned.
      error_ = "invalid pattern syntax at code point " + std::to_string(index_);
      return false;
    }
    add_with_length(TokenType::invalid_character, next_position, value_position);
    return true;
  }

  std::u32string_view input_;
  TokenizePolicy policy_;
  std::vector<Token> tokens_;
  std::size_t index_ = 0;
  std::size_t next_index_ = 0;
  char32_t code_point_ = 0;
  std::string error_;
};

}  // namespace

std::expected<std::vector<Token>, std::string> tokenize(std::u32string_view input,
                                                        TokenizePolicy policy) {
  return Tokenizer(input, policy).run();
}

}  // namespace url::pattern
