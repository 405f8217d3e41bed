/*
 * Evaluates a character class written in the `v` flag's syntax into one flat class that std::regex
 * accepts. ClassParser reads operands recursively: single characters, escapes and nested classes.
 * It folds them by union, intersection or subtraction into a CharSet, which has one bit per ASCII
 * code point plus one flag for every code point above it. translate_v_flag_class then prints that
 * set as a bracket list of \xHH bytes. The parser moves the caller's position in place, so after
 * success it stands just past the closing ']', and after an error it may stand partway through the
 * class.
 */
#include "v_flag_class.h"

#include <bitset>
#include <optional>

namespace url::pattern {

namespace {

// A set of code points with one bit per ASCII value and one flag that stands for every code point
// from 0x80 up, so complement and the set operations treat that whole range as a single member.
struct CharSet {
  std::bitset<128> ascii;
  bool non_ascii = false;

  void complement() {
    ascii.flip();
    non_ascii = !non_ascii;
  }
};

// One parsed class item. single is set only for a lone character, the only kind of item allowed at
// either end of a range; \d-style escapes and nested classes leave it empty.
struct Operand {
  CharSet set;
  std::optional<unsigned> single;  // a single character, which may start a range
};

// parse_class fails once depth passes this, so at most 33 bracket levels nest, which bounds the
// recursion through operand and parse_class.
constexpr int MAX_NESTING = 32;

std::unexpected<std::string> invalid(std::string_view what) {
  return std::unexpected("invalid regular expression: " + std::string(what));
}
std::unexpected<std::string> unsupported(std::string_view what) {
  return std::unexpected("regular expression feature not available: " + std::string(what));
}

bool is_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
unsigned hex_value(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  return static_cast<unsigned>(c - 'A' + 10);
}

// Builds \d, \w or \s over ASCII. OR-ing 0x20 lower-cases the letter, so kind differs from lower
// only for the upper-case forms, whose complement also takes in every non-ASCII code point. Space
// covers ' ' and \t through \r (0x09 to 0x0D).
CharSet class_escape_set(char kind) {
  CharSet set;
  const char lower = static_cast<char>(kind | 0x20);
  for (unsigned c = 0; c < 128; ++c) {
    const bool digit = c >= '0' && c <= '9';
    const bool word = digit || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    const bool space = c == ' ' || (c >= '\t' && c <= '\r');
    set.ascii[c] = lower == 'd' ? digit : lower == 'w' ? word : space;
  }
  if (kind != lower) set.complement();  // \D, \W, \S
  return set;
}

class ClassParser {
 public:
  ClassParser(std::string_view in, std::size_t& pos) : in_(in), pos_(pos) {}

  // Expects pos_ at '['. A class is either a union of items and ranges, or a chain of operands
  // joined by one operator. An empty "[]" is the empty set and "[^]" is every code point.
  std::expected<CharSet, std::string> parse_class(int depth) {
    if (depth > MAX_NESTING) return invalid("classes nested too deeply");
    ++pos_;  // '['
    bool negated = false;
    if (peek() == '^') {
      negated = true;
      ++pos_;
    }
    CharSet result;
    if (peek() != ']') {
      auto first = operand(depth);
      if (!first) return std::unexpected(first.error());
      if (at("&&") || at("--")) {
        const std::string_view op = in_.substr(pos_, 2);
        result = first->set;
        // Only the operator that opened the chain continues it: in "[a&&b--c]" the "--" ends the
        // loop and fails as an unclosed class. Ranges inside a chain must sit in a nested class.
        while (at(op)) {
          pos_ += 2;
          auto next = operand(depth);
          if (!next) return std::unexpected(next.error());
          for (unsigned c = 0; c < 128; ++c) {
            // Intersection keeps bits found in both sets, and subtraction keeps bits of result
            // that next lacks; the non-ASCII flag follows the same rule.
            result.ascii[c] = op == "&&" ? result.ascii[c] && next->set.ascii[c]
                                         : result.ascii[c] && !next->set.ascii[c];
          }
          result.non_ascii = op == "&&" ? result.non_ascii && next->set.non_ascii
                                        : result.non_ascii && !next->set.non_ascii;
        }
      } else {
        auto item = range_from(*first, depth);
        if (!item) return std::unexpected(item.error());
        unite(result, *item);
        while (pos_ < in_.size() && peek() != ']') {
          // Once a union has begun, an operator fails, as in "[a-z&&b]".
          if (at("&&") || at("--")) return invalid("mixed class set operations");
          auto next = operand(depth);
          if (!next) return std::unexpected(next.error());
          auto ranged = range_from(*next, depth);
          if (!ranged) return std::unexpected(ranged.error());
          unite(result, *ranged);
        }
      }
    }
    if (peek() != ']') return invalid("unclosed class");
    ++pos_;
    // Negation comes after the operators, so "[^a&&b]" is the complement of an empty intersection,
    // which is every code point.
    if (negated) result.complement();
    return result;
  }

 private:
  char peek() const { return pos_ < in_.size() ? in_[pos_] : '\0'; }
  bool at(std::string_view text) const { return in_.substr(pos_).starts_with(text); }

  static void unite(CharSet& into, const CharSet& other) {
    into.ascii |= other.ascii;
    into.non_ascii = into.non_ascii || other.non_ascii;
  }

  // A single character followed by "-" and another one is a range.
  std::expected<CharSet, std::string> range_from(Operand first, int depth) {
    // A range needs a lone character followed by a single '-'. A "--" is left for the operator
    // checks. For example, "[a-c]" reads 'a' (97), '-' and 'c' (99), then sets bits 97 to 99.
    if (!first.single || peek() != '-' || at("--")) return first.set;
    ++pos_;
    auto last = operand(depth);
    if (!last) return std::unexpected(last.error());
    // The end must also be a lone character, so a nested class or \d there fails.
    if (!last->single) return invalid("class range with a set at its end");
    if (*last->single < *first.single) return invalid("class range out of order");
    CharSet set;
    for (unsigned c = *first.single; c <= *last->single; ++c) set.ascii[c] = true;
    return set;
  }

  // Every caller passes a value below 0x80, so the bit index stays inside the 128-bit set.
  static Operand single(unsigned c) {
    Operand operand;
    operand.set.ascii[c] = true;
    operand.single = c;
    return operand;
  }

  // Reads one item at pos_ and moves past it. Running out of input here means the class never
  // closed.
  std::expected<Operand, std::string> operand(int depth) {
    if (pos_ >= in_.size()) return invalid("unclosed class");
    const char c = in_[pos_];
    if (c == '[') {
      auto nested = parse_class(depth + 1);
      if (!nested) return std::unexpected(nested.error());
      // A nested class yields a set and never a single, so it cannot end a range.
      return Operand{*nested, std::nullopt};
    }
    if (c == '\\') return escape();
    if (static_cast<unsigned char>(c) >= 0x80) return unsupported("non-ASCII class members");
    // These syntax characters must be escaped. A ']' gets here only where an operand is required,
    // as in "[a-]" or "[a&&]".
    if (std::string_view("(){}/-|]").find(c) != std::string_view::npos) {
      return invalid(std::string("unescaped '") + c + "' in a class");
    }
    // Doubled punctuators such as "!!" are refused, while a single one is an ordinary member.
    if (std::string_view("&!#$%*+,.:;<=>?@^`~").find(c) != std::string_view::npos &&
        pos_ + 1 < in_.size() && in_[pos_ + 1] == c) {
      return invalid(std::string("doubled '") + c + "' in a class");
    }
    ++pos_;
    return single(static_cast<unsigned char>(c));
  }

  // Called with pos_ at the backslash. It consumes both characters before deciding, so later
  // branches read what follows the escape letter.
  std::expected<Operand, std::string> escape() {
    if (pos_ + 1 >= in_.size()) return invalid("trailing '\\'");
    const char c = in_[pos_ + 1];
    pos_ += 2;
    if (std::string_view("dDsSwW").find(c) != std::string_view::npos) {
      return Operand{class_escape_set(c), std::nullopt};
    }
    if (c == 'p' || c == 'P') return unsupported("\\p{} property escapes");
    if (c == 'q') return unsupported("\\q{} strings in classes");
    if (std::string_view("^$\\.*+?()[]{}|/-&!#%,:;<=>@`~").find(c) != std::string_view::npos) {
      return single(static_cast<unsigned char>(c));
    }
    switch (c) {
      case 'b':
        // Inside a class \b is the backspace, 0x08.
        return single(0x08);
      case 'f':
        return single('\f');
      case 'n':
        return single('\n');
      case 'r':
        return single('\r');
      case 't':
        return single('\t');
      case 'v':
        return single('\v');
      default:
        break;
    }
    if (c == 'c') {
      const char letter = peek();
      if (!((letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z'))) {
        return invalid("bad \\c escape");
      }
      ++pos_;
      // The letter's value modulo 32 gives the control code: 'J' (74) and 'j' (106) both give 10,
      // a line feed.
      return single(static_cast<unsigned>(letter) % 32);
    }
    if (c == '0') {
      if (peek() >= '0' && peek() <= '9') return invalid("octal escape");
      return single(0);
    }
    if (c == 'x') {
      if (pos_ + 1 >= in_.size() || !is_hex(in_[pos_]) || !is_hex(in_[pos_ + 1])) {
        return invalid("bad \\x escape");
      }
      // Exactly two hex digits are read: \x41 gives 4 * 16 + 1 = 65, which is 'A'.
      const unsigned value = hex_value(in_[pos_]) * 16 + hex_value(in_[pos_ + 1]);
      pos_ += 2;
      if (value >= 0x80) return unsupported("non-ASCII class members");
      return single(value);
    }
    if (c == 'u') return unicode_escape();
    return invalid(std::string("unknown escape \\") + c);
  }

  std::expected<Operand, std::string> unicode_escape() {
    unsigned long value = 0;
    if (peek() == '{') {
      const std::size_t end = in_.find('}', pos_);
      // end == pos_ + 1 means the braces hold nothing, and end > pos_ + 9 means they hold more
      // than eight digits.
      if (end == std::string_view::npos || end == pos_ + 1 || end > pos_ + 9) {
        return invalid("bad \\u{} escape");
      }
      for (std::size_t i = pos_ + 1; i < end; ++i) {
        if (!is_hex(in_[i])) return invalid("bad \\u{} escape");
        value = value * 16 + hex_value(in_[i]);
      }
      pos_ = end + 1;
    } else {
      if (pos_ + 4 > in_.size()) return invalid("bad \\u escape");
      for (std::size_t i = pos_; i < pos_ + 4; ++i) {
        if (!is_hex(in_[i])) return invalid("bad \\u escape");
        value = value * 16 + hex_value(in_[i]);
      }
      pos_ += 4;
    }
    if (value >= 0x80) return unsupported("non-ASCII class members");
    return single(static_cast<unsigned>(value));
  }

  // in_ is a view that the caller's string must outlive. pos_ refers to the caller's position, so
  // the caller sees every advance.
  std::string_view in_;
  std::size_t& pos_;
};

// Writes byte c as \xHH in upper-case hex, so no member needs escaping in the output. Because c is
// below 128, c >> 4 is at most 7.
void append_byte(std::string& out, unsigned c) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  out += "\\x";
  out += HEX[c >> 4];
  out += HEX[c & 0xF];
}

}  // namespace

std::expected<std::string, std::string> translate_v_flag_class(std::string_view source,
                                                               std::size_t& pos) {
  auto set = ClassParser(source, pos).parse_class(0);
  if (!set) return std::unexpected(set.error());
  // Without the bytes beyond ASCII: list the members. With them: list what
  // is left out, in a negated class.
  std::string out = set->non_ascii ? "[^" : "[";
  for (unsigned c = 0; c < 128; ++c) {
    // Lists members when non_ascii is false and non-members when it is true; for example, \D gives
    // "[^" followed by \x30 through \x39.
    if (set->ascii[c] != set->non_ascii) append_byte(out, c);
  }
  // Each listed byte adds four characters, so size 1 can only be a bare "[" and size 2 only a bare
  // "[^"; an empty bracket list gets a fixed class instead.
  if (out.size() == 1) return std::string("[^\\s\\S]");  // empty set
  if (out.size() == 2) return std::string("[\\s\\S]");   // every character
  return out + "]";
}

}  // namespace url::pattern
