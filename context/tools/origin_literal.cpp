/*
 * Rewrites a script's single `const ORIGIN = "...";` line to hold a new origin, scanning the
 * script line by line and rebuilding the text around the match. A line matches only when it starts
 * and ends with the fixed text and its literal has no quote or backslash.
 */
#include "origin_literal.h"

#include <optional>

namespace context::tools {
namespace {

constexpr std::string_view LINE_START = "const ORIGIN = \"";
constexpr std::string_view LINE_END = "\";";

bool is_origin_line(std::string_view line) {
  if (line.size() < LINE_START.size() + LINE_END.size()) return false;
  if (!line.starts_with(LINE_START) || !line.ends_with(LINE_END)) return false;
  const std::string_view literal =
      line.substr(LINE_START.size(), line.size() - LINE_START.size() - LINE_END.size());
  return literal.find_first_of("\"\\") == std::string_view::npos;
}

}  // namespace

std::expected<std::string, std::string> set_origin_literal(std::string_view script,
                                                           std::string_view origin) {
  // Written unescaped, a quote, backslash or line break would end the literal or the line, so such
  // origins are refused.
  if (origin.find_first_of("\"\\\r\n") != std::string_view::npos) {
    return std::unexpected("the origin holds a character that needs escaping");
  }

  std::optional<std::size_t> line_at;
  std::size_t line_end = 0;
  // `<=` also visits the empty last line after a trailing '\n'; "a\nb" yields "a", then "b".
  for (std::size_t start = 0; start <= script.size();) {
    std::size_t end = script.find('\n', start);
    if (end == std::string_view::npos) end = script.size();
    if (is_origin_line(script.substr(start, end - start))) {
      if (line_at)
        return std::unexpected("the line `const ORIGIN = \"...\";` appears more than once");
      line_at = start;
      line_end = end;
    }
    start = end + 1;
  }
  if (!line_at) return std::unexpected("the line `const ORIGIN = \"...\";` is missing");

  std::string result(script.substr(0, *line_at));
  result += LINE_START;
  result += origin;
  result += LINE_END;
  // line_end is at the '\n' or the script end, so the line break and all later text are kept.
  result += script.substr(line_end);
  return result;
}

}  // namespace context::tools
