// Single instance, per user and per application identifier. The first copy
// holds a flock()ed lock file and listens on a Unix socket beside it; a later
// copy finds the lock taken, hands its arguments and working directory over
// and ends with exit code 0, before any other service starts.
#define G_LOG_DOMAIN "brisca-single-instance"
#include <glib.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <utility>

#include "instance_files.h"
#include "instance_listener.h"
#include "launch_activation.h"
#include "platform/app.h"
#include "platform/backend.h"
#include "platform/os.h"
#include "platform/second_launch.h"

namespace platform {
namespace {

class SingleInstancePlugin final : public Plugin {
 public:
  explicit SingleInstancePlugin(SecondInstanceCallback on_second_instance)
      : on_second_instance_(std::move(on_second_instance)) {}

  std::string_view name() const override { return "single-instance"; }

  Status start(App& app) override {
    auto files = gtk::instance_files(app.context().config_record.identifier);
    if (!files) return error(files.error());
    auto lock = gtk::take_instance_lock(files->lock);
    if (!lock) return error(lock.error());
    if (!*lock) hand_over_and_exit(files->socket);

    auto listener = gtk::InstanceListener::listen(
        files->socket, **lock, [&app, callback = on_second_instance_](gtk::HandOver message) {
          // GLib's own debug switch (G_MESSAGES_DEBUG=brisca-single-instance)
          // shows each hand-over; the program's log level is not involved.
          g_debug("hand-over received with %zu arguments", message.args.size());
          gtk::LaunchActivation activation(std::move(message.activation_token));
          receive_second_launch(app, callback, std::move(message.args), std::move(message.cwd));
        });
    if (!listener) return error(listener.error());
    // The application owns the listener for the run; it releases the lock when it goes.
    app.manage_service(std::move(*listener));
    return {};
  }

 private:
  // No window, no log line: whether or not a running copy took the hand-over,
  // this copy is done. Arguments too big to hand over stay behind, with a
  // word on standard error; the running copy still comes to the front.
  [[noreturn]] static void hand_over_and_exit(const std::filesystem::path& socket) {
    gtk::HandOver message{os::process_arguments(), os::current_directory(),
                          gtk::launch_activation_token()};
    auto frame = gtk::encode_hand_over(message);
    if (!frame && message.args.size() > 1) {
      std::fprintf(stderr, "%s; the running copy is brought to the front without them\n",
                   frame.error().c_str());
      message.args.resize(1);
      frame = gtk::encode_hand_over(message);
    }
    if (frame) gtk::send_hand_over(socket, *frame);
    ::_exit(0);
  }

  SecondInstanceCallback on_second_instance_;
};

}  // namespace

std::unique_ptr<Plugin> single_instance_plugin(SecondInstanceCallback on_second_instance) {
  return std::make_unique<SingleInstancePlugin>(std::move(on_second_instance));
}

}  // namespace platform
