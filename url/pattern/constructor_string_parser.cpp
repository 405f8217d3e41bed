/*
 * Splits a URL pattern constructor string into UrlPatternInit fields. The input is decoded to code
 * points, tokenized leniently, and the tokens are walked by a state machine with one state per URL
 * component. Each component's text runs from the token at component_start_ to the current token.
 * change_state stores that text for the state being left and fills defaults for components that
 * were skipped. rewind returns to component_start_ so the same tokens can be rescanned in another
 * state: init rescans once no protocol ":" turns up, and authority rescans depending on whether an
 * "@" is found.
 */
#include "constructor_string_parser.h"

#include <optional>
#include <vector>

#include "canonicalize.h"
#include "code_points.h"
#include "component.h"
#include "protocol_component.h"
#include "tokenizer.h"

namespace url::pattern {

namespace {

enum class State {
  init,
  protocol,
  authority,
  username,
  password,
  hostname,
  port,
  pathname,
  search,
  hash,
  done
};

class ConstructorStringParser {
 public:
  ConstructorStringParser(std::u32string input, std::vector<Token> tokens)
      : input_(std::move(input)), tokens_(std::move(tokens)) {}

  std::expected<UrlPatternInit, std::string> run() {
    while (token_index_ < tokens_.size()) {
      // change_state and rewind set this to 0, so a token_index_ they have positioned is not
      // advanced again.
      token_increment_ = 1;
      if (tokens_[token_index_].type == TokenType::end) {
        // Reaching the end in init means no protocol ":" was found; the whole input is then a
        // pathname, or a search or hash when it starts with "?" or "#" (skipping that prefix
        // token).
        if (state_ == State::init) {
          rewind();
          if (is_hash_prefix())
            change_state(State::hash, 1);
          else if (is_search_prefix())
            change_state(State::search, 1);
          else
            change_state(State::pathname, 0);
          token_index_ += token_increment_;
          continue;
        }
        // Reaching the end in authority means no "@" was seen, so the same text is rescanned as a
        // hostname.
        if (state_ == State::authority) {
          rewind_and_set_state(State::hostname);
          token_index_ += token_increment_;
          continue;
        }
        // Storing the final component happens in change_state, which saves the text of the state
        // being left.
        change_state(State::done, 0);
        break;
      }
      // Inside "{...}" groups, tokens are passed over, so a ":" or "/" in a group never changes
      // state; the close token itself still goes through step().
      if (tokens_[token_index_].type == TokenType::open) {
        ++group_depth_;
        token_index_ += token_increment_;
        continue;
      }
      if (group_depth_ > 0) {
        if (tokens_[token_index_].type == TokenType::close) {
          --group_depth_;
        } else {
          token_index_ += token_increment_;
          continue;
        }
      }
      if (auto ok = step(); !ok) return std::unexpected(ok.error());
      token_index_ += token_increment_;
    }
    // A hostname without an explicit port gets an empty port.
    if (result_.hostname && !result_.port) result_.port = "";
    return std::move(result_);
  }

 private:
  std::expected<void, std::string> step() {
    switch (state_) {
      case State::init:
        if (is_protocol_suffix()) rewind_and_set_state(State::protocol);
        break;
      case State::protocol:
        // At the protocol ":", a following "//" sends parsing to authority, skipping three tokens.
        // A special scheme goes to authority even without the slashes ("http:example.com"), and
        // any other scheme goes to pathname ("data:text").
        if (is_protocol_suffix()) {
          auto special = protocol_is_special();
          if (!special) return std::unexpected(special.error());
          protocol_matches_special_scheme_ = *special;
          State next = State::pathname;
          std::size_t skip = 1;
          if (next_is_authority_slashes()) {
            next = State::authority;
            skip = 3;
          } else if (protocol_matches_special_scheme_) {
            next = State::authority;
          }
          change_state(next, skip);
        }
        break;
      case State::authority:
        // The "@" shows credentials exist, so the authority text is rescanned from its start as a
        // username; "/", "?" or "#" first means it is all host.
        if (is_char(token_index_, U"@")) {
          rewind_and_set_state(State::username);
        } else if (is_char(token_index_, U"/") || is_search_prefix() || is_hash_prefix()) {
          rewind_and_set_state(State::hostname);
        }
        break;
      case State::username:
        if (is_char(token_index_, U":"))
          change_state(State::password, 1);
        else if (is_char(token_index_, U"@"))
          change_state(State::hostname, 1);
        break;
      case State::password:
        if (is_char(token_index_, U"@")) change_state(State::hostname, 1);
        break;
      case State::hostname:
        // Bracket depth keeps the colons of "[::1]" from starting the port.
        if (is_char(token_index_, U"["))
          ++ipv6_bracket_depth_;
        else if (is_char(token_index_, U"]"))
          --ipv6_bracket_depth_;
        else if (is_char(token_index_, U":") && ipv6_bracket_depth_ == 0)
          change_state(State::port, 1);
        else if (is_char(token_index_, U"/"))
          change_state(State::pathname, 0);
        else if (is_search_prefix())
          change_state(State::search, 1);
        else if (is_hash_prefix())
          change_state(State::hash, 1);
        break;
      case State::port:
        if (is_char(token_index_, U"/"))
          change_state(State::pathname, 0);
        else if (is_search_prefix())
          change_state(State::search, 1);
        else if (is_hash_prefix())
          change_state(State::hash, 1);
        break;
      case State::pathname:
        if (is_search_prefix())
          change_state(State::search, 1);
        else if (is_hash_prefix())
          change_state(State::hash, 1);
        break;
      case State::search:
        if (is_hash_prefix()) change_state(State::hash, 1);
        break;
      case State::hash:
      case State::done:
        break;
    }
    return {};
  }

  // Init, authority and done hold no field, so leaving them stores nothing.
  std::optional<std::string>* field(State state) {
    switch (state) {
      case State::protocol:
        return &result_.protocol;
      case State::username:
        return &result_.username;
      case State::password:
        return &result_.password;
      case State::hostname:
        return &result_.hostname;
      case State::port:
        return &result_.port;
      case State::pathname:
        return &result_.pathname;
      case State::search:
        return &result_.search;
      case State::hash:
        return &result_.hash;
      default:
        return nullptr;
    }
  }

  void change_state(State new_state, std::size_t skip) {
    if (auto* component = field(state_)) *component = make_component_string();
    if (state_ != State::init && new_state != State::done) {
      const bool before_hostname = state_ == State::protocol || state_ == State::authority ||
                                   state_ == State::username || state_ == State::password;
      const bool before_pathname =
          before_hostname || state_ == State::hostname || state_ == State::port;
      if (before_hostname &&
          (new_state == State::port || new_state == State::pathname || new_state == State::search ||
           new_state == State::hash) &&
          !result_.hostname) {
        result_.hostname = "";
      }
      if (before_pathname && (new_state == State::search || new_state == State::hash) &&
          !result_.pathname) {
        result_.pathname = protocol_matches_special_scheme_ ? "/" : "";
      }
      if ((before_pathname || state_ == State::pathname) && new_state == State::hash &&
          !result_.search) {
        result_.search = "";
      }
    }
    state_ = new_state;
    token_index_ += skip;
    component_start_ = token_index_;
    token_increment_ = 0;
  }

  void rewind() {
    token_index_ = component_start_;
    token_increment_ = 0;
  }
  void rewind_and_set_state(State state) {
    rewind();
    state_ = state;
  }

  // An index past the end falls back to the last token, so lookahead such as token_index_ + 2
  // stays in range.
  const Token& safe_token(std::size_t index) const {
    return index < tokens_.size() ? tokens_[index] : tokens_.back();
  }

  // "is a non-special pattern char"
  bool is_char(std::size_t index, std::u32string_view value) const {
    const Token& token = safe_token(index);
    if (token.value != value) return false;
    // Only plain, escaped or invalid characters count, so a token of another type with the same
    // value is not a delimiter.
    return token.type == TokenType::character || token.type == TokenType::escaped_character ||
           token.type == TokenType::invalid_character;
  }
  bool is_protocol_suffix() const { return is_char(token_index_, U":"); }
  bool next_is_authority_slashes() const {
    return is_char(token_index_ + 1, U"/") && is_char(token_index_ + 2, U"/");
  }
  bool is_hash_prefix() const { return is_char(token_index_, U"#"); }
  bool is_search_prefix() const {
    if (is_char(token_index_, U"?")) return true;
    // A "?" token of another type is a search prefix unless it follows a name, regexp, close or
    // asterisk token, where it acts as their optional modifier.
    if (tokens_[token_index_].value != U"?") return false;
    if (token_index_ == 0) return true;
    const TokenType previous = safe_token(token_index_ - 1).type;
    return previous != TokenType::name && previous != TokenType::regexp &&
           previous != TokenType::close && previous != TokenType::asterisk;
  }

  std::string make_component_string() const {
    // Token indexes are code-point offsets into input_; the slice is converted back to UTF-8.
    const std::size_t start = safe_token(component_start_).index;
    const std::size_t end = tokens_[token_index_].index;
    if (end <= start) return "";
    return encode_utf8(std::u32string_view(input_).substr(start, end - start));
  }

  // Compiles the protocol text as a pattern, so a protocol that fails to compile fails the whole
  // parse.
  std::expected<bool, std::string> protocol_is_special() const {
    auto component =
        Component::compile(make_component_string(), canonicalize_protocol, DEFAULT_OPTIONS);
    if (!component) return std::unexpected(component.error());
    return matches_special_scheme(*component);
  }

  std::u32string input_;
  std::vector<Token> tokens_;
  UrlPatternInit result_;
  std::size_t component_start_ = 0;
  std::size_t token_index_ = 0;
  std::size_t token_increment_ = 1;
  std::size_t group_depth_ = 0;
  long ipv6_bracket_depth_ = 0;
  bool protocol_matches_special_scheme_ = false;
  State state_ = State::init;
};

}  // namespace

std::expected<UrlPatternInit, std::string> parse_constructor_string(std::string_view input) {
  // The same byte limit as Component::compile, checked before decoding and tokenizing.
  if (input.size() > MAX_PATTERN_LENGTH) return std::unexpected("pattern too long");
  std::u32string code_points = decode_utf8(input);
  auto tokens = tokenize(code_points, TokenizePolicy::lenient);
  if (!tokens) return std::unexpected(tokens.error());
  return ConstructorStringParser(std::move(code_points), std::move(*tokens)).run();
}

}  // namespace url::pattern
