// The two route windows, their addresses and the routes held for them.
#pragma once

#include <expected>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include <brisca/build_config.h>

#include "platform/app.h"
#include "url/url.h"

namespace brisca::windows {

inline constexpr std::string_view LOG_TARGET = "brisca_carrier_shell_lib::windows";
inline constexpr std::string_view LOCAL_START_PAGE = build::LOCAL_START_PAGE;

enum class ShellWindow { Directory, Dashboard };

std::string_view window_label(ShellWindow window);  // "main", "dashboard"
std::string_view window_title(ShellWindow window);
std::string_view window_name(ShellWindow window);  // "Directory", "Dashboard"

struct WindowRoute {
  std::string route;  // a path, optionally with "?" and a query, on the product's origin
  ShellWindow window;
  friend bool operator==(const WindowRoute&, const WindowRoute&) = default;
};

struct PendingRoutes {
  std::mutex mutex;
  // Labels whose window has started loading a page at any time in this run.
  std::set<std::string, std::less<>> started_labels;
  // At most one route per label, held until that window's page starts loading.
  std::map<std::string, std::string, std::less<>> held_routes;
};

// The route on the product's origin, or "invalid app path: {}".
[[nodiscard]] std::expected<url::Url, std::string> shell_url(std::string_view route);
// LOCAL_START_PAGE with the one form-urlencoded pair key=value.
url::Url local_page_url(std::string_view key, std::string_view value);
// A new window's start address, relative to the local asset origin.
std::string window_url(std::string_view route);

void reveal_window(platform::Window& window);
[[nodiscard]] std::expected<void, std::string> open_route_window(platform::App& app,
                                                                 const WindowRoute& route);
void on_page_load(platform::Window& window, const url::Url& url, platform::PageLoadEvent event);
// Loads the URL in the labelled window from the async run-time, after the caller returns.
void navigate_later(platform::App& app, std::string_view label, url::Url url);
void navigate_window_task(platform::App& app, const std::string& label, const url::Url& url);

}  // namespace brisca::windows
