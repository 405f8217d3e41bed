// The content filter that lets a window's in-place targets load in the main
// frame and stops every other main-frame document before its request
// leaves; WebKit then reports the stopped load as failed, for the window to
// judge. Compiling the rules is slow, so compiled filters are kept on disk
// under a name derived from their rules and loaded again while the rules
// stay the same.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <webkit/webkit.h>

#include "platform/window.h"
#include "webkit_ref_count.h"

namespace platform::gtk {

// The load-failed error of a load that the filter stopped.
bool stopped_by_navigation_filter(const GError* error);

// The rules in WebKit's content-blocker JSON: first block every top-frame
// document, then one exception per target.
std::string navigation_filter_rules(const InPlaceTargets& targets);

class NavigationFilters {
 public:
  // null when no filter could be made; the window then judges what the
  // filter would have stopped before it is sent.
  using Ready = std::function<void(WebKitUserContentFilter*)>;

  // `folder` keeps the compiled filters. When they cannot be kept there, a
  // filter is made in a private temporary folder, removed once it is made.
  explicit NavigationFilters(const std::filesystem::path& folder);
  // Pending compiles end without touching the filters or calling back.
  ~NavigationFilters();
  NavigationFilters(const NavigationFilters&) = delete;
  NavigationFilters& operator=(const NavigationFilters&) = delete;

  // On the event-loop thread; `ready` runs there, at once when this run made
  // the filter before. Each filter made otherwise than in `folder` logs one
  // warning that says how.
  void get(const InPlaceTargets& targets, Ready ready);

 private:
  struct Pending;
  static void on_loaded(GObject* store, GAsyncResult* result, gpointer data);
  static void on_saved(GObject* store, GAsyncResult* result, gpointer data);
  static void on_saved_privately(GObject* store, GAsyncResult* result, gpointer data);
  void finish(const std::string& identifier, WebKitUserContentFilter* filter);

  GObjectPtr<WebKitUserContentFilterStore> store_;
  // Cancelled with the filters: a compile's callback checks it before it
  // uses them.
  GObjectPtr<GCancellable> cancellable_;
  std::map<std::string, GObjectPtr<WebKitUserContentFilter>> made_;
  std::map<std::string, std::vector<Ready>> waiting_;
};

}  // namespace platform::gtk
