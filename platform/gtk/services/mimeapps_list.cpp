/*
 * Rewrites mimeapps.list text line by line: each handler's key is dropped from every [Default
 * Applications] group, then fresh entries for all handlers go in once, after the last non-blank
 * line of the first such group, or in a new group appended at the end.
 */
#include "mimeapps_list.h"

#include <algorithm>
#include <optional>

namespace platform::gtk {
namespace {

constexpr std::string_view DEFAULT_GROUP = "[Default Applications]";

// Strips spaces, tabs and carriage returns, so CRLF lines and indented headers still compare
// equal.
std::string_view trimmed(std::string_view text) {
  auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

bool is_group_header(std::string_view line) { return trimmed(line).starts_with('['); }

// A line without '=' has an empty key.
std::string_view key_of(std::string_view line) {
  auto equals = line.find('=');
  return equals == std::string_view::npos ? std::string_view{} : trimmed(line.substr(0, equals));
}

}  // namespace

std::string with_default_handlers(std::string_view text,
                                  const std::vector<DefaultHandler>& handlers) {
  std::vector<std::string_view> lines;
  // A trailing newline adds no empty last line, so the text does not grow a line on each rewrite.
  for (std::size_t start = 0; start < text.size();) {
    auto end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  auto ours = [&](std::string_view line) {
    auto key = key_of(line);
    return std::any_of(handlers.begin(), handlers.end(),
                       [&](const auto& h) { return h.first == key; });
  };
  std::string entries;
  for (const auto& [type, desktop_id] : handlers) entries += type + "=" + desktop_id + "\n";

  // Our keys go after the last line of the first [Default Applications]
  // group; any older value of them, in that group or a repeated one, goes.
  std::string out;
  bool in_default_group = false;
  std::optional<std::size_t> insert_at;
  bool inserted = false;
  auto close_group = [&] {
    if (insert_at && !inserted) {
      out.insert(*insert_at, entries);
      inserted = true;
    }
  };
  for (auto line : lines) {
    if (is_group_header(line)) {
      if (in_default_group) close_group();
      in_default_group = trimmed(line) == DEFAULT_GROUP;
    } else if (in_default_group && ours(line)) {
      continue;
    }
    out.append(line);
    out += '\n';
    // The header counts too, so an empty group takes the entries right after it, and trailing
    // blank lines stay below them: "[Default Applications]\na=x\n\n[Other]" with a=y becomes
    // "[Default Applications]\na=y\n\n[Other]\n".
    if (in_default_group && !trimmed(line).empty()) insert_at = out.size();
  }
  close_group();
  if (!inserted) {
    // A blank line parts the new group from the previous one.
    if (!out.empty() && !out.ends_with("\n\n")) out += '\n';
    out += std::string(DEFAULT_GROUP) + "\n" + entries;
  }
  return out;
}

}  // namespace platform::gtk
