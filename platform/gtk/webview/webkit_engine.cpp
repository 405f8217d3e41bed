// The module's entry point: the web views of the backend on WebKitGTK.
#include <array>
#include <optional>
#include <utility>

#include <webkit/webkit.h>

#include "asset_scheme.h"
#include "downloads.h"
#include "gobject_ptr.h"
#include "main_thread.h"
#include "navigation_filter.h"
#include "platform/log.h"
#include "platform/os.h"
#include "web_view_engine.h"
#include "web_view_window.h"

namespace platform::gtk {

namespace {

WebKitWebView* web_view_of(GtkWindow* window) {
  GtkWidget* child = gtk_window_get_child(window);
  return child && WEBKIT_IS_WEB_VIEW(child) ? WEBKIT_WEB_VIEW(child) : nullptr;
}

// The module's records go to the program's log.
class HostLog final : public log::Sink {
 public:
  explicit HostLog(WebViewHost& host) : host_(host) {}
  void write(log::Level level, std::string_view target, std::string_view message) override {
    host_.log(level, target, message);
  }

 private:
  WebViewHost& host_;
};

class WebKitEngine final : public WebViewEngine {
 public:
  explicit WebKitEngine(WebViewHost& host) : host_(host) {}

  Result<std::shared_ptr<Window>> create_window(WindowSettings settings) override {
    prepare(host_.app().context());
    auto window = WebViewWindow::create(host_, std::move(settings), network_session_.get(),
                                        *navigation_filters_);
    if (!window) return std::unexpected(window.error());
    return std::shared_ptr<Window>(*window);
  }

  void edit(GtkWindow* window, std::string_view command) override {
    static constexpr std::array<std::pair<std::string_view, const char*>, 6> COMMANDS{{
        {"undo", WEBKIT_EDITING_COMMAND_UNDO},
        {"redo", WEBKIT_EDITING_COMMAND_REDO},
        {"cut", WEBKIT_EDITING_COMMAND_CUT},
        {"copy", WEBKIT_EDITING_COMMAND_COPY},
        {"paste", WEBKIT_EDITING_COMMAND_PASTE},
        {"select-all", WEBKIT_EDITING_COMMAND_SELECT_ALL},
    }};
    auto* view = web_view_of(window);
    if (!view) return;
    for (const auto& [name, webkit_command] : COMMANDS) {
      if (name == command) webkit_web_view_execute_editing_command(view, webkit_command);
    }
  }

  void reload(GtkWindow* window) override {
    if (auto* view = web_view_of(window)) webkit_web_view_reload(view);
  }

 private:
  // The custom scheme and the web views' data folders, once, before the first web view.
  void prepare(const context::ShellContext& context) {
    if (network_session_) return;
    register_asset_scheme(webkit_web_context_get_default(), context);
    // The web view's profile lives in the per-user folder named after the identifier.
    auto folder = os::local_data_dir() / context.config_record.identifier;
    network_session_ = adopt(webkit_network_session_new((folder / "webview" / "data").c_str(),
                                                        (folder / "webview" / "cache").c_str()));
    handle_downloads(network_session_.get());
    navigation_filters_.emplace(folder / "webview" / "cache" / "navigation-filters");
  }

  WebViewHost& host_;
  GObjectPtr<WebKitNetworkSession> network_session_;
  std::optional<NavigationFilters> navigation_filters_;
};

}  // namespace

}  // namespace platform::gtk

// The module has its own copy of the platform's static libraries, so its own
// event-loop thread mark and log, which forwards to the program's; the
// program calls this on the event-loop thread. Levels are the program's to filter.
extern "C" __attribute__((visibility("default"))) platform::gtk::WebViewEngine*
brisca_web_view_engine_new(platform::gtk::WebViewHost& host) {
  platform::gtk::mark_main_thread();
  platform::log::install(std::make_shared<platform::gtk::HostLog>(host),
                         platform::log::Level::Trace);
  return new platform::gtk::WebKitEngine(host);
}
