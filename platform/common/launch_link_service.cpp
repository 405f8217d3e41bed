/*
 * Keeps the deep link the process was started with, or the latest one from later command lines.
 * Each new link is passed to the registered listeners as JSON array text. get_current returns an
 * empty optional until a link is known.
 */
#include "platform/launch_link_service.h"

#include "platform/launch_link.h"

namespace platform {

LaunchLinkService::LaunchLinkService(std::vector<std::string> schemes,
                                     const std::vector<std::string>& launch_args)
    : schemes_(std::move(schemes)) {
  if (auto link = launch_link(launch_args, schemes_)) current_.push_back(std::move(*link));
}

void LaunchLinkService::on_open_url(std::function<void(std::string_view payload)> listener) {
  entering("DeepLinkService::on_open_url");
  listeners_.push_back(std::move(listener));
}

Result<std::optional<std::vector<url::Url>>> LaunchLinkService::get_current() {
  entering("DeepLinkService::get_current");
  if (current_.empty()) return std::optional<std::vector<url::Url>>();
  return std::optional<std::vector<url::Url>>(current_);
}

void LaunchLinkService::handle_cli_arguments(const std::vector<std::string>& args) {
  entering("DeepLinkService::handle_cli_arguments");
  auto link = launch_link(args, schemes_);
  if (!link) return;
  // A new link replaces the current list instead of adding to it.
  current_ = {*link};
  announce(link_announcement(*link));
}

void LaunchLinkService::announce(std::string_view payload) {
  // A copy: a listener may install another while it runs.
  const auto listeners = listeners_;
  for (const auto& listener : listeners) listener(payload);
}

}  // namespace platform
