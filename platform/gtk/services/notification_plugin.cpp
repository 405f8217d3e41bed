// Desktop notifications through org.freedesktop.Notifications on the session
// bus. The Notify call is sent without waiting for the daemon's answer: a
// hung or absent daemon must not hold the event loop. A failure the daemon
// reports later is logged.
#include <gio/gio.h>

#include <memory>
#include <string>

#include "error_text.h"
#include "gobject_ptr.h"
#include "main_thread.h"
#include "platform/app.h"
#include "platform/backend.h"
#include "platform/log.h"

namespace platform {
namespace {

constexpr std::string_view LOG_TARGET = "brisca_platform::gtk";

class DBusNotifications final : public NotificationService {
 public:
  DBusNotifications(std::string app_name, std::string desktop_entry)
      : app_name_(std::move(app_name)), desktop_entry_(std::move(desktop_entry)) {}

  Status show(const Notification& notification) override {
    gtk::debug_require_main_thread("NotificationService::show");
    GError* failure = nullptr;
    // The shared connection: made once, then returned at once.
    auto bus = gtk::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &failure));
    if (!bus) return error(gtk::take_error_text(failure));
    // The shared connection must not end the process when the bus goes away.
    g_dbus_connection_set_exit_on_close(bus.get(), FALSE);
    if (g_dbus_connection_is_closed(bus.get()))
      return error("the session bus connection is closed");

    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    // Lets the daemon take the icon and name from the program's desktop entry.
    g_variant_builder_add(&hints, "{sv}", "desktop-entry",
                          g_variant_new_string(desktop_entry_.c_str()));
    g_dbus_connection_call(
        bus.get(), "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
        "org.freedesktop.Notifications", "Notify",
        g_variant_new("(susssasa{sv}i)", app_name_.c_str(), 0u, "",
                      notification.title.value_or("").c_str(),
                      notification.body.value_or("").c_str(), nullptr, &hints, -1),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &DBusNotifications::answered,
        nullptr);
    return {};
  }

 private:
  static void answered(GObject* bus, GAsyncResult* result, gpointer) {
    GError* failure = nullptr;
    auto reply =
        gtk::adopt(g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &failure));
    if (reply) return;
    log::warn(LOG_TARGET, "the notification daemon did not show a notification: {}",
              gtk::take_error_text(failure));
  }

  std::string app_name_;
  std::string desktop_entry_;
};

class NotificationPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "notification"; }
  Status start(App& app) override {
    const auto& record = app.context().config_record;
    app.manage_service<NotificationService>(std::make_shared<DBusNotifications>(
        record.product_name.value_or(record.identifier), record.identifier));
    return {};
  }
};

}  // namespace

std::unique_ptr<Plugin> notification_plugin() { return std::make_unique<NotificationPlugin>(); }

}  // namespace platform
