// Windows and their web views, found by exact label.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/result.h"
#include "url/url.h"

namespace platform {

class App;
class Window;

enum class PageLoadEvent { Started, Finished };
std::string_view page_load_event_name(PageLoadEvent event);  // "Started", "Finished"

// A page never gets a new window; a handler that wants the target shown
// loads it in an existing window itself.
enum class NewWindowResponse { Deny };

// What the page asked of the new window; the shell does not read it.
struct NewWindowFeatures {
  std::optional<std::string> frame_name;
};

// The handlers run on the event-loop thread.
// true: let the navigation happen; false: cancel it. Consulted for the main
// frame's navigations only: a child frame's never reaches it and never moves
// the window, and a frame that asks to move the window without a click is
// refused before it is consulted. about: addresses outside the in-place
// targets are the exception: they send nothing, and are judged in any frame.
using NavigationHandler = std::function<bool(const url::Url& target)>;
// Requests the user made with a click or a key, and those without one that
// the backend can tell came from the main frame's document.
using NewWindowHandler =
    std::function<NewWindowResponse(url::Url target, const NewWindowFeatures&)>;
using PageLoadHandler = std::function<void(Window& window, const url::Url& url, PageLoadEvent)>;

// The targets that the navigation handler lets load in place, as data, so a
// backend can let them through at once and stop every other main-frame load
// before its request leaves. Ports and paths are never compared. A stopped
// load is still judged by the handler, whose effects happen; the load itself
// does not, whatever the answer.
struct InPlaceTargets {
  struct Site {
    std::string scheme;
    std::string host;
    friend bool operator==(const Site&, const Site&) = default;
  };
  std::vector<Site> sites;             // any port, any path
  std::vector<std::string> addresses;  // whole URL texts, compared exactly
  bool contains(const url::Url& url) const;
  friend bool operator==(const InPlaceTargets&, const InPlaceTargets&) = default;
};

struct LogicalSize {
  double width = 0;
  double height = 0;
  friend bool operator==(const LogicalSize&, const LogicalSize&) = default;
};

struct WindowSettings {
  std::string label;  // of the window and of its web view
  // Start address relative to the local asset origin, e.g. "index.html?path=%2F".
  std::string start_address;
  std::string title;
  LogicalSize inner_size{800, 600};
  std::optional<LogicalSize> min_inner_size;
  bool resizable = true;
  bool focused = true;
  std::vector<std::string> main_frame_init_scripts;  // run at document start, main frame only
  NavigationHandler on_navigation;
  // Still judged by on_navigation; everything else is judged before it is sent.
  InPlaceTargets in_place_targets;
  NewWindowHandler on_new_window;
  PageLoadHandler on_page_load;
};

// The operations below that act on the screen or the page may be called from
// any thread. A closed window fails them at once; otherwise the effect
// happens on the event-loop thread: before the call returns when made there,
// else on a later turn of the loop (and not at all if the window closes first).

class WebView {
 public:
  virtual ~WebView() = default;
  // Any thread.
  virtual const std::string& label() const = 0;
  // Any thread.
  virtual App& app() const = 0;
  // Any thread; the load starts on the event-loop thread as above.
  [[nodiscard]] virtual Status navigate(const url::Url& url) = 0;
};

// A handle stays valid after the window closes; its operations then fail.
class Window {
 public:
  virtual ~Window() = default;
  // Any thread.
  virtual const std::string& label() const = 0;
  // Any thread; the web view lives as long as this handle.
  virtual WebView& webview() = 0;
  // Any thread; the effect happens on the event-loop thread as above.
  [[nodiscard]] virtual Status unminimize() = 0;
  // Any thread; the effect happens on the event-loop thread as above.
  [[nodiscard]] virtual Status show() = 0;
  // Any thread; the effect happens on the event-loop thread as above.
  [[nodiscard]] virtual Status set_focus() = 0;
};

}  // namespace platform
