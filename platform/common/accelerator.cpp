/*
 * Parses accelerator text such as "CmdOrCtrl+Shift+F5" into an Accelerator. The text is split on
 * '+': every word but the last must be a modifier and the last must be a key. Each word is
 * uppercased first, so matching ignores case, and the key is stored uppercased.
 */
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <string>

#include "platform/menu.h"

namespace platform {

namespace {

std::string upper(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return out;
}

// A repeated modifier is accepted and sets the same flag again; an unknown word returns false,
// which fails the whole parse.
bool set_modifier(Accelerator& acc, const std::string& word) {
  // CmdOrCtrl means Control on this platform; Cmd alone is the Super key.
  if (word == "CMDORCTRL" || word == "COMMANDORCONTROL" || word == "CTRL" || word == "CONTROL") {
    acc.control = true;
  } else if (word == "SHIFT") {
    acc.shift = true;
  } else if (word == "ALT" || word == "OPTION") {
    acc.alt = true;
  } else if (word == "CMD" || word == "COMMAND" || word == "SUPER" || word == "META") {
    acc.super = true;
  } else {
    return false;
  }
  return true;
}

bool is_key(const std::string& word) {
  if (word.size() == 1) return std::isalnum(static_cast<unsigned char>(word[0])) != 0;
  // Only "F" with one or two digits gets here: "F0" and "F25" fall outside 1 to 24 and are
  // refused, and a lone "F" was already taken as a letter key.
  if (word.size() <= 3 && word[0] == 'F' &&
      std::all_of(word.begin() + 1, word.end(), [](unsigned char c) { return std::isdigit(c); })) {
    int n = std::atoi(word.c_str() + 1);
    return n >= 1 && n <= 24;
  }
  static constexpr std::array NAMED{"ENTER", "ESCAPE", "TAB",    "SPACE",    "BACKSPACE", "DELETE",
                                    "HOME",  "END",    "PAGEUP", "PAGEDOWN", "UP",        "DOWN",
                                    "LEFT",  "RIGHT",  "PLUS",   "MINUS",    "INSERT"};
  return std::find(NAMED.begin(), NAMED.end(), word) != NAMED.end();
}

}  // namespace

std::optional<Accelerator> parse_accelerator(std::string_view text) {
  Accelerator acc;
  std::size_t start = 0;
  while (true) {
    std::size_t plus = text.find('+', start);
    // With no '+' left, plus is npos and substr takes the rest of the text.
    std::string word = upper(text.substr(start, plus - start));
    if (plus == std::string_view::npos) {
      // An empty last word, as in "Ctrl+" or empty text, fails; a plus key is written "PLUS".
      if (word.empty() || !is_key(word)) return std::nullopt;
      acc.key = word;
      return acc;
    }
    if (!set_modifier(acc, word)) return std::nullopt;
    start = plus + 1;
  }
}

}  // namespace platform
