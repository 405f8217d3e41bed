// Names for the cases of a table-driven test that gtest can list: the case's
// place in its table, then its own text with every character that a test
// name may not hold turned into "_". Stable from run to run.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace brisca::testing {

inline std::string case_name(std::size_t index, std::string_view text) {
  constexpr std::size_t MAX_TEXT_CHARS = 48;
  std::string name = std::to_string(index);
  if (!text.empty()) name += '_';
  for (char c : text.substr(0, MAX_TEXT_CHARS)) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    name += plain ? c : '_';
  }
  return name;
}

}  // namespace brisca::testing
