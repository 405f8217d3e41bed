/*
 * Opens, reuses and addresses the two route windows. A new window starts on the local start page
 * with its route in the query, and its navigation, new-window and page-load events go to
 * navigation_policy and on_page_load. PendingRoutes links open_route_window with on_page_load: a
 * route for a window that has not yet started any page is held, and the first Started event turns
 * it into a spawned navigation. After that, a route navigates the window straight to the product
 * origin.
 */
#include "windows.h"

#include "bridge.h"
#include "config.h"
#include "navigation_policy.h"
#include "platform/fatal.h"
#include "platform/log.h"
#include "url/form_urlencoded.h"

namespace brisca::windows {

namespace log = platform::log;

std::string_view window_label(ShellWindow window) {
  return window == ShellWindow::Directory ? "main" : "dashboard";
}

std::string_view window_title(ShellWindow window) {
  return window == ShellWindow::Directory ? "Brisca Directory" : "Brisca Directory Dashboard";
}

std::string_view window_name(ShellWindow window) {
  return window == ShellWindow::Directory ? "Directory" : "Dashboard";
}

std::expected<url::Url, std::string> shell_url(std::string_view route) {
  auto origin = shell_origin();
  // The route is resolved against the product origin, so "/dashboard" takes that origin's scheme
  // and host.
  auto joined = url::Url::parse(route, &origin);
  if (!joined) return std::unexpected("invalid app path: " + joined.error().description);
  return *joined;
}

url::Url local_page_url(std::string_view key, std::string_view value) {
  auto page = url::Url::parse(LOCAL_START_PAGE);
  if (!page) platform::fatal("local page URL is valid");
  // set_search replaces any query the start page had with this single pair.
  page->set_search(url::form::encode(key) + "=" + url::form::encode(value));
  return *page;
}

std::string window_url(std::string_view route) {
  auto page = local_page_url("path", route);
  // Only the query is kept: "/dashboard/carriers?view=find" gives
  // "index.html?path=%2Fdashboard%2Fcarriers%3Fview%3Dfind".
  return "index.html?" + std::string(page.query().value_or(""));
}

void reveal_window(platform::Window& window) {
  // They fail only on a window that has closed, which has nothing to reveal.
  (void)window.unminimize();
  (void)window.show();
  (void)window.set_focus();
}

namespace {

platform::WindowSettings new_window_settings(platform::App& app, const WindowRoute& route) {
  std::string label(window_label(route.window));
  platform::WindowSettings settings;
  settings.label = label;
  settings.start_address = window_url(route.route);
  settings.main_frame_init_scripts = {bridge::bridge_script_for(shell_origin())};
  settings.title = window_title(route.window);
  settings.inner_size = {1280, 860};
  settings.min_inner_size = platform::LogicalSize{390, 640};
  settings.resizable = true;
  settings.focused = true;
  // The label is captured as an owned string, so each callback keeps its own copy after this
  // function returns.
  settings.on_navigation = [app = &app, label](const url::Url& target) {
    return decide_navigation(*app, label, target);
  };
  settings.in_place_targets = in_place_targets();
  settings.on_new_window = [app = &app, label](url::Url target,
                                               const platform::NewWindowFeatures& features) {
    return on_new_window_request(*app, label, std::move(target), features);
  };
  settings.on_page_load = on_page_load;
  return settings;
}

}  // namespace

std::expected<void, std::string> open_route_window(platform::App& app, const WindowRoute& route) {
  std::string_view label = window_label(route.window);
  if (auto window = app.get_window(label)) {
    auto& pending = app.state<PendingRoutes>();
    std::unique_lock lock(pending.mutex);
    if (pending.started_labels.contains(label)) {
      // The mutex is released before navigating, so on_page_load, which takes the same mutex, is
      // not held up while the navigation runs.
      lock.unlock();
      auto target = shell_url(route.route);
      if (!target) return std::unexpected(target.error());
      if (auto loaded = window->webview().navigate(*target); !loaded) {
        return std::unexpected(loaded.error());
      }
    } else {
      // A route for a window that has not yet started a page replaces any route held before it;
      // only the latest one is loaded.
      pending.held_routes.insert_or_assign(std::string(label), route.route);
      lock.unlock();
    }
    reveal_window(*window);
    return {};
  }
  // A new window carries its route in its start address, so nothing is held for it.
  auto created = app.create_window(new_window_settings(app, route));
  if (!created) return std::unexpected(created.error());
  reveal_window(**created);
  return {};
}

void on_page_load(platform::Window& window, const url::Url& url, platform::PageLoadEvent event) {
  log::debug(LOG_TARGET, "page load {} {}://{}", platform::page_load_event_name(event),
             url.scheme(), url.host().value_or(""));
  // Only Started acts. A label stays marked as started for the rest of the run, even after its
  // window closes.
  if (event != platform::PageLoadEvent::Started) return;
  auto& webview = window.webview();
  auto& app = webview.app();
  std::optional<std::string> held;
  {
    auto& pending = app.state<PendingRoutes>();
    std::lock_guard lock(pending.mutex);
    pending.started_labels.insert(webview.label());
    // Extracting under the lock hands a held route to exactly one page load.
    if (auto node = pending.held_routes.extract(webview.label())) held = std::move(node.mapped());
  }
  if (held) navigate_later(app, webview.label(), local_page_url("path", *held));
}

void navigate_later(platform::App& app, std::string_view label, url::Url url) {
  // The task owns copies of the label and the URL, so the caller's storage may go away once this
  // returns.
  app.spawn([app = &app, label = std::string(label), url = std::move(url)] {
    navigate_window_task(*app, label, url);
  });
}

void navigate_window_task(platform::App& app, const std::string& label, const url::Url& url) {
  auto window = app.get_window(label);
  // The window may have closed before the task ran.
  if (!window) return;
  if (auto loaded = window->webview().navigate(url); !loaded) {
    log::warn(LOG_TARGET, "could not navigate a shell window: {}", loaded.error());
  }
}

}  // namespace brisca::windows
