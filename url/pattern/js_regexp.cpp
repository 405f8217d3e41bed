/*
 * Translates a regexp source written for the `v` flag into a std::regex ECMAScript source, then
 * compiles and runs it. Translator makes one left-to-right pass: it copies what std::regex reads
 * the same way, rewrites named groups and \k references, hands classes to translate_v_flag_class
 * and rejects everything else with an error. A scan before that pass assigns group numbers so that
 * references can point forwards. JsRegexp::compile prefers libstdc++'s polynomial engine and falls
 * back to the backtracking one only when that engine refuses the pattern; match caps input length
 * on the fallback and needs the whole input to match.
 */
#include "js_regexp.h"

#include <map>

#include "v_flag_class.h"

namespace url::pattern {

namespace {

// Counts every '(' that open_group accepts, capturing or not, including lookaheads.
constexpr int MAX_GROUP_DEPTH = 64;

bool is_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::unexpected<std::string> unsupported(std::string_view what) {
  return std::unexpected("regular expression feature not available: " + std::string(what));
}
std::unexpected<std::string> invalid(std::string_view what) {
  return std::unexpected("invalid regular expression: " + std::string(what));
}

class Translator {
 public:
  explicit Translator(std::string_view source) : in_(source) {}

  std::expected<std::string, std::string> run() {
    // Named groups are numbered first so that \k<name> can refer forwards.
    number_named_groups();
    while (pos_ < in_.size()) {
      const char c = in_[pos_];
      if (c == '\\') {
        if (auto ok = escape(); !ok) return std::unexpected(ok.error());
      } else if (c == '[') {
        if (auto ok = character_class(); !ok) return std::unexpected(ok.error());
      } else if (c == '(') {
        if (auto ok = open_group(); !ok) return std::unexpected(ok.error());
      } else if (c == ')') {
        // Each ')' closes one level opened by open_group, so depth_ ends at zero only for balanced
        // input.
        if (depth_ == 0) return invalid("unmatched ')'");
        --depth_;
        out_ += c;
        ++pos_;
      } else if (c == ']' || c == '}') {
        // Outside a class an unescaped ']' or '}' is refused instead of being copied as a literal.
        return invalid("lone '" + std::string(1, c) + "'");
      } else {
        out_ += c;
        ++pos_;
      }
    }
    if (depth_ != 0) return invalid("unclosed group");
    return std::move(out_);
  }

 private:
  // Numbers capturing groups as std::regex will after the rewrite. A plain '(' or "(?<" not
  // followed by '=' or '!' takes the next number, starting at 1; escaped characters and class
  // contents are skipped. For example, in "(a)(?:b)(?<x>c)" the name x maps to 2.
  void number_named_groups() {
    int index = 0;
    bool in_class = false;
    for (std::size_t i = 0; i < in_.size(); ++i) {
      const char c = in_[i];
      if (c == '\\') {
        ++i;
      } else if (in_class) {
        if (c == ']') in_class = false;
      } else if (c == '[') {
        in_class = true;
      } else if (c == '(') {
        if (i + 1 < in_.size() && in_[i + 1] == '?') {
          if (i + 2 < in_.size() && in_[i + 2] == '<' && i + 3 < in_.size() && in_[i + 3] != '=' &&
              in_[i + 3] != '!') {
            ++index;
            const std::size_t end = in_.find('>', i + 3);
            if (end != std::string_view::npos) {
              names_.emplace(std::string(in_.substr(i + 3, end - i - 3)), index);
            }
          }
        } else {
          ++index;
        }
      }
    }
  }

  std::expected<void, std::string> open_group() {
    if (++depth_ > MAX_GROUP_DEPTH) return invalid("groups nested too deeply");
    if (pos_ + 1 >= in_.size() || in_[pos_ + 1] != '?') {
      out_ += '(';
      ++pos_;
      return {};
    }
    // rest starts just after "(?".
    const std::string_view rest = in_.substr(pos_ + 2);
    if (rest.starts_with(":") || rest.starts_with("=") || rest.starts_with("!")) {
      out_ += in_.substr(pos_, 3);
      pos_ += 3;
      return {};
    }
    if (rest.starts_with("<=") || rest.starts_with("<!")) return unsupported("lookbehind");
    if (rest.starts_with("<")) {
      const std::size_t end = rest.find('>');
      // end == 1 is an empty name, as in "(?<>x)".
      if (end == std::string_view::npos || end == 1) return invalid("bad group name");
      out_ += '(';
      // Skips the whole "(?<name>" header: "(?<id>" is 2 + 3 + 1 = 6 characters. What remains is a
      // plain capturing group whose number matches the one recorded in names_.
      pos_ += 2 + end + 1;
      return {};
    }
    return invalid("unknown group kind");
  }

  // Copies one escape outside a class.
  std::expected<void, std::string> escape() {
    if (pos_ + 1 >= in_.size()) return invalid("trailing '\\'");
    const char c = in_[pos_ + 1];
    const auto copy = [&](std::size_t length) {
      out_ += in_.substr(pos_, length);
      pos_ += length;
      return std::expected<void, std::string>{};
    };
    if (std::string_view("^$\\.*+?()[]{}|/").find(c) != std::string_view::npos) return copy(2);
    if (std::string_view("dDwWsSfnrtv").find(c) != std::string_view::npos) return copy(2);
    if (c == 'b' || c == 'B') return copy(2);
    if (c == 'c') {
      if (pos_ + 2 < in_.size() && is_letter(in_[pos_ + 2])) return copy(3);
      return invalid("bad \\c escape");
    }
    if (c == '0') {
      // A \0 followed by a digit would be a legacy octal escape and is refused; a lone \0 is
      // copied.
      if (pos_ + 2 < in_.size() && is_digit(in_[pos_ + 2])) return invalid("octal escape");
      return copy(2);
    }
    // A numbered back-reference takes all the digits that follow, so "\12" copies three
    // characters.
    if (is_digit(c)) {
      std::size_t end = pos_ + 1;
      while (end < in_.size() && is_digit(in_[end])) ++end;
      return copy(end - pos_);
    }
    if (c == 'x') {
      if (pos_ + 3 < in_.size() && is_hex(in_[pos_ + 2]) && is_hex(in_[pos_ + 3])) return copy(4);
      return invalid("bad \\x escape");
    }
    if (c == 'u') return unicode_escape();
    if (c == 'p' || c == 'P') return unsupported("\\p{} property escapes");
    if (c == 'k') {
      // For "\k<id>", end is the '>' and the name is the text between '<' and '>'. It is replaced
      // by a backslash and its number from number_named_groups, for example "\1".
      const std::size_t end = in_.find('>', pos_);
      if (pos_ + 2 >= in_.size() || in_[pos_ + 2] != '<' || end == std::string_view::npos) {
        return invalid("bad \\k escape");
      }
      const auto named = names_.find(std::string(in_.substr(pos_ + 3, end - pos_ - 3)));
      if (named == names_.end()) return invalid("\\k names no group");
      out_ += "\\" + std::to_string(named->second);
      pos_ = end + 1;
      return {};
    }
    return invalid(std::string("unknown escape \\") + c);
  }

  std::expected<void, std::string> unicode_escape() {
    const std::string_view rest = in_.substr(pos_ + 2);
    if (rest.size() >= 4 && is_hex(rest[0]) && is_hex(rest[1]) && is_hex(rest[2]) &&
        is_hex(rest[3])) {
      const unsigned value = std::stoul(std::string(rest.substr(0, 4)), nullptr, 16);
      if (value >= 0x80) return unsupported("non-ASCII \\u escapes");
      out_ += in_.substr(pos_, 6);
      pos_ += 6;
      return {};
    }
    if (rest.starts_with("{")) {
      const std::size_t end = rest.find('}');
      if (end == std::string_view::npos || end == 1 || end > 9) return invalid("bad \\u{} escape");
      unsigned long value = 0;
      for (char h : rest.substr(1, end - 1)) {
        if (!is_hex(h)) return invalid("bad \\u{} escape");
        value = value * 16 + std::stoul(std::string(1, h), nullptr, 16);
      }
      if (value >= 0x80) return unsupported("non-ASCII \\u{} escapes");
      static constexpr char HEX[] = "0123456789ABCDEF";
      out_ += "\\x";
      out_ += HEX[value >> 4];
      out_ += HEX[value & 0xF];
      pos_ += 2 + end + 1;
      return {};
    }
    return invalid("bad \\u escape");
  }

  std::expected<void, std::string> character_class() {
    // This method never moves pos_ itself; only translate_v_flag_class, which receives it, can.
    auto translated = translate_v_flag_class(in_, pos_);
    if (!translated) return std::unexpected(translated.error());
    out_ += *translated;
    return {};
  }

  std::string_view in_;
  std::size_t pos_ = 0;
  int depth_ = 0;
  std::string out_;
  std::map<std::string, int> names_;
};

}  // namespace

std::expected<std::string, std::string> translate_v_flag_regexp(std::string_view source) {
  return Translator(source).run();
}

std::expected<JsRegexp, std::string> JsRegexp::compile(std::string_view source, bool ignore_case) {
  auto translated = translate_v_flag_regexp(source);
  if (!translated) return std::unexpected(translated.error());
  auto flags = std::regex::ECMAScript;
  if (ignore_case) flags |= std::regex::icase;
  JsRegexp result;
  try {
    // libstdc++'s polynomial mode runs a breadth-first matcher: linear stack,
    // no exponential backtracking, ECMAScript group priorities. It refuses
    // back-references, which then need the backtracking engine.
    result.regex_ =
        std::make_shared<const std::regex>(*translated, flags | std::regex_constants::__polynomial);
  } catch (const std::regex_error& error) {
    // Any failure other than the polynomial engine refusing the pattern (error_complexity, as for
    // a back-reference) is reported as invalid syntax.
    if (error.code() != std::regex_constants::error_complexity) return invalid(error.what());
    try {
      result.regex_ = std::make_shared<const std::regex>(*translated, flags);
      result.backtracking_ = true;
    } catch (const std::regex_error& retry_error) {
      return invalid(retry_error.what());
    }
  }
  return result;
}

std::optional<std::vector<std::optional<std::string>>> JsRegexp::match(
    std::string_view input, std::size_t group_count) const {
  // On the backtracking engine, inputs longer than the limit are reported as no match without
  // running the regex.
  if (backtracking_ && input.size() > MAX_BACKTRACKING_INPUT) return std::nullopt;
  std::match_results<std::string_view::const_iterator> groups;
  try {
    // regex_match needs the whole input to match; a regex_error thrown while matching also counts
    // as no match.
    if (!std::regex_match(input.begin(), input.end(), groups, *regex_)) return std::nullopt;
  } catch (const std::regex_error&) {
    return std::nullopt;
  }
  std::vector<std::optional<std::string>> result;
  result.reserve(group_count);
  // Group 0 is the whole match and is skipped; a group the regex lacks, or one that did not take
  // part, becomes nullopt.
  for (std::size_t index = 1; index <= group_count; ++index) {
    if (index < groups.size() && groups[index].matched)
      result.emplace_back(groups[index].str());
    else
      result.emplace_back(std::nullopt);
  }
  return result;
}

}  // namespace url::pattern
