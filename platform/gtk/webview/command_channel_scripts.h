// The page side of the command channel.
#pragma once

#include <string>

namespace platform::gtk {

// The script world and message handler that carry page commands. Page
// scripts cannot reach a handler registered in a named world.
inline constexpr const char* COMMAND_WORLD = "brisca-ipc";
inline constexpr const char* COMMAND_HANDLER = "brisca_ipc";

// Runs in the named world of the top-level document: relays requests that
// the document's own scripts dispatch on it, with the document's real address.
std::string relay_script();
// Runs in the page's world of the top-level document: defines the command
// object (PAGE_COMMAND_OBJECT).
std::string page_object_script();

}  // namespace platform::gtk
