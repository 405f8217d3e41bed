// The two page commands the product's pages reach through the bridge.
#pragma once

#include <string>

#include "platform/command.h"

namespace brisca::commands {

inline constexpr std::string_view APP_VERSION = "0.1.2";

// Answers with the shell's details; never fails.
void native_info(platform::Invoke& invoke);
// Reads, validates and rate-limits the request, then shows the notification;
// a shown notification is answered once the notification daemon has taken it.
void native_notify(platform::Invoke& invoke);

// The native_info reply, written compactly.
std::string info_json();

}  // namespace brisca::commands
