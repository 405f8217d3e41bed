// Turns a part list back into text: the regular expression with its group
// names, and the normalised pattern string.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "part.h"

namespace url::pattern {

struct RegexpAndNames {
  std::string regexp;
  std::vector<std::string> names;
};

RegexpAndNames generate_regexp_and_names(const std::vector<Part>& parts, const Options& options);
std::string generate_pattern_string(const std::vector<Part>& parts, const Options& options);

std::string escape_regexp_string(std::string_view input);
std::string escape_pattern_string(std::string_view input);

}  // namespace url::pattern
