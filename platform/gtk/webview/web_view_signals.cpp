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

// A link opened with Ctrl or Shift held, or with the middle button, asks for
// a new window; WebKit reports it as an ordinary navigation.
bool asks_for_new_window(WebKitNavigationAction* action) {
  if (webkit_navigation_action_get_navigation_type(action) != WEBKIT_NAVIGATION_TYPE_LINK_CLICKED) {
    return false;
  }
  return webkit_navigation_action_get_mouse_button(action) == GDK_BUTTON_MIDDLE ||
         (webkit_navigation_action_get_modifiers(action) & (GDK_CONTROL_MASK | GDK_SHIFT_MASK)) != 0;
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

// Every navigation, redirect targets included, passes the navigation handler;
// a refusal cancels it. WebKitGTK does not say which frame navigates, so
// child frames' navigations come here too.
bool decide_navigation(ShellWindow& window, WebKitWebView* view,
                       WebKitNavigationPolicyDecision* decision) {
  auto* action = webkit_navigation_policy_decision_get_navigation_action(decision);
  if (asks_for_new_window(action)) {
    refuse_new_window(window, action);
    return false;
  }
  auto target = request_url(action);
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
  if (handler && !handler(*target)) return false;
  window.note_allowed_navigation(std::move(*target));
  return true;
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
  auto allowed = window.take_allowed_navigation();
  const char* uri = webkit_web_view_get_uri(view);
  auto page = url::Url::parse(uri ? uri : "");
  if (event == WEBKIT_LOAD_STARTED && allowed) {
    handler(window, *allowed, PageLoadEvent::Started);
  } else if (page) {
    handler(window, *page,
            event == WEBKIT_LOAD_STARTED ? PageLoadEvent::Started : PageLoadEvent::Finished);
  }
}

}  // namespace

void connect_web_view_signals(const std::shared_ptr<ShellWindow>& window) {
  auto* view = window->view();
  connect_shared(view, "decide-policy", G_CALLBACK(on_decide_policy), window);
  connect_shared(view, "create", G_CALLBACK(on_create), window);
  connect_shared(view, "load-changed", G_CALLBACK(on_load_changed), window);
}

}  // namespace platform::gtk
