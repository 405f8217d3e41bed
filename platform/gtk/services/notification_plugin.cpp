// Desktop notifications through org.freedesktop.Notifications on the session
// bus. A direct Notify call, because it answers with the daemon's id or an
// error (GNotification reports nothing).
#include <gio/gio.h>

#include <memory>
#include <string>

#include "platform/app.h"
#include "platform/backend.h"

namespace platform {
namespace {

// A hung daemon must not hold the main thread for D-Bus's default 25 s.
constexpr int kNotifyTimeoutMs = 2000;

class DBusNotifications final : public NotificationService {
 public:
  DBusNotifications(std::string app_name, std::string desktop_entry)
      : app_name_(std::move(app_name)), desktop_entry_(std::move(desktop_entry)) {}

  Status show(const Notification& notification) override {
    GError* failure = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &failure);
    if (bus == nullptr) return failed(failure);
    // The shared connection must not end the process when the bus goes away.
    g_dbus_connection_set_exit_on_close(bus, FALSE);

    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    // Lets the daemon take the icon and name from the program's desktop entry.
    g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(desktop_entry_.c_str()));
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
        "org.freedesktop.Notifications", "Notify",
        g_variant_new("(susssasa{sv}i)", app_name_.c_str(), 0u, "",
                      notification.title.value_or("").c_str(), notification.body.value_or("").c_str(),
                      nullptr, &hints, -1),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, kNotifyTimeoutMs, nullptr, &failure);
    g_object_unref(bus);
    if (reply == nullptr) return failed(failure);
    g_variant_unref(reply);
    return {};
  }

 private:
  static Status failed(GError* failure) {
    std::string text = failure->message;
    g_error_free(failure);
    return error(std::move(text));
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
