// How a launch's arguments carry a deep link and how a new link is
// announced, the same on every backend.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "url/url.h"

namespace platform {

// Exactly one argument after the program path, a URL of one of the schemes.
std::optional<url::Url> launch_link(const std::vector<std::string>& args,
                                    const std::vector<std::string>& schemes);

// The payload of DeepLinkService listeners: a JSON array of the link's URL text.
std::string link_announcement(const url::Url& link);

}  // namespace platform
