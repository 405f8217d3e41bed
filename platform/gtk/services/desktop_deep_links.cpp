#include "desktop_deep_links.h"

#include <glib.h>

#include <filesystem>

#include "platform/launch_link.h"
#include "platform/os.h"
#include "scheme_registration.h"

namespace platform::gtk {

DesktopDeepLinks::DesktopDeepLinks(Identity identity, std::vector<std::string> schemes,
                                   const std::vector<std::string>& launch_args)
    : identity_(std::move(identity)),
      schemes_(std::move(schemes)),
      current_(launch_link(launch_args, schemes_)) {}

Status DesktopDeepLinks::register_all() {
  std::error_code failed;
  auto program = std::filesystem::read_symlink("/proc/self/exe", failed);
  if (failed) return error("could not find the program's own path: " + failed.message());
  // GLib's folders are the ones GIO reads the registration back from.
  return register_schemes({identity_.identifier, identity_.product_name, program, schemes_,
                           g_get_user_data_dir(), g_get_user_config_dir()});
}

void DesktopDeepLinks::on_open_url(std::function<void(std::string_view payload)> listener) {
  listeners_.push_back(std::move(listener));
}

Result<std::optional<std::vector<url::Url>>> DesktopDeepLinks::get_current() {
  if (!current_) return std::optional<std::vector<url::Url>>();
  return std::optional<std::vector<url::Url>>(std::vector<url::Url>{*current_});
}

void DesktopDeepLinks::handle_cli_arguments(const std::vector<std::string>& args) {
  auto link = launch_link(args, schemes_);
  if (!link) return;
  current_ = *link;
  const auto payload = link_announcement(*link);
  // A copy: a listener may install another while it runs.
  const auto listeners = listeners_;
  for (const auto& listener : listeners) listener(payload);
}

}  // namespace platform::gtk
