// The page bridge: a script placed into every route window that lets the
// product's pages find the shell and call its two native commands.
#pragma once

#include <string>
#include <string_view>

#include "url/url.h"

namespace brisca::bridge {

// The shell-kind word: the bridge's `shell`, the `data-native-shell`
// attribute and native_info's `shell`.
inline constexpr std::string_view SHELL_KIND = "gtk";
// The platform word the pages are given. "windows" on Linux too: the
// product's pages read it and expect this word from the desktop shell.
inline constexpr std::string_view PLATFORM = "windows";
inline constexpr int BRIDGE_VERSION = 1;

// ASCII, CR LF line ends; each placeholder occurs once, as a whole string literal.
extern const std::string_view BRIDGE_SCRIPT;
inline constexpr std::string_view ORIGIN_PLACEHOLDER = R"("__BRISCA_ORIGIN__")";
inline constexpr std::string_view PLATFORM_PLACEHOLDER = R"("__BRISCA_PLATFORM__")";

// The JSON string literal of the text, as the JSON writer writes it.
std::string json_string(std::string_view text);
// The text with the leftmost occurrence of `pattern` replaced.
std::string replace_first(std::string_view text, std::string_view pattern,
                          std::string_view replacement);

// BRIDGE_SCRIPT filled in for a window whose product origin is that of `product`.
std::string bridge_script_for(const url::Url& product);

}  // namespace brisca::bridge
