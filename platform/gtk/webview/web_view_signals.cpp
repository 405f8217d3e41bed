#include "web_view_signals.h"

#include <webkit/webkit.h>

#include "asset_scheme.h"
#include "gobject_ptr.h"
#include "main_thread.h"
#include "shared_signal.h"
#include "web_view_window.h"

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
         (webkit_navigation_action_get_modifiers(action) & (GDK_CONTROL_MASK | GDK_SHIFT_MASK)) !=
             0;
}

// A new-window request names no frame. Its Referer is the requesting
// document's address as WebKit writes it, which no page can forge: a request
// counts as the page's own only when that Referer lies on the main frame's
// origin. One from a frame of another origin, or one without a Referer (a
// bare window.open(), a no-referrer policy), is refused without a word, so
// that no frame can send the window elsewhere. A frame of the page's own
// origin could call the page's window.open anyway.
bool from_main_document(WebKitWebView* view, WebKitNavigationAction* action) {
  SoupMessageHeaders* headers =
      webkit_uri_request_get_http_headers(webkit_navigation_action_get_request(action));
  const char* referer = headers ? soup_message_headers_get_one(headers, "Referer") : nullptr;
  const char* page = webkit_web_view_get_uri(view);
  if (!referer || !page) return false;
  auto requester = url::Url::parse(referer);
  auto main = url::Url::parse(page);
  return requester && main && requester->origin() == main->origin();
}

// A new window never opens: the handler hears of the page's own requests and
// the answer is always a refusal.
void refuse_new_window(WebViewWindow& window, WebKitWebView* view, WebKitNavigationAction* action) {
  const auto& handler = window.settings().on_new_window;
  if (!handler || !from_main_document(view, action)) return;
  auto target = request_url(action);
  if (!target) return;
  NewWindowFeatures features;
  if (const char* name = webkit_navigation_action_get_frame_name(action))
    features.frame_name = name;
  handler(std::move(*target), features);
}

// WebKitGTK 2.50 does not say which frame a navigation is for: the
// navigation action has no frame, and the web-process extension API has no
// per-frame navigation hook. The response decision does
// (webkit_response_policy_decision_is_main_frame_main_resource), so a
// navigation goes ahead unjudged and the handler judges the main frame's once
// its response arrives; a main-frame load that ends without a response
// (mail and telephone addresses, unsupported schemes, unreachable hosts) is
// judged from load-failed, which WebKit emits for the main frame only. A
// child frame's navigation never reaches the handler, so it can neither hand
// anything off nor move the window. The page-load Started event waits for
// the judgement, so a refused load reports none.
bool let_navigation_start(WebViewWindow& window, WebKitWebView* view,
                          WebKitNavigationPolicyDecision* decision) {
  auto* action = webkit_navigation_policy_decision_get_navigation_action(decision);
  if (asks_for_new_window(action)) {
    refuse_new_window(window, view, action);
    return false;
  }
  auto target = request_url(action);
  if (!target) return false;
  window.note_allowed_navigation(std::move(*target));
  return true;
}

void report_start(WebViewWindow& window) {
  auto started = window.take_unreported_start();
  const auto& handler = window.settings().on_page_load;
  if (started && handler) handler(window, *started, PageLoadEvent::Started);
}

// The http asset address is served on the custom scheme, in the main frame
// only: the load moves there once the frame is known to be the main one.
void load_on_asset_scheme(WebKitWebView* view, const std::string& address) {
  post_to_main([view = std::shared_ptr<WebKitWebView>(retain(view)), address] {
    webkit_web_view_load_uri(view.get(), address.c_str());
  });
}

// true: the decision was made here; false: WebKit's default (load, or
// download what it cannot show).
bool judge_response(WebViewWindow& window, WebKitWebView* view,
                    WebKitResponsePolicyDecision* decision) {
  const char* uri =
      webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(decision));
  auto target = url::Url::parse(uri ? uri : "");
  auto* policy = WEBKIT_POLICY_DECISION(decision);
  if (!webkit_response_policy_decision_is_main_frame_main_resource(decision)) {
    // The http asset address is served on the custom scheme for the main
    // frame only; in a frame it would reach whatever listens on loopback.
    if (!target || !asset_scheme_address(*target)) return false;
    webkit_policy_decision_ignore(policy);
    return true;
  }
  auto asset = target ? asset_scheme_address(*target) : std::nullopt;
  if (!target || asset || !window.consult_navigation_handler(*target)) {
    webkit_policy_decision_ignore(policy);
    if (asset) load_on_asset_scheme(view, *asset);
    return true;
  }
  report_start(window);
  return false;
}

gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
  auto& window = shared_data<WebViewWindow>(data);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
      if (let_navigation_start(window, view, WEBKIT_NAVIGATION_POLICY_DECISION(decision))) {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      refuse_new_window(window, view,
                        webkit_navigation_policy_decision_get_navigation_action(
                            WEBKIT_NAVIGATION_POLICY_DECISION(decision)));
      webkit_policy_decision_ignore(decision);
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
      return judge_response(window, view, WEBKIT_RESPONSE_POLICY_DECISION(decision));
    default:
      return FALSE;
  }
}

// window.open() comes here without a policy decision.
GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer data) {
  refuse_new_window(shared_data<WebViewWindow>(data), view, action);
  return nullptr;
}

// Emitted for the main frame only. true: handled, WebKit shows no error page.
gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent, gchar* uri, GError* error,
                        gpointer data) {
  // Our own refusal of a response, or a load that was stopped.
  if (g_error_matches(error, WEBKIT_POLICY_ERROR,
                      WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) ||
      g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)) {
    return FALSE;
  }
  auto& window = shared_data<WebViewWindow>(data);
  auto target = url::Url::parse(uri ? uri : "");
  if (!target || window.navigation_handler_consulted(*target)) return FALSE;
  if (auto asset = asset_scheme_address(*target)) {
    load_on_asset_scheme(view, *asset);
    return TRUE;
  }
  return window.consult_navigation_handler(*target) ? FALSE : TRUE;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto& window = shared_data<WebViewWindow>(data);
  switch (event) {
    case WEBKIT_LOAD_STARTED: {
      // WebKit still reports the previous address when a page's own load starts.
      const char* uri = webkit_web_view_get_uri(view);
      auto page = window.take_allowed_navigation();
      if (!page) {
        if (auto current = url::Url::parse(uri && *uri ? uri : "about:blank")) page = *current;
      }
      window.begin_load(std::move(page));
      return;
    }
    case WEBKIT_LOAD_COMMITTED:  // loads without a judged response: about:blank, error pages
      report_start(window);
      return;
    case WEBKIT_LOAD_FINISHED: {
      // A load that never started for the page (refused, or failed before
      // it committed) leaves the page as it was.
      if (window.take_unreported_start()) return;
      const auto& handler = window.settings().on_page_load;
      const char* uri = webkit_web_view_get_uri(view);
      auto page = url::Url::parse(uri ? uri : "");
      if (handler && page) handler(window, *page, PageLoadEvent::Finished);
      return;
    }
    default:
      return;
  }
}

}  // namespace

void connect_web_view_signals(const std::shared_ptr<WebViewWindow>& window) {
  auto* view = window->view();
  connect_shared(view, "decide-policy", G_CALLBACK(on_decide_policy), window);
  connect_shared(view, "create", G_CALLBACK(on_create), window);
  connect_shared(view, "load-changed", G_CALLBACK(on_load_changed), window);
  connect_shared(view, "load-failed", G_CALLBACK(on_load_failed), window);
}

}  // namespace platform::gtk
