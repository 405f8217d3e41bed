// The backend's services in a process of their own, for tests that need a
// fresh process (a second copy, GIO's cached XDG folders) or a program that a
// desktop entry can start. BRISCA_PROBE selects what it does:
//   instance  hold the election and start the single-instance service as the
//             program does; a first copy prints "first" and ends with code 3.
//             BRISCA_PROBE_GIVE_UP_MS: how long a second copy keeps trying
//   running   the same, but a first copy prints "running", then stays the
//             running copy and prints "received <last argument>" for each
//             hand-over. BRISCA_PROBE_STALL=before-listening or before-loop:
//             it stops itself (SIGSTOP) at that point; =loop-blocked: its main
//             thread waits for SIGUSR1 before the loop turns
//   open URL, notify TITLE [BODY], register
//             use that service and print "ok" or its error (open: with GTK
//             on the display, as in the program; notify: once the daemon
//             answered or the service gave up)
//   record    (default) append each argument as a line to $BRISCA_PROBE_RECORD
#include <gtk/gtk.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "instance_files.h"
#include "platform/backend.h"
#include "second_copy.h"
#include "service_test_app.h"
#include "single_instance.h"

namespace {

std::string env_or(const char* name, std::string fallback) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : std::move(fallback);
}

int report(const platform::Status& status) {
  std::printf("%s\n", status ? "ok" : status.error().c_str());
  return status ? 0 : 1;
}

int start(brisca::test::ServiceTestApp& app, std::unique_ptr<platform::Plugin> plugin) {
  if (auto started = plugin->start(app); !started) {
    std::printf("%s\n", started.error().c_str());
    return 2;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = env_or("BRISCA_PROBE", "record");
  brisca::test::ServiceTestApp app(brisca::test::service_context(
      env_or("BRISCA_PROBE_IDENTIFIER", "com.briscatms.freightscout")));
  auto arg = [&](int i) { return i < argc ? std::string(argv[i]) : std::string(); };

  if (mode == "instance" || mode == "running") {
    // As the program does before it loads the shell.
    auto files = platform::gtk::instance_files(app.context().config_record.identifier);
    if (!files) return report(platform::error(files.error()));
    const char* give_up = std::getenv("BRISCA_PROBE_GIVE_UP_MS");
    auto won = platform::gtk::win_election_or_hand_over(
        *files, give_up ? std::chrono::milliseconds(std::atoi(give_up))
                        : platform::gtk::GIVE_UP_HAND_OVER_AFTER);
    if (!won) return report(platform::error(won.error()));
    const std::string stall = env_or("BRISCA_PROBE_STALL", "");
    // Blocked before any thread starts, so that only sigwait takes it.
    sigset_t resume;
    sigemptyset(&resume);
    sigaddset(&resume, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &resume, nullptr);
    if (stall == "before-listening") std::raise(SIGSTOP);
    auto socket = platform::gtk::listen_for_hand_overs(files->socket);
    if (!socket) return report(platform::error(socket.error()));
    platform::gtk::adopt_election(*won, *socket);
    if (mode == "instance") {
      if (int failed = start(app, platform::single_instance_plugin({}))) return failed;
      std::printf("first\n");
      return 3;
    }
    auto print = [](platform::App&, std::vector<std::string> args, std::string) {
      std::printf("received %s\n", args.back().c_str());
      std::fflush(stdout);
    };
    if (int failed = start(app, platform::single_instance_plugin(print))) return failed;
    std::printf("running\n");
    std::fflush(stdout);
    if (stall == "before-loop") std::raise(SIGSTOP);
    int signal = 0;
    if (stall == "loop-blocked") sigwait(&resume, &signal);
    for (;;) g_main_context_iteration(nullptr, TRUE);
  }
  if (mode == "open") {
    // As in the program: with a display, launches go through GDK's launch context.
    gtk_init_check();
    if (int failed = start(app, platform::opener_plugin())) return failed;
    return report(app.state<platform::Opener>().open_url(arg(1)));
  }
  if (mode == "notify") {
    if (int failed = start(app, platform::notification_plugin())) return failed;
    platform::Notification notification{arg(1), argc > 2 ? std::optional(arg(2)) : std::nullopt};
    std::optional<platform::Status> answer;
    app.state<platform::NotificationService>().show(
        notification, [&answer](platform::Status shown) { answer = std::move(shown); });
    // The service promises to answer only after show returned.
    if (answer) std::printf("answered inside show\n");
    while (!answer) g_main_context_iteration(nullptr, TRUE);
    return report(*answer);
  }
  if (mode == "register") {
    if (int failed = start(app, platform::deep_link_plugin())) return failed;
    return report(app.state<platform::DeepLinkService>().register_all());
  }
  std::ofstream record(env_or("BRISCA_PROBE_RECORD", "/dev/null"), std::ios::app);
  for (int i = 1; i < argc; ++i) record << argv[i] << '\n';
  return 0;
}
