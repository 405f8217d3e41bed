// The opener, notifications and scheme registration against real desktop
// components: GIO's default handlers in temporary XDG folders, the session bus of
// the test desktop with its notification daemon, and a private bus without one.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "desktop_handlers.h"
#include "scheme_registration.h"
#include "test_process.h"

namespace {

using brisca::test::iterate_until;
using brisca::test::probe_path;
using brisca::test::ProcessOutcome;
using brisca::test::RecordingDesktop;
using brisca::test::run_process;

// Runs the probe binary with the mode in BRISCA_PROBE, the given arguments after its path, and the
// given environment entries.
ProcessOutcome probe(const std::string& mode, std::vector<std::string> args,
                     std::map<std::string, std::optional<std::string>> env = {}) {
  args.insert(args.begin(), probe_path());
  env["BRISCA_PROBE"] = mode;
  brisca::test::ProcessLaunch launch;
  launch.argv = std::move(args);
  launch.env = std::move(env);
  // Well past the notification service's wait for the daemon.
  launch.timeout = std::chrono::seconds(30);
  return run_process(launch);
}

void expect_desktop() {
  ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr)
      << "run under scripts/with-desktop.sh";
}

TEST(Opener, HandsWebMailAndTelephoneAddressesToTheirDefaultHandler) {
  RecordingDesktop desktop({"https", "mailto", "tel"});
  const std::vector<std::string> urls = {"https://example.com/carriers?q=a%20b#top",
                                         "mailto:dispatch@example.com?subject=Load%20123",
                                         "tel:+1-555-0100"};
  // Each open appends one line. After the i-th address the record holds i + 1 lines, and the
  // newest one is lines[i].
  for (std::size_t i = 0; i < urls.size(); ++i) {
    auto opened = probe("open", {urls[i]}, desktop.env());
    EXPECT_EQ(opened.out, "ok\n") << urls[i];
    EXPECT_EQ(opened.exit_code, 0);
    auto lines = desktop.recorded(i + 1);
    ASSERT_EQ(lines.size(), i + 1) << "the handler was not started for " << urls[i];
    EXPECT_EQ(lines[i], urls[i]);
  }
}

TEST(Opener, ReportsAnAddressWithoutHandler) {
  RecordingDesktop desktop({"https"});
  auto opened = probe("open", {"brisca-unhandled://x"}, desktop.env());
  EXPECT_EQ(opened.exit_code, 1);
  EXPECT_GT(opened.out.size(), 1u) << "an error text";
}

TEST(DeepLinkRegistration, AnOpenedLinkStartsTheRegisteredProgram) {
  RecordingDesktop desktop;
  // Register mode writes the desktop entry into the temporary data folder. gio open then starts
  // the program named in that entry, and the BRISCA_PROBE=record setting set below makes it record
  // the link it was given.
  auto registered = probe("register", {}, desktop.env());
  ASSERT_EQ(registered.out, "ok\n");

  auto entry = brisca::test::read_file(desktop.data_home() /
                                       "applications/com.briscatms.freightscout.desktop");
  // The Exec line must be the probe's path in the form desktop_exec_argument gives, followed by
  // %u.
  EXPECT_NE(entry.find("Exec=" + platform::gtk::desktop_exec_argument(probe_path()) + " %u\n"),
            std::string::npos)
      << entry;
  EXPECT_NE(entry.find("MimeType=x-scheme-handler/brisca;\n"), std::string::npos) << entry;

  brisca::test::ProcessLaunch gio_open;
  gio_open.argv = {"gio", "open", "brisca://freight-scout/dashboard?tab=watches"};
  gio_open.env = desktop.env();
  gio_open.env["BRISCA_PROBE"] = "record";  // what the started program does
  auto opened = run_process(gio_open);
  EXPECT_EQ(opened.exit_code, 0) << opened.out;
  EXPECT_EQ(desktop.recorded(1),
            std::vector<std::string>{"brisca://freight-scout/dashboard?tab=watches"});
}

// Watches the session bus for Notify calls, as a monitor.
class NotifyMonitor {
 public:
  NotifyMonitor() {
    // A separate connection of its own is needed, because a connection that has become a monitor
    // can send nothing else on the bus.
    bus_ = g_dbus_connection_new_for_address_sync(
        std::getenv("DBUS_SESSION_BUS_ADDRESS"),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    if (bus_ == nullptr) return;
    // The filter keeps its own reference: GDBus's thread may still run it
    // while this monitor goes away, and nothing it leaves behind may point here.
    g_dbus_connection_add_filter(
        bus_, &NotifyMonitor::filter, new std::shared_ptr<Seen>(seen_),
        [](gpointer seen) { delete static_cast<std::shared_ptr<Seen>*>(seen); });
    // The match rule limits monitoring to Notify calls on the notifications interface; the
    // trailing 0 is the flags. The call gives up after 2000 ms.
    GVariant* reply = g_dbus_connection_call_sync(
        bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.Monitoring",
        "BecomeMonitor",
        g_variant_new_parsed(
            "([\"interface='org.freedesktop.Notifications',member='Notify'\"], @u 0)"),
        nullptr, G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    if (reply != nullptr) g_variant_unref(reply);
    // This is true only when the bus accepted the monitor request.
    watching_ = reply != nullptr;
  }
  ~NotifyMonitor() {
    if (bus_ != nullptr) {
      g_dbus_connection_close_sync(bus_, nullptr, nullptr);
      g_object_unref(bus_);
    }
  }
  bool watching() const { return watching_; }
  // app_name, app_icon, summary, body, desktop-entry hint of each call seen.
  std::vector<std::vector<std::string>> calls() const {
    std::lock_guard lock(seen_->mutex);
    return seen_->calls;
  }

 private:
  struct Seen {
    std::mutex mutex;
    std::vector<std::vector<std::string>> calls;
  };

  // Runs on GDBus's worker thread. Method calls are swallowed: a monitor
  // that answered one (GDBus would, with UnknownMethod) is thrown off the bus.
  static GDBusMessage* filter(GDBusConnection*, GDBusMessage* message, gboolean incoming,
                              gpointer seen) {
    // Outgoing messages and incoming messages that are not method calls pass through untouched.
    if (!incoming || g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
      return message;
    }
    if (g_strcmp0(g_dbus_message_get_member(message), "Notify") == 0) {
      record(message, **static_cast<std::shared_ptr<Seen>*>(seen));
    }
    // Releasing the message and returning null drops it.
    g_object_unref(message);
    return nullptr;
  }

  static void record(GDBusMessage* message, Seen& seen) {
    GVariant* body = g_dbus_message_get_body(message);
    const char *app, *icon, *summary, *text;
    guint32 replaces;
    GVariant* actions;
    GVariant* hints;
    gint32 timeout;
    // Notify's arguments follow the signature (susssasa{sv}i). &s borrows strings that live as
    // long as the message. @ yields new references, which are released below.
    g_variant_get(body, "(&su&s&s&s@as@a{sv}i)", &app, &replaces, &icon, &summary, &text, &actions,
                  &hints, &timeout);
    // Stays "" when the desktop-entry hint is absent.
    const char* entry = "";
    g_variant_lookup(hints, "desktop-entry", "&s", &entry);
    {
      std::lock_guard lock(seen.mutex);
      // The strings are copied while the lock is held, because calls() reads them from the test's
      // thread.
      seen.calls.push_back({app, icon, summary, text, entry});
    }
    g_variant_unref(actions);
    g_variant_unref(hints);
  }

  std::shared_ptr<Seen> seen_ = std::make_shared<Seen>();
  GDBusConnection* bus_ = nullptr;
  bool watching_ = false;
};

TEST(Notifications, ReachTheNotificationDaemon) {
  expect_desktop();
  NotifyMonitor monitor;
  ASSERT_TRUE(monitor.watching());
  auto shown = probe("notify", {"Load 123 booked", "Pickup at 09:00\nDallas, TX"});
  EXPECT_EQ(shown.out, "ok\n");  // the daemon answered with an id
  ASSERT_TRUE(iterate_until([&] { return !monitor.calls().empty(); }));
  // The expected call carries the app name, an empty icon, the summary, the body and the
  // desktop-entry hint.
  EXPECT_EQ(monitor.calls()[0], (std::vector<std::string>{"Brisca Directory", "", "Load 123 booked",
                                                          "Pickup at 09:00\nDallas, TX",
                                                          "com.briscatms.freightscout"}));
  // A notification with only a title must be accepted as well.
  auto without_body = probe("notify", {"Only a title"});
  EXPECT_EQ(without_body.out, "ok\n");
}

// A session bus of its own, with no service to activate and nobody on it.
class EmptyBus {
 public:
  // The bus listens on a socket in a fresh folder and allows everything. A client can connect, but
  // nobody owns the notifications name.
  EmptyBus() : root_(brisca::test::fresh_folder("empty-bus")) {
    auto config = root_ / "bus.conf";
    brisca::test::write_file(
        config, "<busconfig><type>session</type><listen>unix:path=" + (root_ / "socket").string() +
                    "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                    "<allow send_destination=\"*\"/><allow receive_sender=\"*\"/><allow own=\"*\"/>"
                    "</policy></busconfig>\n");
    std::string config_arg = "--config-file=" + config.string();
    // Silenced, so that it never holds the test's output open should the test die.
    GSubprocessLauncher* launcher = g_subprocess_launcher_new(static_cast<GSubprocessFlags>(
        G_SUBPROCESS_FLAGS_STDOUT_SILENCE | G_SUBPROCESS_FLAGS_STDERR_SILENCE));
    // Nor does it outlive a test that dies.
    g_subprocess_launcher_set_child_setup(
        launcher, [](gpointer) { prctl(PR_SET_PDEATHSIG, SIGTERM); }, nullptr, nullptr);
    daemon_ = g_subprocess_launcher_spawn(launcher, nullptr, "dbus-daemon", "--nofork",
                                          config_arg.c_str(), nullptr);
    g_object_unref(launcher);
    // Waits for the socket to exist before address() is used.
    iterate_until([&] { return std::filesystem::exists(root_ / "socket"); });
  }
  ~EmptyBus() {
    if (daemon_ != nullptr) {
      // The forced exit is followed by a wait, so the daemon is reaped before its folder is
      // removed.
      g_subprocess_force_exit(daemon_);
      g_subprocess_wait(daemon_, nullptr, nullptr);
      g_object_unref(daemon_);
    }
    std::filesystem::remove_all(root_);
  }
  std::string address() const { return "unix:path=" + (root_ / "socket").string(); }

 private:
  std::filesystem::path root_;
  GSubprocess* daemon_ = nullptr;
};

TEST(Notifications, FailWithTheBussAnswerWhenNobodyTakesThem) {
  EmptyBus bus;
  auto no_daemon =
      probe("notify", {"Nobody listens"}, {{"DBUS_SESSION_BUS_ADDRESS", bus.address()}});
  EXPECT_EQ(no_daemon.exit_code, 1) << no_daemon.out;
  // The bus's own ServiceUnknown error must be passed through as the output text.
  EXPECT_TRUE(no_daemon.out.starts_with("GDBus.Error:org.freedesktop.DBus.Error.ServiceUnknown: "))
      << no_daemon.out;

  // The bus address points nowhere and DISPLAY is removed. The output must be an error text that
  // does not contain "answered inside show".
  auto no_bus = probe(
      "notify", {"No bus"},
      {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus"}, {"DISPLAY", std::nullopt}});
  EXPECT_EQ(no_bus.exit_code, 1);
  EXPECT_GT(no_bus.out.size(), 1u) << "an error text";
  EXPECT_EQ(no_bus.out.find("answered inside show"), std::string::npos) << no_bus.out;
}

// The process that owns the notification daemon's name on the session bus.
pid_t notification_daemon_pid() {
  // Asks the bus for the process id of the name's owner. It returns 0 when there is no bus or no
  // owner.
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus == nullptr) return 0;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "GetConnectionUnixProcessID", g_variant_new("(s)", "org.freedesktop.Notifications"),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
  g_object_unref(bus);
  if (reply == nullptr) return 0;
  guint32 pid = 0;
  g_variant_get(reply, "(u)", &pid);
  g_variant_unref(reply);
  return static_cast<pid_t>(pid);
}

TEST(Notifications, AHungDaemonFailsOnceTheAnswerIsOverdue) {
  expect_desktop();
  pid_t daemon = notification_daemon_pid();
  ASSERT_GT(daemon, 0);
  // SIGSTOP freezes the daemon so the Notify call goes unanswered. SIGCONT follows right after the
  // probe returns and before any check, so the daemon resumes even if a check fails.
  ASSERT_EQ(kill(daemon, SIGSTOP), 0);
  auto shown = probe("notify", {"While the daemon sleeps"});
  kill(daemon, SIGCONT);
  EXPECT_EQ(shown.exit_code, 1);
  EXPECT_EQ(shown.out, "the notification daemon did not answer within 5 seconds\n");
}

}  // namespace
