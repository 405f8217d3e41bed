// Single instance, per user and per application identifier. The first copy
// holds a flock()ed lock file and listens on a Unix socket beside it; a later
// copy finds the lock taken, hands its arguments and working directory over
// and ends, before any other service starts. The program holds that election
// and starts listening before it loads the toolkit, and hands the lock and
// the socket to the plugin (adopt_election).
#define G_LOG_DOMAIN "brisca-single-instance"
#include <gio/gio.h>
#include <glib.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <utility>

#include "instance_files.h"
#include "instance_listener.h"
#include "launch_activation.h"
#include "platform/app.h"
#include "platform/backend.h"
#include "platform/second_launch.h"
#include "second_copy.h"
#include "single_instance.h"

namespace platform {
namespace {

std::optional<int> adopted_lock;
std::optional<int> adopted_socket;

class SingleInstancePlugin final : public Plugin {
 public:
  explicit SingleInstancePlugin(SecondInstanceCallback on_second_instance)
      : on_second_instance_(std::move(on_second_instance)) {}

  std::string_view name() const override { return "single-instance"; }

  Status start(App& app) override {
    auto files = gtk::instance_files(app.context().config_record.identifier);
    if (!files) return error(files.error());
    auto lock = std::exchange(adopted_lock, std::nullopt);
    auto socket = std::exchange(adopted_socket, std::nullopt);
    if (!lock) {
      auto won = gtk::win_election_or_hand_over(*files);
      if (!won) return error(won.error());
      lock = *won;
    }
    if (!socket) {
      auto listening = gtk::listen_for_hand_overs(files->socket);
      if (!listening) {
        ::close(*lock);
        return error(listening.error());
      }
      socket = *listening;
    }

    auto listener = gtk::InstanceListener::start(
        files->socket, *lock, *socket,
        [&app, callback = on_second_instance_](gtk::HandOver message) {
          // GLib's own debug switch (G_MESSAGES_DEBUG=brisca-single-instance)
          // shows each hand-over; the program's log level is not involved.
          g_debug("hand-over received with %zu arguments", message.args.size());
          gtk::LaunchActivation activation(std::move(message.activation_token));
          receive_second_launch(app, callback, std::move(message.args), std::move(message.cwd));
        });
    if (!listener) return error(listener.error());
    // Once the loop has ended nothing delivers a hand-over: from then on a
    // second copy waits for the election instead, while this process ends.
    if (GApplication* application = g_application_get_default()) {
      g_signal_connect_data(
          application, "shutdown", G_CALLBACK(+[](GApplication*, gpointer listener) {
            if (auto alive = static_cast<std::weak_ptr<gtk::InstanceListener>*>(listener)->lock())
              alive->stop();
          }),
          new std::weak_ptr<gtk::InstanceListener>(*listener),
          [](gpointer listener, GClosure*) {
            delete static_cast<std::weak_ptr<gtk::InstanceListener>*>(listener);
          },
          GConnectFlags{});
    }
    // The application owns the listener for the run; it releases the lock when it goes.
    app.manage_service(std::move(*listener));
    return {};
  }

 private:
  SecondInstanceCallback on_second_instance_;
};

}  // namespace

namespace gtk {
void adopt_election(int lock, std::optional<int> socket) {
  adopted_lock = lock;
  adopted_socket = socket;
}
}  // namespace gtk

std::unique_ptr<Plugin> single_instance_plugin(SecondInstanceCallback on_second_instance) {
  return std::make_unique<SingleInstancePlugin>(std::move(on_second_instance));
}

}  // namespace platform
