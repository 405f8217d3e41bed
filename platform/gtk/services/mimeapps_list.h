// Editing the user's mimeapps.list: set default handlers, keep everything else.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::gtk {

// A mime type (e.g. "x-scheme-handler/brisca") and its desktop entry id.
using DefaultHandler = std::pair<std::string, std::string>;

// The file's text with each handler as the default of its type in
// [Default Applications]; other groups, keys, comments and order stay as they were.
std::string with_default_handlers(std::string_view text,
                                  const std::vector<DefaultHandler>& handlers);

}  // namespace platform::gtk
