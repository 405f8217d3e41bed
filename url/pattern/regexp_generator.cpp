/*
 * Turns a part list into text in two ways. generate_regexp_and_names builds an anchored regular
 * expression and lists the group names in capture order. generate_pattern_string rebuilds pattern
 * syntax, adding braces and backslashes only where the output would otherwise tokenize or parse
 * differently. The two escape helpers put a backslash before the characters that are special in
 * each syntax.
 */
#include "regexp_generator.h"

#include "code_points.h"
#include "pattern_parser.h"
#include "tokenizer.h"

namespace url::pattern {

namespace {

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// none maps to the empty string, so appending the result has no effect.
std::string_view modifier_text(Modifier modifier) {
  switch (modifier) {
    case Modifier::zero_or_more:
      return "*";
    case Modifier::optional:
      return "?";
    case Modifier::one_or_more:
      return "+";
    case Modifier::none:
      break;
  }
  return "";
}

}  // namespace

// Works byte by byte, so multibyte UTF-8 passes through unchanged; for example "a.b/" becomes
// "a\.b\/".
std::string escape_regexp_string(std::string_view input) {
  std::string result;
  result.reserve(input.size());
  for (char c : input) {
    if (std::string_view(".+*?^${}()[]|/\\").find(c) != std::string_view::npos) result += '\\';
    result += c;
  }
  return result;
}

// Unlike regexp escaping, '/' is left alone here; for example ":id" becomes "\:id".
std::string escape_pattern_string(std::string_view input) {
  std::string result;
  result.reserve(input.size());
  for (char c : input) {
    if (std::string_view("+*?:{}()\\").find(c) != std::string_view::npos) result += '\\';
    result += c;
  }
  return result;
}

// Fixed parts use only non-capturing groups, and each other part adds its name here along with one
// outer capturing group, so the names line up with the captures in order.
RegexpAndNames generate_regexp_and_names(const std::vector<Part>& parts, const Options& options) {
  RegexpAndNames out;
  std::string& result = out.regexp;
  result = "^";
  for (const Part& part : parts) {
    if (part.type == PartType::fixed_text) {
      if (part.modifier == Modifier::none) {
        result += escape_regexp_string(part.value);
      } else {
        result += "(?:" + escape_regexp_string(part.value) + ")";
        result += modifier_text(part.modifier);
      }
      continue;
    }
    out.names.push_back(part.name);
    // Wildcard values are rebuilt from the options, because the parser clears the value of
    // wildcard parts.
    std::string value = part.value;
    if (part.type == PartType::segment_wildcard)
      value = segment_wildcard_regexp(options);
    else if (part.type == PartType::full_wildcard)
      value = FULL_WILDCARD_REGEXP;
    const std::string prefix = escape_regexp_string(part.prefix);
    const std::string suffix = escape_regexp_string(part.suffix);
    const bool repeated =
        part.modifier == Modifier::zero_or_more || part.modifier == Modifier::one_or_more;
    // A repeated part is wrapped as "((?:v)+)" so that the one capture holds every iteration, not
    // only the last.
    if (part.prefix.empty() && part.suffix.empty()) {
      if (!repeated) {
        result += "(" + value + ")";
        result += modifier_text(part.modifier);
      } else {
        result += "((?:" + value + ")";
        result += modifier_text(part.modifier);
        result += ")";
      }
      continue;
    }
    if (!repeated) {
      result += "(?:" + prefix + "(" + value + ")" + suffix + ")";
      result += modifier_text(part.modifier);
      continue;
    }
    // With prefix '/' and a segment wildcard, this gives "(?:\/((?:[^\/]+?)(?:\/(?:[^\/]+?))*))",
    // so the capture is every repetition joined by the separators; for "*" the trailing "?" makes
    // the whole group optional.
    result += "(?:" + prefix + "((?:" + value + ")(?:" + suffix + prefix + "(?:" + value + "))*)" +
              suffix + ")";
    if (part.modifier == Modifier::zero_or_more) result += "?";
  }
  result += "$";
  return out;
}

std::string generate_pattern_string(const std::vector<Part>& parts, const Options& options) {
  std::string result;
  for (std::size_t index = 0; index < parts.size(); ++index) {
    const Part& part = parts[index];
    const Part* previous = index > 0 ? &parts[index - 1] : nullptr;
    const Part* next = index + 1 < parts.size() ? &parts[index + 1] : nullptr;
    if (part.type == PartType::fixed_text) {
      if (part.modifier == Modifier::none) {
        result += escape_pattern_string(part.value);
        continue;
      }
      result += "{" + escape_pattern_string(part.value) + "}";
      result += modifier_text(part.modifier);
      continue;
    }
    // Numeric names start with a digit, and the tokenizer never lets a custom name start with one.
    const bool custom_name = !part.name.empty() && !is_ascii_digit(part.name[0]);
    const bool prefix_is_option =
        options.prefix != 0 && part.prefix.size() == 1 && part.prefix[0] == options.prefix;
    // Braces are needed for any suffix, or for a prefix other than the single prefix code point.
    bool needs_grouping = !part.suffix.empty() || (!part.prefix.empty() && !prefix_is_option);
    // A bare ":name" would otherwise take in what follows: fixed text beginning with a name code
    // point would extend the name, and an unnamed group written right after it would become its
    // regexp or modifier.
    if (!needs_grouping && custom_name && part.type == PartType::segment_wildcard &&
        part.modifier == Modifier::none && next != nullptr && next->prefix.empty() &&
        next->suffix.empty()) {
      if (next->type == PartType::fixed_text) {
        needs_grouping =
            !next->value.empty() && is_valid_name_code_point(first_code_point(next->value), false);
      } else {
        needs_grouping = !next->name.empty() && is_ascii_digit(next->name[0]);
      }
    }
    // A fixed text ending in the prefix code point, such as "a/" before ":id", is followed by
    // "{:id}" so that reparsing does not take the '/' as the group's prefix.
    if (!needs_grouping && part.prefix.empty() && previous != nullptr &&
        previous->type == PartType::fixed_text && !previous->value.empty() && options.prefix != 0 &&
        previous->value.back() == options.prefix) {
      needs_grouping = true;
    }
    if (needs_grouping) result += "{";
    result += escape_pattern_string(part.prefix);
    if (custom_name) result += ":" + part.name;
    if (part.type == PartType::regexp) {
      result += "(" + part.value + ")";
    } else if (part.type == PartType::segment_wildcard && !custom_name) {
      result += "(" + segment_wildcard_regexp(options) + ")";
    } else if (part.type == PartType::full_wildcard) {
      // "*" is used unless it would sit bare right after a group that has no modifier, where it
      // would be read back as that group's modifier; in that case "(.*)" is written instead.
      if (!custom_name &&
          (previous == nullptr || previous->type == PartType::fixed_text ||
           previous->modifier != Modifier::none || needs_grouping || !part.prefix.empty())) {
        result += "*";
      } else {
        result += "(";
        result += FULL_WILDCARD_REGEXP;
        result += ")";
      }
    }
    // A suffix that starts with a name code point gets a backslash, so "{:id\x}" keeps the name
    // "id" rather than "idx".
    if (part.type == PartType::segment_wildcard && custom_name && !part.suffix.empty() &&
        is_valid_name_code_point(first_code_point(part.suffix), false)) {
      result += "\\";
    }
    result += escape_pattern_string(part.suffix);
    if (needs_grouping) result += "}";
    result += modifier_text(part.modifier);
  }
  return result;
}

}  // namespace url::pattern
