// Hands URLs to the desktop's default handler for their scheme through GIO
// (mimeapps.list defaults, x-scheme-handler types).
#include <gdk/gdk.h>
#include <gio/gio.h>

#include <memory>
#include <string>

#include "error_text.h"
#include "gobject_ptr.h"
#include "main_thread.h"
#include "platform/app.h"
#include "platform/backend.h"

namespace platform {
namespace {

class GioOpener final : public Opener {
 public:
  Status open_url(std::string_view url) override {
    gtk::debug_require_main_thread("Opener::open_url");
    const std::string uri(url);
    // With a display, GDK's launch context passes it on together with a
    // startup-notification id, so the handler may come to the front.
    GdkDisplay* display = gdk_display_get_default();
    auto launch = gtk::adopt(display != nullptr
                                 ? G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(display))
                                 : nullptr);
    GError* failure = nullptr;
    if (g_app_info_launch_default_for_uri(uri.c_str(), launch.get(), &failure)) return {};
    return error(gtk::take_error_text(failure));
  }
};

class OpenerPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "opener"; }
  Status start(App& app) override {
    app.manage_service<Opener>(std::make_shared<GioOpener>());
    return {};
  }
};

}  // namespace

std::unique_ptr<Plugin> opener_plugin() { return std::make_unique<OpenerPlugin>(); }

}  // namespace platform
