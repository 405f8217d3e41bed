#include "downloads.h"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/download_file.h"
#include "platform/log.h"
#include "shared_signal.h"
#include "url/url.h"

namespace platform::gtk {

namespace {

constexpr std::string_view LOG_TARGET = "brisca_platform::gtk";
constexpr const char* GESTURES_KEY = "brisca-download-gestures";
// Enough for the navigations of a few quick clicks.
constexpr std::size_t GESTURES_KEPT = 16;
// A data address can be the whole file; the log gets its start.
constexpr std::size_t ADDRESS_LOGGED = 200;

// The addresses of the view's latest navigations that a user's gesture made,
// oldest first.
using Gestures = std::deque<std::string>;

Gestures* gestures_of(WebKitWebView* view) {
  return static_cast<Gestures*>(g_object_get_data(G_OBJECT(view), GESTURES_KEY));
}

// An emission hook, so that it sees every navigation of every web view
// whichever handler decides it: decide-policy ends with the first handler
// that decides, and the hook runs before them all.
gboolean note_gesture(GSignalInvocationHint*, guint count, const GValue* values, gpointer) {
  if (count < 3) return TRUE;
  auto type = static_cast<WebKitPolicyDecisionType>(g_value_get_enum(&values[2]));
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return TRUE;
  auto* view = WEBKIT_WEB_VIEW(g_value_get_object(&values[0]));
  auto* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(g_value_get_object(&values[1])));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (!uri) return TRUE;
  auto* gestures = gestures_of(view);
  if (!gestures) {
    gestures = new Gestures;
    g_object_set_data_full(G_OBJECT(view), GESTURES_KEY, gestures,
                           [](gpointer held) { delete static_cast<Gestures*>(held); });
  }
  // The latest navigation to an address is the one that counts.
  std::erase(*gestures, uri);
  if (webkit_navigation_action_is_user_gesture(action)) {
    gestures->emplace_back(uri);
    if (gestures->size() > GESTURES_KEPT) gestures->pop_front();
  }
  return TRUE;
}

// Whether a user's gesture made the navigation to the address; a gesture
// counts for one download.
bool take_gesture(WebKitWebView* view, std::string_view uri) {
  auto* gestures = gestures_of(view);
  if (!gestures) return false;
  auto found = std::find(gestures->begin(), gestures->end(), uri);
  if (found == gestures->end()) return false;
  gestures->erase(found);
  return true;
}

const char* header(WebKitURIRequest* request, const char* name) {
  SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
  return headers ? soup_message_headers_get_one(headers, name) : nullptr;
}

// Whether the window's own page asked for the download. WebKitGTK names no
// frame for a download. One that comes from a response says what its request
// was for (Sec-Fetch-Dest: "document" for the window's page, "iframe" for a
// frame's). One that a link or a script starts (a `download` link, a blob)
// has no such header: the document that asked is its Referer, or the blob's
// own origin. A frame of the page's origin passes as the page, which it can
// script anyway; a request that tells neither (a data address, a page
// without referrers) counts as a frame's.
bool from_window_page(WebKitWebView* view, WebKitURIRequest* request) {
  if (const char* destination = header(request, "Sec-Fetch-Dest")) {
    return std::string_view(destination) == "document";
  }
  const char* page = webkit_web_view_get_uri(view);
  auto main = url::Url::parse(page ? page : "");
  if (!main) return false;
  const char* referer = header(request, "Referer");
  const char* uri = webkit_uri_request_get_uri(request);
  auto requested = url::Url::parse(uri ? uri : "");
  std::optional<url::Url> requester;
  if (referer) {
    if (auto parsed = url::Url::parse(referer)) requester = std::move(*parsed);
  } else if (requested && requested->protocol() == "blob:") {
    requester = std::move(*requested);
  }
  return requester && requester->origin() == main->origin();
}

std::string logged_address(WebKitURIRequest* request) {
  const char* uri = webkit_uri_request_get_uri(request);
  std::string_view address = uri ? uri : "";
  if (address.size() <= ADDRESS_LOGGED) return std::string(address);
  return std::string(address.substr(0, ADDRESS_LOGGED)) + "...";
}

struct Saving {
  std::string source;  // the address, for the log
  bool failed = false;
};

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer data) {
  auto& saving = shared_data<Saving>(data);
  const char* named = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  auto folder = os::download_folder(
      named ? std::optional<std::filesystem::path>(named) : std::nullopt, g_get_home_dir());
  auto file = os::create_download_file(folder, os::safe_download_name(suggested ? suggested : ""));
  if (!file) {
    saving.failed = true;
    log::warn(LOG_TARGET, "could not save the download from {}: {}", saving.source, file.error());
    webkit_download_cancel(download);
    return TRUE;
  }
  // The file was made empty for this download alone: WebKit replaces it with
  // the download, and removes it if the download fails.
  webkit_download_set_allow_overwrite(download, TRUE);
  webkit_download_set_destination(download, file->c_str());
  return TRUE;
}

void on_failed(WebKitDownload*, GError* error, gpointer data) {
  auto& saving = shared_data<Saving>(data);
  if (saving.failed) return;  // said already
  saving.failed = true;
  log::warn(LOG_TARGET, "the download from {} failed: {}", saving.source,
            error ? error->message : "unknown error");
}

// Emitted after a failure too.
void on_finished(WebKitDownload* download, gpointer data) {
  const auto& saving = shared_data<Saving>(data);
  if (saving.failed) return;
  const char* destination = webkit_download_get_destination(download);
  log::info(LOG_TARGET, "saved the download from {} as {}", saving.source,
            destination ? destination : "");
}

void on_download_started(WebKitNetworkSession*, WebKitDownload* download, gpointer) {
  WebKitURIRequest* request = webkit_download_get_request(download);
  auto source = logged_address(request);
  WebKitWebView* view = webkit_download_get_web_view(download);
  if (!view) {  // the program starts none itself
    log::warn(LOG_TARGET, "refused a download that no window started: {}", source);
    webkit_download_cancel(download);
    return;
  }
  const char* uri = webkit_uri_request_get_uri(request);
  const bool clicked = uri && take_gesture(view, uri);
  if (!clicked && !from_window_page(view, request)) {
    log::warn(LOG_TARGET, "refused a download that a frame started without a user gesture: {}",
              source);
    webkit_download_cancel(download);
    return;
  }
  auto saving = std::make_shared<Saving>(Saving{std::move(source)});
  connect_shared(download, "decide-destination", G_CALLBACK(on_decide_destination), saving);
  connect_shared(download, "failed", G_CALLBACK(on_failed), saving);
  connect_shared(download, "finished", G_CALLBACK(on_finished), saving);
}

}  // namespace

void handle_downloads(WebKitNetworkSession* session) {
  // One hook serves every web view of the process.
  static const gulong HOOK = [] {
    g_type_class_ref(WEBKIT_TYPE_WEB_VIEW);
    return g_signal_add_emission_hook(g_signal_lookup("decide-policy", WEBKIT_TYPE_WEB_VIEW), 0,
                                      note_gesture, nullptr, nullptr);
  }();
  (void)HOOK;
  g_signal_connect(session, "download-started", G_CALLBACK(on_download_started), nullptr);
}

}  // namespace platform::gtk
