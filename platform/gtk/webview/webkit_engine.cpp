// The module's entry point: the web views of the backend on WebKitGTK.
#include <array>
#include <utility>

#include <webkit/webkit.h>

#include "asset_scheme.h"
#include "gobject_ptr.h"
#include "gtk_app.h"
#include "platform/os.h"
#include "shell_window.h"
#include "web_view_engine.h"

namespace platform::gtk {

namespace {

WebKitWebView* web_view_of(GtkWindow* window) {
  GtkWidget* child = gtk_window_get_child(window);
  return child && WEBKIT_IS_WEB_VIEW(child) ? WEBKIT_WEB_VIEW(child) : nullptr;
}

class WebKitEngine final : public WebViewEngine {
 public:
  Result<std::shared_ptr<Window>> create_window(GtkShellApp& app, WindowSettings settings) override {
    prepare(app.context());
    auto window = ShellWindow::create(app, std::move(settings), network_session_.get());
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
    network_session_.reset(webkit_network_session_new((folder / "webview" / "data").c_str(),
                                                      (folder / "webview" / "cache").c_str()));
  }

  GObjectPtr<WebKitNetworkSession> network_session_;
};

}  // namespace

}  // namespace platform::gtk

extern "C" platform::gtk::WebViewEngine* brisca_web_view_engine_new() {
  return new platform::gtk::WebKitEngine();
}
