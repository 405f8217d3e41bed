/*
 * Turns the raw path text of a URL into serialised segments, appended straight into out after the
 * offset start where the path begins. parse_path splits the input at '/' (and also at '\\' for
 * special schemes). It resolves "." and ".." against the text already written, calling
 * shorten_path for "..", and percent-encodes every other segment. For example, "a/../b" first
 * writes "/a", then removes it, then writes "/b".
 */
#include "path.h"

#include "ascii.h"
#include "percent_encode.h"

namespace url::detail {
namespace {

bool is_single_dot(std::string_view s) { return s == "." || equals_ignore_case(s, "%2e"); }

// Checks by length, so ".." and its percent-encoded spellings such as ".%2E" or "%2e%2e" match,
// while "..." does not.
bool is_double_dot(std::string_view s) {
  switch (s.size()) {
    case 2:
      return s == "..";
    case 4:
      return equals_ignore_case(s, ".%2e") || equals_ignore_case(s, "%2e.");
    case 6:
      return equals_ignore_case(s, "%2e%2e");
    default:
      return false;
  }
}

}  // namespace

void shorten_path(std::string& out, std::size_t start, bool file) {
  std::string_view path(out.data() + start, out.size() - start);
  if (path.empty()) return;
  if (file && path.size() == 3 && is_normalized_windows_drive_letter(path.substr(1))) return;
  // A non-empty path begins with '/', so rfind lands at or after start: "/b/c" becomes "/b", and a
  // file path that is only "/C:" is kept.
  out.resize(out.rfind('/'));
}

std::size_t parse_path(std::string& out, std::size_t start, std::string_view input, std::size_t pos,
                       PathRules rules) {
  const std::size_t n = input.size();
  while (true) {
    std::size_t end = pos;
    bool slash = false;
    for (; end < n; ++end) {
      char c = input[end];
      if (c == '/' || (rules.special && c == '\\')) {
        slash = true;
        break;
      }
      if (!rules.state_override && (c == '?' || c == '#')) break;
    }
    std::string_view segment = input.substr(pos, end - pos);
    if (is_double_dot(segment)) {
      shorten_path(out, start, rules.file);
      // Only a final ".." adds the slash, so "/a/b/.." ends as "/a/"; any segment that follows
      // writes its own leading slash.
      if (!slash) out += '/';
    } else if (is_single_dot(segment)) {
      if (!slash) out += '/';
    } else {
      const bool path_empty = out.size() == start;
      out += '/';
      if (rules.file && path_empty && is_windows_drive_letter(segment)) {
        out += segment[0];
        out += ':';
      } else {
        append_percent_encoded(out, segment, PATH_SET);
      }
    }
    if (!slash) return end;
    pos = end + 1;
  }
}

}  // namespace url::detail
