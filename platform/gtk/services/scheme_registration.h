// Per-user URL scheme registration the freedesktop way: a desktop entry that
// names the schemes as x-scheme-handler types, and the defaults in mimeapps.list.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/result.h"

namespace platform::gtk {

struct SchemeRegistration {
  std::string identifier;  // the desktop entry is "<identifier>.desktop"
  std::string product_name;
  std::filesystem::path program;  // absolute
  std::vector<std::string> schemes;
  std::filesystem::path data_home;    // $XDG_DATA_HOME
  std::filesystem::path config_home;  // $XDG_CONFIG_HOME
};

// One argument of a desktop entry's Exec key: as it is when it holds only
// plain path characters, else quoted and escaped.
std::string desktop_exec_argument(std::string_view argument);
std::string desktop_entry_text(const SchemeRegistration& registration);

// Writes the desktop entry and the defaults; a file is rewritten only when
// its text changes, and atomically. The error names the file.
[[nodiscard]] Status register_schemes(const SchemeRegistration& registration);

}  // namespace platform::gtk
