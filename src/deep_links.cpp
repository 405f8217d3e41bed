/*
 * Handles the shell's own-scheme links. Each link is first tried as a Directory link. One that
 * does not parse as such goes to forward_tms_link, which opens a validated transport-management
 * target in the browser under the shared throttle and logs a warning for each refusal. Links that
 * arrive at run time each open a route window, while launch links only choose the first route for
 * the caller.
 */
#include "deep_links.h"

#include "lib.h"
#include "navigation.h"
#include "platform/log.h"

namespace brisca::links {

namespace log = platform::log;
using windows::WindowRoute;

void forward_tms_link(platform::App& app, std::string_view link) {
  auto target = tms_link_target(link);
  if (!target) {
    log::warn(LOG_TARGET, "ignored a deep link: {}", target.error());
    return;
  }
  if (!app.state<navigation::ExternalOpenThrottle>().allow(app.clock().now())) {
    log::warn(LOG_TARGET, "dropped a rapid TMS link forward");
    return;
  }
  if (auto opened = app.state<platform::Opener>().open_url(target->href()); !opened) {
    log::warn(LOG_TARGET, "could not forward a TMS link: {}", opened.error());
    return;
  }
  log::info(LOG_TARGET, "forwarded a TMS link to the browser");
}

void on_deep_link_urls(platform::App& app, std::string_view payload) {
  auto urls = read_deep_link_announcement(payload);
  // A malformed announcement is dropped whole, with no log line.
  if (!urls) return;
  for (const auto& link : *urls) {
    auto route = parse_directory_link(link.href());
    if (!route) {
      forward_tms_link(app, link.href());
      continue;
    }
    log::debug(LOG_TARGET, "deep link to the {} window", windows::window_name(route->window));
    if (auto opened = windows::open_route_window(app, *route); !opened) {
      log::warn(LOG_TARGET, "could not open a deep link: {}", opened.error());
    }
  }
}

platform::Result<std::optional<WindowRoute>> set_up_deep_links(platform::App& app) {
  auto& deep_links = app.state<platform::DeepLinkService>();
  // A failed registration is only a warning: setup goes on and the listener is still installed.
  if (auto registered = deep_links.register_all(); !registered) {
    log::warn(LOG_TARGET, "{}:// link registration skipped: {}", DEEP_LINK_SCHEME,
              registered.error());
  }
  deep_links.on_open_url(
      [app = &app](std::string_view payload) { on_deep_link_urls(*app, payload); });

  auto launch = deep_links.get_current();
  if (!launch) return platform::error(launch.error());
  const auto launch_links = launch->value_or(std::vector<url::Url>{});
  log::debug(LOG_TARGET, "launch deep links: {}", launch_links.size());

  std::optional<WindowRoute> chosen;
  // Only the first valid Directory route is kept and later ones are ignored. Every other link is
  // still forwarded, in order.
  for (const auto& link : launch_links) {
    auto route = parse_directory_link(link.href());
    if (!route) {
      forward_tms_link(app, link.href());
    } else if (!chosen) {
      chosen = std::move(*route);
    }
  }
  return chosen;
}

}  // namespace brisca::links
