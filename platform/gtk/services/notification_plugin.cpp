// Desktop notifications through org.freedesktop.Notifications on the session
// bus. Every step is asynchronous, so a hung or absent daemon never holds the
// event loop; a timer bounds the wait for the daemon's answer.
#include <gio/gio.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "error_text.h"
#include "gobject_ptr.h"
#include "main_thread.h"
#include "platform/app.h"
#include "platform/backend.h"

namespace platform {
namespace {

// One show in flight: answered once, by the daemon's reply, a failure on the
// way, or the timer, whichever comes first. The bus steps and the timer each
// hold a reference, so a late reply after the timer finds it alive.
class PendingShow {
 public:
  PendingShow(GVariant* parameters, std::function<void(Status)> done)
      : parameters_(gtk::adopt(g_variant_ref_sink(parameters))),
        done_(std::move(done)),
        cancel_(gtk::adopt(g_cancellable_new())) {}

  static void start(std::shared_ptr<PendingShow> show) {
    const auto timeout = static_cast<guint>(
        std::chrono::duration_cast<std::chrono::milliseconds>(NOTIFICATION_ANSWER_TIMEOUT).count());
    show->timer_ =
        g_timeout_add_full(G_PRIORITY_DEFAULT, timeout, &PendingShow::timed_out,
                           new std::shared_ptr<PendingShow>(show), &PendingShow::release);
    // Not cancelled with the show: the shared connection would keep the
    // cancellation as its failure for every later caller.
    g_bus_get(G_BUS_TYPE_SESSION, nullptr, &PendingShow::bus_ready,
              new std::shared_ptr<PendingShow>(show));
  }

 private:
  static std::shared_ptr<PendingShow> take(gpointer held) {
    std::unique_ptr<std::shared_ptr<PendingShow>> owner(
        static_cast<std::shared_ptr<PendingShow>*>(held));
    return std::move(*owner);
  }
  static void release(gpointer held) { take(held); }

  static void bus_ready(GObject*, GAsyncResult* result, gpointer held) {
    auto show = take(held);
    GError* failure = nullptr;
    auto bus = gtk::adopt(g_bus_get_finish(result, &failure));
    if (!bus) return show->finish(error(gtk::take_error_text(failure)));
    if (!show->done_) return;  // the timer came first
    // The shared connection must not end the process when the bus goes away.
    g_dbus_connection_set_exit_on_close(bus.get(), FALSE);
    if (g_dbus_connection_is_closed(bus.get())) {
      return show->finish(error("the session bus connection is closed"));
    }
    g_dbus_connection_call(bus.get(), "org.freedesktop.Notifications",
                           "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                           "Notify", show->parameters_.get(), G_VARIANT_TYPE("(u)"),
                           G_DBUS_CALL_FLAGS_NONE, -1, show->cancel_.get(), &PendingShow::answered,
                           new std::shared_ptr<PendingShow>(show));
  }

  static void answered(GObject* bus, GAsyncResult* result, gpointer held) {
    auto show = take(held);
    GError* failure = nullptr;
    auto reply =
        gtk::adopt(g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &failure));
    show->finish(reply ? Status{} : error(gtk::take_error_text(failure)));
  }

  static gboolean timed_out(gpointer held) {
    auto& show = *static_cast<std::shared_ptr<PendingShow>*>(held);
    show->timer_ = 0;
    show->finish(error(fmt::format("the notification daemon did not answer within {} seconds",
                                   NOTIFICATION_ANSWER_TIMEOUT.count())));
    return G_SOURCE_REMOVE;
  }

  void finish(Status status) {
    if (!done_) return;
    auto done = std::exchange(done_, nullptr);
    if (timer_ != 0) g_source_remove(std::exchange(timer_, 0));
    // Ends a call still on its way; its callback then finds the show answered.
    g_cancellable_cancel(cancel_.get());
    done(std::move(status));
  }

  gtk::GObjectPtr<GVariant> parameters_;
  std::function<void(Status)> done_;
  gtk::GObjectPtr<GCancellable> cancel_;
  guint timer_ = 0;
};

class DBusNotifications final : public NotificationService {
 public:
  DBusNotifications(std::string app_name, std::string desktop_entry)
      : app_name_(std::move(app_name)), desktop_entry_(std::move(desktop_entry)) {}

  void show(const Notification& notification, std::function<void(Status)> done) override {
    gtk::debug_require_main_thread("NotificationService::show");
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    // Lets the daemon take the icon and name from the program's desktop entry.
    g_variant_builder_add(&hints, "{sv}", "desktop-entry",
                          g_variant_new_string(desktop_entry_.c_str()));
    auto* parameters = g_variant_new("(susssasa{sv}i)", app_name_.c_str(), 0U, "",
                                     notification.title.value_or("").c_str(),
                                     notification.body.value_or("").c_str(), nullptr, &hints, -1);
    PendingShow::start(std::make_shared<PendingShow>(parameters, std::move(done)));
  }

 private:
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
