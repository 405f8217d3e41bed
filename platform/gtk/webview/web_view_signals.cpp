#include "web_view_signals.h"

#include <webkit/webkit.h>

#include "asset_scheme.h"
#include "main_thread.h"
#include "navigation_filter.h"
#include "platform/local_assets.h"
#include "platform/log.h"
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

constexpr std::string_view LOG_TARGET = "brisca_platform::gtk";

std::optional<url::Url> referrer(WebKitNavigationAction* action) {
  SoupMessageHeaders* headers =
      webkit_uri_request_get_http_headers(webkit_navigation_action_get_request(action));
  const char* referer = headers ? soup_message_headers_get_one(headers, "Referer") : nullptr;
  if (!referer) return std::nullopt;
  auto parsed = url::Url::parse(referer);
  if (!parsed) return std::nullopt;
  return std::move(*parsed);
}

// A request names no frame. Its Referer is the requesting document's address
// as WebKit writes it, which no page can forge: it is the page's own when
// that Referer lies on the origin (scheme, host and port) of the document the
// main frame shows, not of the one it is loading. The shell's own start page
// has no frames and sends no Referer. A frame of an opaque origin
// (sandboxed) sends its parent's Referer, so while the page holds one,
// nothing tells its requests from the page's: none counts as the page's own.
bool from_page(WebViewWindow& window, WebKitNavigationAction* action) {
  if (window.load().opaque_frame()) return false;
  const auto& page = window.load().document();
  if (!page) return false;
  if (is_local_asset_url(*page)) return true;
  auto requester = referrer(action);
  return requester && requester->origin() == page->origin();
}

// A new window never opens. The handler hears of every request the user made
// with a click or a key, and of the page's own requests without one; a
// frame's request without one (or a page's with a no-referrer policy, or
// any while the page holds a sandboxed frame, which look the same) is
// dropped without a word.
void refuse_new_window(WebViewWindow& window, WebKitNavigationAction* action) {
  const auto& handler = window.settings().on_new_window;
  if (!handler) return;
  if (!webkit_navigation_action_is_user_gesture(action) && !from_page(window, action)) return;
  auto target = request_url(action);
  if (!target) return;
  NewWindowFeatures features;
  if (const char* name = webkit_navigation_action_get_frame_name(action))
    features.frame_name = name;
  handler(std::move(*target), features);
}

// A redirect hop says whom it is for; a first navigation names no frame.
bool main_frame_redirect(WebKitNavigationAction* action) {
  if (!webkit_navigation_action_is_redirect(action)) return false;
  SoupMessageHeaders* headers =
      webkit_uri_request_get_http_headers(webkit_navigation_action_get_request(action));
  const char* destination =
      headers ? soup_message_headers_get_one(headers, "Sec-Fetch-Dest") : nullptr;
  return destination && std::string_view(destination) == "document";
}

// The web view's history holds main-frame documents only.
bool in_history(WebKitWebView* view, const url::Url& target) {
  auto* history = webkit_web_view_get_back_forward_list(view);
  auto holds = [&](WebKitBackForwardListItem* item) {
    auto address = url::Url::parse(item ? webkit_back_forward_list_item_get_uri(item) : "");
    return address && same_address(*address, target);
  };
  if (holds(webkit_back_forward_list_get_current_item(history))) return true;
  bool found = false;
  for (GList* items : {webkit_back_forward_list_get_back_list(history),
                       webkit_back_forward_list_get_forward_list(history)}) {
    for (GList* item = items; item && !found; item = item->next) {
      found = holds(WEBKIT_BACK_FORWARD_LIST_ITEM(item->data));
    }
    g_list_free(items);
  }
  return found;
}

// Whether the window's page or the user asked for the navigation, should it
// be the main frame's; the shell's own loads are known by their address. A
// frame moves the window only on a click, and its reload or step in its own
// history is not the page's.
bool own_navigation(WebViewWindow& window, WebKitWebView* view, WebKitNavigationAction* action,
                    const url::Url& target) {
  if (webkit_navigation_action_is_user_gesture(action)) return true;
  switch (webkit_navigation_action_get_navigation_type(action)) {
    case WEBKIT_NAVIGATION_TYPE_RELOAD: {
      const auto& page = window.load().document();
      return page && same_address(*page, target);
    }
    case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD:
      return in_history(view, target);
    default:
      return from_page(window, action);
  }
}

// Without a navigation filter a target outside the in-place targets is never
// sent: it is judged here, whichever frame asked, and loads nowhere. A
// frame's first load or move carries the page's Referer just like the page's
// own `location =`, so without a click only the shell's request, the page's
// own link or form, or a redirect of the page's own load reaches the handler.
bool judge_before_sending(WebViewWindow& window, WebKitNavigationAction* action,
                          const url::Url& target) {
  bool own = false;
  if (webkit_navigation_action_is_redirect(action)) {
    own = main_frame_redirect(action) && window.load().own();
  } else {
    auto type = webkit_navigation_action_get_navigation_type(action);
    bool link_or_form = type == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED ||
                        type == WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED ||
                        type == WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED;
    own = webkit_navigation_action_is_user_gesture(action) ||
          window.load().requested_by_shell(target) || (link_or_form && from_page(window, action));
  }
  if (own) {
    window.ask_navigation_handler(target);
  } else {
    log::warn(LOG_TARGET,
              "refused a navigation without a click outside the in-place targets of a window "
              "without a navigation filter");
  }
  return false;
}

// WebKitGTK 2.50 does not say which frame a navigation is for: the
// navigation action has no frame, and the web-process extension API has no
// per-frame navigation hook. So the navigation filter stops every main-frame
// document outside the window's in-place targets before its request is sent,
// and WebKit reports it in load-failed, emitted for the main frame only,
// where it is judged. The targets it lets through are judged once their
// response names the main frame, which also catches a redirect's doubled
// location. A child frame's navigation never reaches the handler, so it can
// neither hand anything off nor move the window, and the page-load Started
// event waits for the judgement, so a refused load reports none. Whether a
// frame or the page asked is kept with the decision under its target
// address, for the main frame's load that carries that address.
bool let_navigation_start(WebViewWindow& window, WebKitWebView* view,
                          WebKitNavigationPolicyDecision* decision) {
  auto* action = webkit_navigation_policy_decision_get_navigation_action(decision);
  if (asks_for_new_window(action)) {
    refuse_new_window(window, action);
    return false;
  }
  auto target = request_url(action);
  if (!target) return false;
  // about: addresses send nothing and pass the filter; those outside the
  // in-place targets (with a query or a fragment) are judged at once, in
  // whichever frame, since the action names none.
  if (target->scheme() == "about" && !window.settings().in_place_targets.contains(*target)) {
    return window.ask_navigation_handler(*target);
  }
  if (window.judges_before_sending(*target)) {
    return judge_before_sending(window, action, *target);
  }
  // A redirect hop of the main frame's load keeps that load's record.
  if (main_frame_redirect(action)) return true;
  bool own = own_navigation(window, view, action, *target);
  window.load().let_through(std::move(*target), own);
  return true;
}

void report_start(WebViewWindow& window) {
  auto started = window.load().report_start();
  const auto& handler = window.settings().on_page_load;
  if (started && handler) handler(window, *started, PageLoadEvent::Started);
}

// The window's answer for its main frame's target: a frame that asked
// without a click is refused with a warning, everything else goes to the
// handler. While the page holds a sandboxed frame, the page's own request
// looks the same, so the warning does not blame a frame then.
bool decide_main_frame_target(WebViewWindow& window, const url::Url& target) {
  if (!window.load().own()) {
    window.load().record_judged(target);
    if (window.load().opaque_frame()) {
      log::warn(LOG_TARGET,
                "refused a navigation of the window without a click while its page holds a "
                "sandboxed frame");
    } else {
      log::warn(LOG_TARGET, "refused a frame's navigation of the window without a click");
    }
    return false;
  }
  return window.ask_navigation_handler(target);
}

// The main frame's load names its address: its record is settled.
void settle_main_frame(WebViewWindow& window, const char* address) {
  if (auto parsed = url::Url::parse(address ? address : "")) window.load().settle(*parsed);
}

// The http asset address is served on the custom scheme, in the main frame
// only: the load moves there, as the shell's own, once the frame is known to
// be the main one and the move the page's or the user's.
void load_on_asset_scheme(WebViewWindow& window, const std::string& address) {
  post_to_main([window = window.shared_from_this(), address] { window->load_address(address); });
}

// true: the decision was made here; false: WebKit's default (load, or
// download what it cannot show).
bool judge_response(WebViewWindow& window, WebKitResponsePolicyDecision* decision) {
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
  if (target) window.load().settle(*target);
  auto asset = target && window.load().own() ? asset_scheme_address(*target) : std::nullopt;
  if (!target || asset || !decide_main_frame_target(window, *target)) {
    webkit_policy_decision_ignore(policy);
    if (asset) load_on_asset_scheme(window, *asset);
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
      refuse_new_window(window, webkit_navigation_policy_decision_get_navigation_action(
                                    WEBKIT_NAVIGATION_POLICY_DECISION(decision)));
      webkit_policy_decision_ignore(decision);
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
      return judge_response(window, WEBKIT_RESPONSE_POLICY_DECISION(decision));
    default:
      return FALSE;
  }
}

// window.open() comes here without a policy decision.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
  refuse_new_window(shared_data<WebViewWindow>(data), action);
  return nullptr;
}

// Emitted for the main frame only. true: handled, WebKit shows no error page.
gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data) {
  // Our own refusal of a response, or a load that was stopped.
  if (g_error_matches(error, WEBKIT_POLICY_ERROR,
                      WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) ||
      g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)) {
    return FALSE;
  }
  auto& window = shared_data<WebViewWindow>(data);
  auto target = url::Url::parse(uri ? uri : "");
  if (!target || window.load().judged(*target)) return FALSE;
  window.load().settle(*target);
  if (auto asset = asset_scheme_address(*target); asset && window.load().own()) {
    load_on_asset_scheme(window, *asset);
    return TRUE;
  }
  // Stopped before it was sent: only the judgement remains, and the page stays.
  bool allowed = decide_main_frame_target(window, *target);
  return (stopped_by_navigation_filter(error) || !allowed) ? TRUE : FALSE;
}

// Emitted for every resource; the main frame's main resource first names
// the address its load carries, before the request is sent.
void on_resource_load_started(WebKitWebView* view, WebKitWebResource* resource,
                              WebKitURIRequest* request, gpointer data) {
  if (resource != webkit_web_view_get_main_resource(view)) return;
  settle_main_frame(shared_data<WebViewWindow>(data), webkit_uri_request_get_uri(request));
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto& window = shared_data<WebViewWindow>(data);
  switch (event) {
    case WEBKIT_LOAD_STARTED:
      // A page's own load names its address only once its resource starts.
      window.load().start();
      return;
    case WEBKIT_LOAD_COMMITTED: {
      // Loads without a resource or a judged response: about:blank, pages
      // from the back-forward cache, error pages.
      const char* uri = webkit_web_view_get_uri(view);
      settle_main_frame(window, uri);
      if (auto document = url::Url::parse(uri ? uri : "")) window.load().commit(*document);
      report_start(window);
      return;
    }
    case WEBKIT_LOAD_FINISHED: {
      // A load that never started for the page (refused, or failed before
      // it committed) leaves the page as it was.
      bool never_started = window.load().start_unreported();
      window.load().end();
      if (never_started) return;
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
  connect_shared(view, "resource-load-started", G_CALLBACK(on_resource_load_started), window);
}

}  // namespace platform::gtk
