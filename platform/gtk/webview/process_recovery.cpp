#include "process_recovery.h"

#include <deque>
#include <optional>
#include <string>

#include "asset_scheme.h"
#include "brisca/build_config.h"
#include "platform/log.h"
#include "shared_signal.h"
#include "url/form_urlencoded.h"
#include "url/url.h"
#include "web_view_window.h"

namespace platform::gtk {

namespace {

constexpr std::string_view LOG_TARGET = "brisca_platform::gtk";
// Losses within this window of time count towards the bound.
constexpr Duration LOSS_WINDOW{60, 0};
constexpr std::size_t LOSSES_BEFORE_OFFLINE = 3;

std::string_view reason_text(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
      return "crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      return "exceeded its memory limit";
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
      return "was terminated";
  }
  return "ended";
}

// The start page as the web view shows it, on the custom scheme.
bool is_start_page(const url::Url& page) {
  static const std::optional<std::string> start_page = [] {
    auto start = url::Url::parse(brisca::build::LOCAL_START_PAGE);
    return start ? asset_scheme_address(*start) : std::nullopt;
  }();
  const std::string_view href = page.href();
  return start_page && href.substr(0, href.find_first_of("?#")) == *start_page;
}

// The route of the page a window shows: a page of the product, or the start
// page, which carries the route it stands in for.
std::optional<std::string> shown_route(const char* current) {
  auto page = url::Url::parse(current ? current : "");
  if (!page) return std::nullopt;
  if (page->origin().serialize() == brisca::build::SHELL_ORIGIN) {
    return page->pathname() + page->search() + page->hash();
  }
  if (is_start_page(*page)) {
    for (auto& [name, value] : url::form::parse(page->query().value_or(""))) {
      if (name == "path") return std::move(value);
    }
  }
  return std::nullopt;
}

// The start page's offline screen; its retry goes back to the window's route.
std::string offline_page(const char* current) {
  std::vector<url::form::Pair> query;
  if (auto route = shown_route(current)) query.emplace_back("path", std::move(*route));
  query.emplace_back("reason", "offline");
  return std::string(brisca::build::LOCAL_START_PAGE) + "?" + url::form::serialize(query);
}

struct Losses {
  std::shared_ptr<WebViewWindow> window;
  std::deque<MonotonicInstant> recent;  // event-loop thread only
};

void on_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto& losses = shared_data<Losses>(data);
  auto& window = *losses.window;
  const auto now = window.host().app().clock().now();
  while (!losses.recent.empty() && saturating_elapsed(losses.recent.front(), now) >= LOSS_WINDOW) {
    losses.recent.pop_front();
  }
  losses.recent.push_back(now);

  const char* current = webkit_web_view_get_uri(view);
  if (losses.recent.size() < LOSSES_BEFORE_OFFLINE) {
    log::warn(LOG_TARGET, "the web content process of window {} {}; reloading {}", window.label(),
              reason_text(reason), current ? current : "");
    // The shell's own load, though WebKit reports it as a new one without a click.
    if (auto page = url::Url::parse(current ? current : "")) window.load().shell_requested(*page);
    webkit_web_view_reload(view);
    return;
  }
  log::warn(LOG_TARGET,
            "the web content process of window {} {}, {} times within a minute; showing the "
            "offline screen",
            window.label(), reason_text(reason), losses.recent.size());
  // Fails only on a window that has closed, which shows nothing any more.
  if (auto offline = url::Url::parse(offline_page(current)); offline)
    (void)window.navigate(*offline);
}

}  // namespace

void connect_process_recovery(const std::shared_ptr<WebViewWindow>& window) {
  connect_shared(window->view(), "web-process-terminated", G_CALLBACK(on_terminated),
                 std::make_shared<Losses>(Losses{window, {}}));
}

}  // namespace platform::gtk
