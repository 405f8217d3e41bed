/*
 * Picks a deep link out of launch arguments and wraps a link as a one-element JSON array
 * announcement.
 */
#include "platform/launch_link.h"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace platform {

std::optional<url::Url> launch_link(const std::vector<std::string>& args,
                                    const std::vector<std::string>& schemes) {
  // Only one argument after the program name counts, and its scheme must be among the given
  // schemes.
  if (args.size() != 2) return std::nullopt;
  auto parsed = url::Url::parse(args[1]);
  if (!parsed) return std::nullopt;
  if (std::find(schemes.begin(), schemes.end(), parsed->scheme()) == schemes.end())
    return std::nullopt;
  return std::move(*parsed);
}

std::string link_announcement(const url::Url& link) {
  return nlohmann::json::array({link.href()}).dump();
}

}  // namespace platform
