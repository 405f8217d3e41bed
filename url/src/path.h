// The path state of the URL parser, shared by the parser and the pathname
// setter. A path is kept serialised: each segment is '/' plus its text.
#pragma once

#include <string>
#include <string_view>

namespace url::detail {

struct PathRules {
  bool special = false;
  bool file = false;
  // A setter's state override: '?' and '#' are path characters then.
  bool state_override = false;
};

// Appends the segments of input[pos..] to the path held in out[start..] and
// returns where it stopped: at '?' or '#' (without override) or input.size().
std::size_t parse_path(std::string& out, std::size_t start, std::string_view input, std::size_t pos,
                       PathRules rules);

// Removes the last segment, but keeps the single drive letter of a file path.
void shorten_path(std::string& out, std::size_t start, bool file);

}  // namespace url::detail
