// The page side of the command channel (the protocol: command_channel.h).
#pragma once

#include <string>

namespace platform::gtk {

// The script world and message handler that carry page commands. Page
// scripts cannot reach a handler registered in a named world.
inline constexpr const char* COMMAND_WORLD = "brisca-ipc";
inline constexpr const char* COMMAND_HANDLER = "brisca_ipc";
// The events on the top-level document between the command object and the relay.
inline constexpr const char* REQUEST_EVENT = "brisca-ipc:request";
inline constexpr const char* REPLY_EVENT = "brisca-ipc:reply";

// Runs in the named world of the top-level document: relays requests that
// the document's own scripts dispatch on it, with the document's real address.
std::string relay_script();
// Runs in the page's world of the top-level document: defines the command
// object (PAGE_COMMAND_OBJECT).
std::string page_object_script();

}  // namespace platform::gtk
