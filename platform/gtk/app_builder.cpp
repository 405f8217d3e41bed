/*
 * The GTK builder. It constructs a GtkShellApp from the collected state, command handler, setup
 * hook and context, then runs the app's start-up steps in a fixed order.
 */
#include "gtk_shell_app.h"
#include "platform/backend.h"

namespace platform {

namespace {

class GtkAppBuilder final : public AppBuilder {
 public:
  Result<std::unique_ptr<App>> build(context::ShellContext context) override {
    auto app = std::make_unique<gtk::GtkShellApp>(std::move(states_), std::move(command_handler_),
                                                  std::move(setup_), std::move(context));
    // The steps run in this order: loop, plug-ins, web views, display. The first failure returns
    // its error, and the partly built app is destroyed with the unique_ptr. create_loop must come
    // first because it marks the event-loop thread that the later checks compare against.
    if (auto created = app->create_loop(); !created) return std::unexpected(created.error());
    if (auto started = app->start_plugins(std::move(plugins_)); !started) {
      return std::unexpected(started.error());
    }
    if (auto loaded = app->load_web_views(); !loaded) return std::unexpected(loaded.error());
    if (auto opened = app->open_display(); !opened) return std::unexpected(opened.error());
    // The GtkShellApp is handed out only through its App interface.
    return std::unique_ptr<App>(std::move(app));
  }
};

}  // namespace

std::unique_ptr<AppBuilder> create_app_builder() { return std::make_unique<GtkAppBuilder>(); }

}  // namespace platform
