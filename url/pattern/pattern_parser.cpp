/*
 * Turns a pattern string into a list of parts. The input is decoded to code points and tokenized
 * strictly, then PatternParser walks the tokens once from front to back. Plain text builds up in a
 * pending buffer; it is encoded and emitted as one fixed-text part just before a group or a
 * modified braced section is added. Each group becomes a part carrying its prefix, suffix,
 * modifier and name, and unnamed groups get consecutive numeric names starting at 0. An encoding
 * failure, a duplicate name, a missing '}' or an unexpected token stops parsing with a message.
 */
#include "pattern_parser.h"

#include <unordered_set>

#include "code_points.h"
#include "regexp_generator.h"
#include "tokenizer.h"

namespace url::pattern {

// The delimiter is escaped before it goes inside the class, so with delimiter '/' the result is
// "[^\/]+?".
std::string segment_wildcard_regexp(const Options& options) {
  std::string result = "[^";
  if (options.delimiter != 0) result += escape_regexp_string(std::string(1, options.delimiter));
  result += "]+?";
  return result;
}

namespace {

class PatternParser {
 public:
  PatternParser(std::vector<Token> tokens, const Options& options, const EncodingCallback& encode)
      : tokens_(std::move(tokens)),
        options_(options),
        encode_(encode),
        segment_wildcard_(segment_wildcard_regexp(options)) {}

  // Each pass consumes one construct, in the order optional character, name, then regexp or
  // wildcard. A character directly before a group becomes its prefix only if it is exactly the
  // options' prefix code point, so with prefix '/' the input "/:id" gives a group with prefix "/",
  // while "a:id" gives fixed text "a" and then a group with an empty prefix.
  std::expected<std::vector<Part>, std::string> run() {
    while (index_ < tokens_.size()) {
      const Token* char_token = try_consume(TokenType::character);
      const Token* name_token = try_consume(TokenType::name);
      const Token* regexp_or_wildcard = try_consume_regexp_or_wildcard(name_token);
      if (name_token != nullptr || regexp_or_wildcard != nullptr) {
        std::string prefix = char_token != nullptr ? encode_utf8(char_token->value) : "";
        if (!prefix.empty() &&
            !(options_.prefix != 0 && prefix.size() == 1 && prefix[0] == options_.prefix)) {
          pending_fixed_ += prefix;
          prefix.clear();
        }
        // The pending text is flushed first so that its fixed-text part lands in parts_ before the
        // group that follows it.
        if (auto ok = flush_pending(); !ok) return std::unexpected(ok.error());
        const Token* modifier = try_consume_modifier();
        if (auto ok = add_part(prefix, name_token, regexp_or_wildcard, "", modifier); !ok) {
          return std::unexpected(ok.error());
        }
        continue;
      }
      // A character consumed above that did not start a group is reused here, because it has
      // already been taken from the token stream.
      const Token* fixed = char_token;
      if (fixed == nullptr) fixed = try_consume(TokenType::escaped_character);
      if (fixed != nullptr) {
        pending_fixed_ += encode_utf8(fixed->value);
        continue;
      }
      // A braced section is read as text, an optional name or regexp, more text, then '}' and a
      // modifier; for example "{/:id}?" gives prefix "/", name "id" and the optional modifier.
      if (try_consume(TokenType::open) != nullptr) {
        std::string prefix = consume_text();
        name_token = try_consume(TokenType::name);
        regexp_or_wildcard = try_consume_regexp_or_wildcard(name_token);
        std::string suffix = consume_text();
        if (try_consume(TokenType::close) == nullptr)
          return std::unexpected("missing '}' in pattern");
        const Token* modifier = try_consume_modifier();
        if (auto ok = add_part(prefix, name_token, regexp_or_wildcard, suffix, modifier); !ok) {
          return std::unexpected(ok.error());
        }
        continue;
      }
      // Any other token ends the pending text; only the end token is accepted here, and because it
      // is always the last token the loop stops after it.
      if (auto ok = flush_pending(); !ok) return std::unexpected(ok.error());
      if (try_consume(TokenType::end) == nullptr)
        return std::unexpected("unexpected token in pattern");
    }
    return std::move(parts_);
  }

 private:
  // The returned pointer points into tokens_, which is never resized after construction, so it
  // stays valid for the life of the parser.
  const Token* try_consume(TokenType type) {
    if (index_ >= tokens_.size() || tokens_[index_].type != type) return nullptr;
    return &tokens_[index_++];
  }
  const Token* try_consume_modifier() {
    if (const Token* token = try_consume(TokenType::other_modifier)) return token;
    return try_consume(TokenType::asterisk);
  }
  // An asterisk counts as a wildcard only when no name comes before it; after a name it is left
  // for try_consume_modifier, so ":id*" is a named segment wildcard repeated zero or more times.
  const Token* try_consume_regexp_or_wildcard(const Token* name_token) {
    const Token* token = try_consume(TokenType::regexp);
    if (name_token == nullptr && token == nullptr) token = try_consume(TokenType::asterisk);
    return token;
  }
  // Collects the plain and escaped characters inside braces as UTF-8; encode_ is applied later, in
  // add_part.
  std::string consume_text() {
    std::string result;
    while (true) {
      const Token* token = try_consume(TokenType::character);
      if (token == nullptr) token = try_consume(TokenType::escaped_character);
      if (token == nullptr) break;
      result += encode_utf8(token->value);
    }
    return result;
  }

  // All pending text is passed through encode_ in one call; if encoding fails, the buffer is left
  // as it was and the error is returned.
  std::expected<void, std::string> flush_pending() {
    if (pending_fixed_.empty()) return {};
    auto encoded = encode_(pending_fixed_);
    if (!encoded) return std::unexpected(encoded.error());
    pending_fixed_.clear();
    parts_.push_back(Part{PartType::fixed_text, std::move(*encoded), Modifier::none, "", "", ""});
    return {};
  }

  std::expected<void, std::string> add_part(const std::string& prefix, const Token* name_token,
                                            const Token* regexp_or_wildcard,
                                            const std::string& suffix,
                                            const Token* modifier_token) {
    Modifier modifier = Modifier::none;
    if (modifier_token != nullptr) {
      if (modifier_token->value == U"?")
        modifier = Modifier::optional;
      else if (modifier_token->value == U"*")
        modifier = Modifier::zero_or_more;
      else if (modifier_token->value == U"+")
        modifier = Modifier::one_or_more;
    }
    // A braced section with no group and no modifier, such as "{abc}", just merges into the
    // pending fixed text.
    if (name_token == nullptr && regexp_or_wildcard == nullptr && modifier == Modifier::none) {
      pending_fixed_ += prefix;
      return {};
    }
    if (auto ok = flush_pending(); !ok) return ok;
    // A modified section with no group, such as "{abc}?", becomes its own fixed-text part carrying
    // that modifier; an empty one such as "{}?" adds nothing.
    if (name_token == nullptr && regexp_or_wildcard == nullptr) {
      if (prefix.empty()) return {};
      auto encoded = encode_(prefix);
      if (!encoded) return std::unexpected(encoded.error());
      parts_.push_back(Part{PartType::fixed_text, std::move(*encoded), modifier, "", "", ""});
      return {};
    }
    // With no regexp token the part is a segment wildcard, and an asterisk makes it a full
    // wildcard.
    std::string regexp_value;
    if (regexp_or_wildcard == nullptr)
      regexp_value = segment_wildcard_;
    else if (regexp_or_wildcard->type == TokenType::asterisk)
      regexp_value = FULL_WILDCARD_REGEXP;
    else
      regexp_value = encode_utf8(regexp_or_wildcard->value);

    // A custom regexp whose text equals either wildcard regexp is classed as that wildcard; for
    // example ":id([^\/]+?)" with delimiter '/' becomes a segment wildcard. Both wildcard types
    // have their value cleared, so only regexp parts carry a value.
    PartType type = PartType::regexp;
    if (regexp_value == segment_wildcard_) {
      type = PartType::segment_wildcard;
      regexp_value.clear();
    } else if (regexp_value == FULL_WILDCARD_REGEXP) {
      type = PartType::full_wildcard;
      regexp_value.clear();
    }
    // The counter advances only for unnamed groups, so "(a)/:x/(b)" gives the names "0", "x" and
    // "1"; a name token cannot begin with a digit, so custom names never look numeric.
    std::string name;
    if (name_token != nullptr) {
      name = encode_utf8(name_token->value);
    } else {
      name = std::to_string(next_numeric_name_++);
    }
    if (!names_.insert(name).second) return std::unexpected("duplicate group name '" + name + "'");
    auto encoded_prefix = encode_(prefix);
    if (!encoded_prefix) return std::unexpected(encoded_prefix.error());
    auto encoded_suffix = encode_(suffix);
    if (!encoded_suffix) return std::unexpected(encoded_suffix.error());
    parts_.push_back(Part{type, std::move(regexp_value), modifier, std::move(name),
                          std::move(*encoded_prefix), std::move(*encoded_suffix)});
    return {};
  }

  std::vector<Token> tokens_;
  // options_ and encode_ are references, so the parser must not outlive its arguments;
  // parse_pattern_string builds and runs it within a single expression.
  const Options& options_;
  const EncodingCallback& encode_;
  std::string segment_wildcard_;
  std::vector<Part> parts_;
  std::unordered_set<std::string> names_;
  // UTF-8 text that has not yet been passed through encode_.
  std::string pending_fixed_;
  std::size_t index_ = 0;
  unsigned next_numeric_name_ = 0;
};

}  // namespace

// Strict tokenizing means invalid-character tokens never reach the parser, and any tokenizer error
// message is returned unchanged.
std::expected<std::vector<Part>, std::string> parse_pattern_string(std::string_view input,
                                                                   const Options& options,
                                                                   const EncodingCallback& encode) {
  auto tokens = tokenize(decode_utf8(input), TokenizePolicy::strict);
  if (!tokens) return std::unexpected(tokens.error());
  return PatternParser(std::move(*tokens), options, encode).run();
}

}  // namespace url::pattern
