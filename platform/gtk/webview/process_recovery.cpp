#include "process_recovery.h"

#include <deque>
#include <string>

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

// The start page's offline screen; its retry goes back to the route the
// window showed when that was a page of the product.
std::string offline_page(const char* current) {
  std::vector<url::form::Pair> query;
  auto page = url::Url::parse(current ? current : "");
  if (page && page->origin().serialize() == brisca::build::SHELL_ORIGIN) {
    query.emplace_back("path", page->pathname() + page->search() + page->hash());
  }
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
  if (auto offline = url::Url::parse(offline_page(current)); offline)
    (void)window.navigate(*offline);
}

}  // namespace

void connect_process_recovery(const std::shared_ptr<WebViewWindow>& window) {
  connect_shared(window->view(), "web-process-terminated", G_CALLBACK(on_terminated),
                 std::make_shared<Losses>(Losses{window, {}}));
}

}  // namespace platform::gtk
