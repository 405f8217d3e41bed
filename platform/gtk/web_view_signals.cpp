#include "web_view_signals.h"

#include <webkit/webkit.h>

#include "asset_scheme.h"
#include "gobject_ptr.h"
#include "main_thread.h"
#include "shared_signal.h"
#include "shell_window.h"

namespace platform::gtk {

namespace {

std::optional<url::Url> request_url(WebKitNavigationAction* action) {
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  auto parsed = url::Url::parse(uri && *uri ? uri : "about:blank");
  if (!parsed) return std::nullopt;
  return std::move(*parsed);
}

// Every main-frame navigation, redirect targets included, passes the
// navigation handler; a refusal cancels it.
bool decide_navigation(ShellWindow& window, WebKitWebView* view,
                       WebKitNavigationPolicyDecision* decision) {
  auto target = request_url(webkit_navigation_policy_decision_get_navigation_action(decision));
  if (!target) return false;
  if (auto asset = asset_scheme_address(*target)) {
    // The http asset address lands on the custom scheme: cancel this load
    // and start the same path and query there once the decision is made.
    post_to_main([view = shared_ref(view), address = std::move(*asset)] {
      webkit_web_view_load_uri(view.get(), address.c_str());
    });
    return false;
  }
  const auto& handler = window.settings().on_navigation;
  return !handler || handler(*target);
}

// A new window never opens: the handler hears of the request and the answer
// is always a refusal.
void refuse_new_window(ShellWindow& window, WebKitNavigationAction* action) {
  const auto& handler = window.settings().on_new_window;
  auto target = request_url(action);
  if (!handler || !target) return;
  NewWindowFeatures features;
  if (const char* name = webkit_navigation_action_get_frame_name(action)) features.frame_name = name;
  handler(std::move(*target), features);
}

gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
  auto& window = shared_data<ShellWindow>(data);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
      if (decide_navigation(window, view, WEBKIT_NAVIGATION_POLICY_DECISION(decision))) {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      refuse_new_window(window, webkit_navigation_policy_decision_get_navigation_action(
                                    WEBKIT_NAVIGATION_POLICY_DECISION(decision)));
      webkit_policy_decision_ignore(decision);
      return TRUE;
    default:
      return FALSE;
  }
}

// window.open() comes here without a policy decision.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
  refuse_new_window(shared_data<ShellWindow>(data), action);
  return nullptr;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto& window = shared_data<ShellWindow>(data);
  const auto& handler = window.settings().on_page_load;
  if (!handler || (event != WEBKIT_LOAD_STARTED && event != WEBKIT_LOAD_FINISHED)) return;
  const char* uri = webkit_web_view_get_uri(view);
  auto page = url::Url::parse(uri ? uri : "");
  if (!page) return;
  handler(window, *page,
          event == WEBKIT_LOAD_STARTED ? PageLoadEvent::Started : PageLoadEvent::Finished);
}

}  // namespace

void connect_web_view_signals(const std::shared_ptr<ShellWindow>& window) {
  auto* view = window->view();
  connect_shared(view, "decide-policy", G_CALLBACK(on_decide_policy), window);
  connect_shared(view, "create", G_CALLBACK(on_create), window);
  connect_shared(view, "load-changed", G_CALLBACK(on_load_changed), window);
}

}  // namespace platform::gtk
